/*
 * Paints a ColorAtlasPage and forwards mouse clicks, the chip menu and scroll bar actions to it. A
 * change made through the widget follows the path page, then Redraw, then pageChanged; Redraw
 * drops any blink state and puts the scroll bar back on the page's kind and number. Blink stores
 * the latest blink step and repaints only that chip's rectangle, widened by one pixel for its
 * bevel.
 */
#include "caltools/atlas/atlas_page_widget.h"

#include <QAbstractSlider>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

// The colour is packed with red in the low byte, then green, then blue: 0x0000FF gives pure red.
QColor chipColour(std::uint32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

// The atlas rectangle's right and bottom are exclusive, while a QRect built from corners includes
// both, so one is taken off: left 0, right 10 gives a width of 10.
QRect toQRect(const AtlasRect& rect) { return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)); }

// A raised (marked chip) or sunken (blink frame) bevel around the rectangle.
void drawEdge(QPainter& painter, const QRect& rect, bool raised) {
  const QColor light(255, 255, 255), dark(64, 64, 64);
  painter.setPen(raised ? light : dark);
  painter.drawLine(rect.topLeft(), rect.topRight());
  painter.drawLine(rect.topLeft(), rect.bottomLeft());
  painter.setPen(raised ? dark : light);
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  painter.drawLine(rect.topRight(), rect.bottomRight());
}

}  // namespace

AtlasPageWidget::AtlasPageWidget(ColorAtlasPage& page, QWidget* parent)
    : QWidget(parent), page_(page), scrollBar_(new QScrollBar(Qt::Vertical, this)) {
  // paintEvent fills the whole chip area, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // One page step moves one page.
  scrollBar_->setPageStep(1);
  // actionTriggered lets the page decide where a scroll action goes, instead of following the
  // slider's value.
  connect(scrollBar_, &QAbstractSlider::actionTriggered, this, &AtlasPageWidget::onScrollAction);
  syncScrollBar();
}

QRect AtlasPageWidget::chipArea() const { return QRect(0, 0, width() - scrollBar_->sizeHint().width(), height()); }

void AtlasPageWidget::resizeEvent(QResizeEvent*) {
  const int bar = scrollBar_->sizeHint().width();
  scrollBar_->setGeometry(width() - bar, 0, bar, height());
}

void AtlasPageWidget::Redraw() {
  blink_.reset();
  syncScrollBar();
  update();
}

void AtlasPageWidget::Blink(const AtlasBlink& blink) {
  blink_ = blink;
  update(toQRect(blink.rect).adjusted(-1, -1, 1, 1));
}

void AtlasPageWidget::syncScrollBar() {
  // Setting range and value here must not trigger a scroll action back into the page.
  const QSignalBlocker quiet(scrollBar_);
  scrollBar_->setRange(1, ColorAtlasPage::PageCount(page_.kind()));
  scrollBar_->setValue(page_.pageNumber());
}

void AtlasPageWidget::paintEvent(QPaintEvent*) {
  // The whole page each time (the toolkit may join a blink's update with a full one).
  QPainter painter(this);
  const QRect area = chipArea();
  painter.fillRect(area, Qt::white);
  const AtlasDrawing drawing = page_.Draw(area.width(), area.height(), true, true);
  for (const AtlasChip& chip : drawing.chips) painter.fillRect(toQRect(chip.rect), chipColour(chip.colour));
  // While blinking, the blink frame takes the place of the raised mark.
  if (blink_) {
    // The marked chip refilled, and framed on every second tick.
    const QRect rect = toQRect(blink_->rect);
    painter.fillRect(rect, chipColour(blink_->colour));
    if (blink_->framed) drawEdge(painter, rect, false);
  } else if (drawing.mark) {
    drawEdge(painter, toQRect(*drawing.mark), true);
  }
}

void AtlasPageWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    page_.Click(at.x(), at.y());
    Redraw();
    pageChanged();
    return;
  }
  // Only a right click on a page that offers the chip menu opens it.
  if (event->button() != Qt::RightButton || !page_.OffersChipMenu()) return;
  QMenu menu(this);
  for (int chips : {16, 8, 4}) {
    menu.addAction(QString("%1 Chips").arg(chips), this, [this, chips] {
      page_.SetChipsPerSide(chips);
      Redraw();
      pageChanged();
    });
  }
  menu.exec(event->globalPosition().toPoint());
}

void AtlasPageWidget::onScrollAction(int action) {
  AtlasScroll scroll = AtlasScroll::kThumbTrack;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: scroll = AtlasScroll::kLineDown; break;
    case QAbstractSlider::SliderSingleStepSub: scroll = AtlasScroll::kLineUp; break;
    case QAbstractSlider::SliderPageStepAdd: scroll = AtlasScroll::kPageDown; break;
    case QAbstractSlider::SliderPageStepSub: scroll = AtlasScroll::kPageUp; break;
    case QAbstractSlider::SliderToMinimum: scroll = AtlasScroll::kTop; break;
    case QAbstractSlider::SliderToMaximum: scroll = AtlasScroll::kBottom; break;
    default: break;
  }
  // The slider position is where the action takes it; the page follows from the action.
  const int thumb = scrollBar_->sliderPosition();
  if (page_.Scroll(scroll, thumb)) {
    Redraw();
    pageChanged();
  } else {
    // A refused scroll puts the bar back on the page's current number.
    syncScrollBar();
  }
}
