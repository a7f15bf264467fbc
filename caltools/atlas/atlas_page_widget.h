#pragma once
// The atlas dialog's browsing window: paints the page's chips as ColorAtlasPage::Draw lays
// them out, with a vertical scroll bar over the kind's pages. A left click opens or leaves
// a sub-page, a right click on a main page offers the number of chips, and the blink
// timer's ticks refill and frame the marked chip.

#include <QWidget>

#include <functional>
#include <optional>

#include "layout/colour_atlas_page.h"

class QScrollBar;

class AtlasPageWidget : public QWidget {
  Q_OBJECT

 public:
  // The page outlives the widget.
  AtlasPageWidget(ColorAtlasPage& page, QWidget* parent = nullptr);

  // Redraws the whole page over white and sets the scroll bar to the page's kind and number.
  void Redraw();
  // One step of the marked chip's blinking.
  void Blink(const AtlasBlink& blink);
  // Told after the page changed through the window itself (click, scroll, chip menu).
  std::function<void()> pageChanged = [] {};

  QScrollBar* scrollBar() const { return scrollBar_; }
  // The chips' area, left of the scroll bar.
  QRect chipArea() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onScrollAction(int action);
  void syncScrollBar();

  ColorAtlasPage& page_;
  QScrollBar* scrollBar_;
  std::optional<AtlasBlink> blink_;
};
