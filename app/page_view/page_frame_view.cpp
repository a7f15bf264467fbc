/*
 * Frames the page view with a top ruler and a left ruler and handles the mouse on the rulers for
 * guide lines. A press starts a drag or opens the guide manager, moves drag the guide, a left
 * release drops it, and a right release edits the guide under the cursor. Changes to a guide
 * repaint both the rulers and the page's viewport. In page preview (F8), the rulers are hidden and
 * ignore the mouse, and the page view is placed inside the preview rectangle.
 */
#include "app/page_view/page_frame_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

#include "app/page_view/page_view.h"
#include "app/page_view/ruler_labels.h"
#include "layout/layout_command_state.h"
#include "layout/layout_view.h"
#include "layout/page_paint.h"
#include "layout/rulers.h"

namespace {

const QColor kRulerBackground(192, 192, 192);
const QColor kGuideMark(255, 0, 0);
const QColor kSelectedGuideMark(0, 0, 255);
constexpr int kMarkTop = 27;
constexpr int kRulerFontPixels = 10;

bool InCorner(QPoint point) { return point.x() <= 30 && point.y() <= 30; }

}  // namespace

PageFrameView::PageFrameView(LayoutView& page, PageViewHooks hooks, QWidget* parent)
    : QWidget(parent), page_(page), hooks_(std::move(hooks)) {
  // The main window knows its page pane by this name.
  setObjectName("pagePane");
  setMinimumSize(100, 50);
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  view_ = new PageView(page, hooks_, this);
  // A scroll repaints only the two ruler strips, since the ticks move with the page while the rest
  // of the frame stays the same.
  connect(view_, &PageView::scrolled, this, [this] { update(0, 0, width(), kRulerSize); update(0, 0, kRulerSize, height()); });
  placePageView();
}

void PageFrameView::placePageView() {
  if (preview_) {
    // In preview, the page view takes the page's preview rectangle for this frame size and shows
    // no scroll bars.
    const PixelRect place = PagePreviewRect(page_.PageWidth, page_.PageLength, width(), height());
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setGeometry(place.left, place.top, place.right - place.left, place.bottom - place.top);
  } else {
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Otherwise it fills everything right of and below the rulers. The floor of 1 keeps the size
    // positive when the frame is smaller than a ruler.
    view_->setGeometry(kRulerSize, kRulerSize, std::max(1, width() - kRulerSize), std::max(1, height() - kRulerSize));
  }
}

void PageFrameView::togglePagePreview() {
  preview_ = !preview_;
  placePageView();
  view_->refresh();
  update();
}

void PageFrameView::refresh() {
  // The preview rectangle depends on the page size, so it is placed again whenever the view
  // refreshes in preview.
  if (preview_) placePageView();
  view_->refresh();
  update();
}

void PageFrameView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePageView();
}

void PageFrameView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The fill also paints the area around the page in preview, where the rulers are not drawn.
  painter.fillRect(rect(), kRulerBackground);
  if (!preview_) paintRulers(painter);
}

QFont PageFrameView::rulerFont() const {
  QFont ruler = font();
  ruler.setPixelSize(kRulerFontPixels);
  return ruler;
}

// Without a unit hook, the unit is taken from 0.
RulerUnit PageFrameView::unit() const { return RulerUnitOf(hooks_.unit ? hooks_.unit() : 0); }

PlacedRulerLabel PageFrameView::unitName() const { return UnitNameLabel(rulerFont(), unit()); }

void PageFrameView::paintRulers(QPainter& painter) {
  const int w = width(), h = height();
  painter.setFont(rulerFont());
  painter.setPen(Qt::black);
  painter.drawLine(kRulerSize - 1, kLongTickStart, kRulerSize - 1, h);
  painter.drawLine(kLongTickStart, kRulerSize - 1, w, kRulerSize - 1);

  const RulerUnit unit = this->unit();
  const QFont font = painter.font();
  const PlacedRulerLabel name = unitName();
  const QString nameText = QString::fromLatin1(RulerUnitName(unit));
  // The unit name's ink is passed to both tick spacers, so tick labels keep clear of the name in
  // the corner.
  const QRect nameInk = LabelInk(name, nameText);
  for (const RulerTick& tick : TopRulerTicksSpaced(font, nameInk, w, HorizontalRulerTicks(page_, unit, w))) {
    painter.drawLine(tick.position, tick.longTick ? kLongTickStart : kShortTickStart, tick.position, kRulerSize - 1);
    if (tick.label.empty()) continue;
    const PlacedRulerLabel label = TopRulerLabel(font, tick);
    painter.drawText(label.box, label.alignment, QString::fromStdString(tick.label));
  }
  const std::vector<RulerTick> leftTicks =
      LeftRulerTicksSpaced(font, nameInk, h, VerticalRulerTicks(page_, unit, h));
  for (const RulerTick& tick : leftTicks) {
    painter.drawLine(tick.longTick ? kLongTickStart : kShortTickStart, tick.position, kRulerSize - 1, tick.position);
    if (tick.label.empty()) continue;
    const PlacedRulerLabel label = LeftRulerLabel(font, tick, leftTicks);
    // A left label can carry its own font, so the font is set for each label, and the unit name's
    // font is set again before it is drawn.
    painter.setFont(label.font);
    painter.drawText(label.box, label.alignment, QString::fromStdString(tick.label));
  }
  painter.setFont(name.font);
  painter.drawText(name.box, name.alignment, nameText);

  for (const RulerGuideMark& mark : RulerGuideMarks(page_)) {
    // Each guide is marked by a 5-pixel line from kMarkTop to the ruler's inner edge, blue when
    // selected and red otherwise.
    painter.setPen(QPen(mark.selected ? kSelectedGuideMark : kGuideMark, 5));
    if (mark.onTopRuler) {
      painter.drawLine(mark.position, kMarkTop, mark.position, kRulerSize - 1);
    } else {
      painter.drawLine(kMarkTop, mark.position, kRulerSize - 1, mark.position);
    }
  }
}

