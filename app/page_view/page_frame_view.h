#pragma once
// The pane that frames the page: the page view 32 pixels in from the left and top, a
// ruler in each margin (in the operator's unit, or along the grid while the grid shows as
// lines) with the marks of the guide lines. On the rulers the operator creates a guide
// line with a click and drags it, opens a line's settings with a right click and the guide
// set manager from the corner. The page preview shows the whole page fitted into the
// pane, without rulers. Insert, Delete and F12 run the window's duplicate, delete and copy
// commands (which do nothing while no object is selected); F8 switches the page preview.

#include <QWidget>

#include "app/page_view/page_view_hooks.h"
#include "app/page_view/ruler_labels.h"

class LayoutView;
class PageView;

class PageFrameView : public QWidget {
  Q_OBJECT

 public:
  // The page model outlives the view.
  PageFrameView(LayoutView& page, PageViewHooks hooks, QWidget* parent = nullptr);

  PageView* pageView() const { return view_; }
  bool pagePreview() const { return preview_; }
  void togglePagePreview();
  // The page changed: the page view and the rulers follow.
  void refresh();
  // Where and in what font the corner writes the unit's name.
  PlacedRulerLabel unitName() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void placePageView();
  QFont rulerFont() const;
  RulerUnit unit() const;
  void paintRulers(QPainter& painter);
  void updateCursor(QPoint point);
  // The rulers and the page after a guide line changed.
  void redrawGuides();

  LayoutView& page_;
  PageViewHooks hooks_;
  PageView* view_ = nullptr;
  bool preview_ = false;
};
