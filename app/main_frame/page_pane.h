#pragma once
// The page's pane of the main window. The page view with its rulers, drawing and mouse
// editing comes with its own work; until then this pane shows the page as it stands: the
// printable width of the printer's media, and each object's place and name, so the window
// shows what a layout holds.

#include <QWidget>

class LayoutView;

class PagePane : public QWidget {
  Q_OBJECT

 public:
  PagePane(const LayoutView& page, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const LayoutView& page_;
};