void PageFrameView::redrawGuides() {
  update();
  // Guides are also drawn on the page, so the page view's viewport must be repainted along with
  // the rulers.
  view_->viewport()->update();
}

void PageFrameView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Preview mode and buttons other than the left one go to the base widget.
  if (preview_ || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  switch (PressOnRuler(page_, at.x(), at.y())) {
    case RulerPress::kOpenManager:
      hooks_.openGuideManager();
      redrawGuides();
      break;
    case RulerPress::kDragging:
      setCursor(Qt::ClosedHandCursor);
      redrawGuides();
      break;
    case RulerPress::kNothing:
    case RulerPress::kIgnored:
      break;
  }
}

void PageFrameView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!preview_ && (event->buttons() & Qt::LeftButton) && DragGuide(page_, at.x(), at.y())) {
    redrawGuides();
    return;
  }
  updateCursor(at);
}

void PageFrameView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (preview_) return;
  if (event->button() == Qt::LeftButton) {
    ReleaseGuide(page_);
    redrawGuides();
    updateCursor(at);
  } else if (event->button() == Qt::RightButton) {
    // A negative index means no guide was under the click. The repaint still runs, as the lookup
    // may change which guide is marked.
    const int line = GuideUnderRightClick(page_, at.x(), at.y());
    redrawGuides();
    if (line >= 0) {
      const GuideLine& guide = page_.Guides.lines[static_cast<std::size_t>(line)];
      hooks_.editGuide(line, guide.type == GuideType::kVertical ? guide.x : guide.y);
      // The guide is released after its editor returns, then both views are repainted to show the
      // edited value.
      ReleaseGuide(page_);
      redrawGuides();
    }
  }
}

// The cursor tells what a click would do: take a line, make one, or open the manager.
void PageFrameView::updateCursor(QPoint point) {
  // Guide cursors are shown only at zoom 1 and outside preview.
  if (preview_ || page_.ZoomFactor() != 1) {
    unsetCursor();
    return;
  }
  // The top-left corner of 30 by 30 pixels opens the guide manager.
  if (InCorner(point)) {
    setCursor(Qt::PointingHandCursor);
    return;
  }
  // The point is moved into page coordinates: the ruler's width is subtracted and the page's
  // scroll offset is added.
  const int x = point.x() - kRulerSize + page_.ScrollX(), y = point.y() + page_.ScrollY() - kRulerSize;
  if (FindGuideAt(page_, x, y) >= 0) {
    // A negative x, such as a point on the left ruler while scrolled to the page's left edge,
    // shows the vertical split cursor. Any other point shows the horizontal one.
    setCursor(x < 0 ? Qt::SplitVCursor : Qt::SplitHCursor);
  } else if (point.y() < kRulerSize) {
    setCursor(Qt::SizeHorCursor);
  } else if (point.x() < kRulerSize) {
    setCursor(Qt::SizeVerCursor);
  } else {
    unsetCursor();
  }
}

void PageFrameView::keyPressEvent(QKeyEvent* event) {
  // Ctrl+Insert is the copy command's key: it is not a duplicate that its disabled binding
  // let through. F12 takes Alt and Ctrl along, as the copy command reads them.
  const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
  switch (event->key()) {
    case Qt::Key_Insert:
      if (plain) hooks_.runCommand(command_ids::kDuplicate);
      break;
    case Qt::Key_Delete:
      if (plain) hooks_.runCommand(command_ids::kDelete);
      break;
    case Qt::Key_F12:
      hooks_.runCommand(command_ids::kCopy);
      break;
    case Qt::Key_F8:
      togglePagePreview();
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // Only the keys handled above are accepted. The rest went to the base widget and returned early.
  event->accept();
}

// The rulers take no wheel: it would scroll the page under a fixed ruler.
void PageFrameView::wheelEvent(QWheelEvent* event) { event->accept(); }
