/*
 * Implements the page canvas: a scroll area whose scroll bars mirror the page model's scroll
 * position, and whose viewport paints the model and turns mouse, wheel, key and drop input into
 * model calls. Every scroll goes through syncScrollBars, which raises syncing_ so that
 * scrollContentsBy does not write the bars' values back, and then through afterScroll, which
 * recalculates the zoom, repaints and emits scrolled for the rulers. A left press starts an
 * ObjectDrag. Mouse moves feed dragTo, which repaints only the windows of the objects being moved,
 * and the auto-scroll timer repeats dragTo while the cursor is outside the view. Snap marks from
 * the drag last until the guide mark timer clears them or their object moves. Editors, commands,
 * messages and the properties form are reached only through the hooks.
 */
#include "app/page_view/page_view.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "app/page_view/banded_scroll_bar_style.h"
#include "app/page_view/device_pixels.h"
#include "app/page_view/object_painter.h"
#include "app/page_view/paint_bands.h"
#include "app/page_view/workstation_drop_actions.h"
#include "layout/colorway_commands.h"
#include "layout/layout_command_state.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "layout/object_context_menu.h"
#include "layout/object_drawing.h"
#include "layout/page_paint.h"
#include "platform/paths.h"

namespace {

const QColor kCrossColour(128, 128, 128);
const QColor kGridLineColour(200, 200, 225);
const QColor kGuideColour(255, 200, 200);
const QColor kSelectedGuideColour(200, 0, 0);
const QColor kMaskColour(90, 90, 110);

// Unpacks the 0x00BBGGRR form of the ink colours: 0x00FF8000 gives red 0, green 0x80 and blue
// 0xFF.
QColor FromBgr(std::uint32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

// PixelRect's right and bottom are exclusive while QRect's corner form is inclusive, hence the
// minus one: left 10 and right 20 give a QRect of width 10.
QRect ToQRect(const PixelRect& rect) { return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)); }

// The tool tip's name for an object without an image path: its atlas name first, then Text for a
// text object with text data, else the file name part of its image path.
QString ObjectLabel(const LayoutObject& object) {
  if (!object.atlasName.empty()) return QString::fromStdString(object.atlasName);
  if (object.kind == ObjectKind::kText && object.textData) return QStringLiteral("Text");
  return QString::fromStdString(std::string(platform::fileNameOf(object.imagePath)));
}

// The printer driver's capability: it prints only the first repeats of an image.
constexpr int kFadeRepeatsCapability = 512;
// Snap lines stay this long after they were drawn.
constexpr int kGuideMarkMs = 1000;
// The pace of the view's scrolling while a drag holds the cursor outside it.
constexpr int kAutoScrollMs = 20;
// The width of an inverted snap mark; paintEvent starts it one pixel before the line, so the line
// lies in its middle.
constexpr int kGuideMarkWidth = 3;

}  // namespace

PageView::PageView(LayoutView& page, PageViewHooks hooks, QWidget* parent)
    : QAbstractScrollArea(parent), page_(page), hooks_(std::move(hooks)) {
  // A page that could not open its windows or run its commands would fail only when the
  // operator reaches one: the fault shows here instead.
  if (!HasRequiredHooks(hooks_)) qFatal("PageView: a required hook is missing");
  setObjectName("pageView");
  setFrameShape(QFrame::NoFrame);
  // The vertical bar stays visible at every page height; the horizontal one appears only when the
  // page is wider than the viewport.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Made after the scroll bars, the style goes after them with the view.
  auto* scrollBarStyle = new BandedScrollBarStyle(this);
  verticalScrollBar()->setStyle(scrollBarStyle);
  horizontalScrollBar()->setStyle(scrollBarStyle);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  // Tracking delivers moves with no button held; mouseMoveEvent passes those to the base class
  // while no drag runs.
  viewport()->setMouseTracking(true);
  // The page paints every pixel itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // The auto-scroll timer repeats until it is stopped; the guide mark timer fires once and clears
  // the snap marks.
  autoScrollTimer_.setInterval(kAutoScrollMs);
  connect(&autoScrollTimer_, &QTimer::timeout, this, &PageView::autoScroll);
  guideMarkTimer_.setSingleShot(true);
  connect(&guideMarkTimer_, &QTimer::timeout, this, &PageView::clearGuideMarks);
}

void PageView::refresh() {
  // The zoom is recalculated first, so the bars below read the model's sizes after it.
  page_.RecalcZoom();
  syncScrollBars();
  viewport()->update();
  emit scrolled();
}

void PageView::syncScrollBars() {
  // setRange and setValue can move a bar and so call scrollContentsBy; syncing_ makes that call
  // return at once, so the model's position is not overwritten halfway through.
  syncing_ = true;
  // The position is read before the ranges change, because a shrinking range may clamp a bar's
  // value.
  const int x = page_.ScrollX(), y = page_.ScrollY();
  // The range is the scroll size less the client size, never below zero: a page 3000 pixels wide
  // in a client 1000 wide scrolls from 0 to 2000, with a page step of 1000.
  horizontalScrollBar()->setRange(0, std::max(0, page_.ScrollWidth() - page_.ClientWidth()));
  horizontalScrollBar()->setPageStep(std::max(1, page_.ClientWidth()));
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setRange(0, std::max(0, page_.ScrollHeight() - page_.ClientHeight()));
  verticalScrollBar()->setPageStep(std::max(1, page_.ClientHeight()));
  verticalScrollBar()->setSingleStep(20);
  horizontalScrollBar()->setValue(x);
  verticalScrollBar()->setValue(y);
  syncing_ = false;
}

// The shared tail of every scroll: the zoom follows the new position, the whole viewport is
// repainted and the rulers are told.
void PageView::afterScroll() {
  page_.RecalcZoom();
  viewport()->update();
  emit scrolled();
}

void PageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // first holds while the model has no client width yet, as before the first resize, so the snap
  // distance is set once from the page width: a width of 1000 snaps within 11.
  const bool first = page_.ClientWidth() == 0;
  page_.SetClientSize(viewport()->width(), viewport()->height());
  // Objects snap to guide lines within a distance that follows the page's width.
  if (first && page_.PageWidth > 0) page_.Guides.snapDistance = static_cast<int>(page_.PageWidth / 90);
  syncScrollBars();
  // The model takes the bars' values, which syncScrollBars has just clamped to the new ranges.
  page_.SetScrollPosition(horizontalScrollBar()->value(), verticalScrollBar()->value());
  afterScroll();
}

// The scroll area calls this when a bar's value changes. The deltas go unused, because the model
// keeps absolute positions and afterScroll repaints the whole viewport.
void PageView::scrollContentsBy(int, int) {
  if (syncing_) return;
  page_.SetScrollPosition(horizontalScrollBar()->value(), verticalScrollBar()->value());
  afterScroll();
}

void PageView::zoomAt(int factor, QPoint anchor) {
  // Returns early for an unchanged factor, and for a zero or negative scale, which the conversion
  // below cannot use.
  factor = std::clamp(factor, 1, LayoutView::kMaxZoomFactor);
  if (factor == page_.ZoomFactor() || page_.MmPerPixel() <= 0) return;
  // The page point under the anchor is kept in model units. At a 100-pixel anchor, a scroll of 400
  // and 0.5 mm per pixel it lies at 250 mm; at 0.25 mm per pixel the new scroll is 1000 − 100 =
  // 900.
  const double mmX = (anchor.x() + page_.ScrollX()) * page_.MmPerPixel();
  const double mmY = (anchor.y() + page_.ScrollY()) * page_.MmPerPixel();
  (void)page_.SetZoomFactor(factor);
  page_.RecalcZoom();
  const double z = page_.MmPerPixel();
  page_.SetScrollPosition(static_cast<int>(mmX / z) - anchor.x(), static_cast<int>(mmY / z) - anchor.y());
  syncScrollBars();
  afterScroll();
}

void PageView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  // One wheel notch reports 120, so each notch moves the zoom factor by one; a delta below 120
  // truncates to zero steps and does not zoom.
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) zoomAt(page_.ZoomFactor() + steps, event->position().toPoint());
  event->accept();
}

LayoutObject* PageView::objectAt(QPoint point) const {
  // raised_ is checked against the model first, because the table may no longer hold that pointer.
  // The table is then searched from its end, since later objects lie above earlier ones.
  if (page_.IndexOf(raised_) >= 0 && ToQRect(raised_->WindowRect(page_)).contains(point)) return raised_;
  for (int index = page_.ObjectCount() - 1; index >= 0; --index) {
    LayoutObject* object = page_.Object(index);
    if (ToQRect(object->WindowRect(page_)).contains(point)) return object;
  }
  return nullptr;
}

void PageView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  LayoutObject* object = objectAt(at);
  if (event->button() == Qt::LeftButton) {
    if (object != nullptr) {
      // The selection is read before Press, which may change it, so selectionChanged is emitted
      // only when the press changed what is selected.
      LayoutObject* before = page_.SelectedObject();
      const bool wasSelected = object->selected;
      drag_.Press(page_, *object, at.x(), at.y(), event->modifiers() & Qt::ControlModifier);
      dragCursor_ = at;
      raised_ = object;
      viewport()->update();
      if (before != object || !wasSelected) emit selectionChanged();
      return;
    }
    // A press on the empty page ends any drag and clears the selection; the bars, the picture and
    // the form follow only when SelectObject reports a change.
    drag_.Cancel();
    if (page_.SelectObject(nullptr, true)) {
      syncScrollBars();
      afterScroll();
      afterSelection(nullptr);
    }
    event->accept();
    return;
  }
  // The menu opens only while no drag runs, so a right click cannot cut into a move.
  if (event->button() == Qt::RightButton && object != nullptr && drag_.state() == ObjectDrag::State::kIdle) {
    openContextMenu(*object, event->globalPosition().toPoint());
    event->accept();
    return;
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void PageView::mouseMoveEvent(QMouseEvent* event) {
  if (drag_.state() == ObjectDrag::State::kIdle) {
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  dragTo(event->position().toPoint());
  // Outside the view the page scrolls on by itself while the cursor stays there.
  if (AutoScrollStep(page_, dragCursor_.x(), dragCursor_.y()).none()) {
    autoScrollTimer_.stop();
  } else if (!autoScrollTimer_.isActive()) {
    autoScrollTimer_.start();
  }
  event->accept();
}

void PageView::dragTo(QPoint cursor) {
  // The cursor is stored first, so autoScroll can reuse it. Nothing is painted when the drag has
  // no object or Move reports no change.
  dragCursor_ = cursor;
  LayoutObject* object = drag_.object();
  if (object == nullptr) return;
  const PixelRect before = object->WindowRect(page_);
  // Only the windows the move leaves and enters are painted again: a full repaint of a
  // page of many objects per mouse move would not keep up with the cursor.
  QRegion exposed = movableWindows();
  if (!drag_.Move(page_, cursor.x(), cursor.y())) return;
  // A snap line goes when its object moves on.
  if (markedObject_ == object && !(object->WindowRect(page_) == before)) clearGuideMarks();
  // New marks restart the timer and tie the marks to this object, over which paintEvent draws
  // them.
  if (drag_.marks().any()) {
    markedObject_ = object;
    guideMarkTimer_.start(kGuideMarkMs);
  }
  // The union of the old and new windows is repainted, which clears the trail the moved objects
  // leave behind.
  exposed += movableWindows();
  viewport()->update(exposed);
  if (hooks_.showPosition) hooks_.showPosition(*object);
}

// Collects the window of every selected object and of the dragged one, so a group move repaints
// each member's old and new place.
QRegion PageView::movableWindows() const {
  QRegion windows;
  for (int index = 0; index < page_.ObjectCount(); ++index) {
    const LayoutObject* object = page_.Object(index);
    if (object->selected || object == drag_.object()) windows += ToQRect(object->WindowRect(page_));
  }
  return windows;
}

void PageView::autoScroll() {
  // Each tick scrolls by the step for the last cursor position and runs dragTo again at that
  // position, so the dragged object keeps pace with the page under a still cursor. The timer stops
  // itself once the cursor is back inside or the drag has ended.
  const ScrollStep step = AutoScrollStep(page_, dragCursor_.x(), dragCursor_.y());
  if (step.none() || drag_.state() == ObjectDrag::State::kIdle) {
    autoScrollTimer_.stop();
    return;
  }
  page_.SetScrollPosition(page_.ScrollX() + step.dx, page_.ScrollY() + step.dy);
  syncScrollBars();
  afterScroll();
  dragTo(dragCursor_);
}

void PageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || drag_.state() == ObjectDrag::State::kIdle) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  autoScrollTimer_.stop();
  // Release ends the drag and returns its object, which the form then shows; marks from the final
  // snap stay for the same time as in dragTo.
  LayoutObject* object = drag_.Release(page_);
  if (drag_.marks().any()) {
    markedObject_ = object;
    guideMarkTimer_.start(kGuideMarkMs);
  }
  viewport()->update();
  if (hooks_.updateForm) hooks_.updateForm(object);
  event->accept();
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Double clicks with other buttons are dropped without reaching the base class.
  if (event->button() != Qt::LeftButton) return;
  if (LayoutObject* object = objectAt(event->position().toPoint())) editObject(*object);
  event->accept();
}

void PageView::clearGuideMarks() {
  // The timer is stopped as well, so a clear caused by a move leaves no timeout pending. The whole
  // viewport is repainted because the marked window may have moved.
  guideMarkTimer_.stop();
  drag_.ClearMarks();
  markedObject_ = nullptr;
  viewport()->update();
}

void PageView::afterSelection(LayoutObject* shown) {
  emit selectionChanged();
  if (hooks_.updateForm) hooks_.updateForm(shown);
}

// An empty edition hook reads as edition 0.
int PageView::edition() const { return hooks_.edition ? hooks_.edition() : 0; }

// --- Editors and the context menu ------------------------------------------------------------

void PageView::editObject(LayoutObject& object) {
  // EditorFor picks the editor from the object's kind and the edition. A crop is applied only on
  // OK, and the image loader is woken when the new placement asks for a reload.
  switch (EditorFor(object, edition())) {
    case ObjectEditor::kImageCrop: {
      const std::optional<ImageCrop> crop = hooks_.openImageCrop(object);
      if (!crop) return;
      const PlacementResult placed = ApplyImageCrop(object, *crop, page_, edition());
      if (placed.reloadRequested && hooks_.wakeImageLoader) hooks_.wakeImageLoader();
      refresh();
      if (hooks_.updateForm) hooks_.updateForm(&object);
      return;
    }
    case ObjectEditor::kTextDialog:
      hooks_.openTextDialog(object);
      refresh();
      return;
    case ObjectEditor::kNone:
      return;
  }
}

namespace {

// Builds the menu recursively from the model's item tree. Each command id goes into its action's
// data, so the chosen action maps back to a command.
void AddMenuItems(QMenu& menu, const std::vector<ObjectMenuItem>& items) {
  for (const ObjectMenuItem& item : items) {
    switch (item.type) {
      case ObjectMenuItem::Type::kSeparator:
        menu.addSeparator();
        break;
      case ObjectMenuItem::Type::kSubmenu:
        AddMenuItems(*menu.addMenu(QString::fromStdString(item.text)), item.items);
        break;
      case ObjectMenuItem::Type::kCommand: {
        QAction* action = menu.addAction(QString::fromStdString(item.text));
        action->setData(item.commandId);
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        break;
      }
    }
  }
}

// Enables and checks the items (and those of the submenus) whose state the hook knows.
void ShowItemStates(const QMenu& menu, const std::function<std::optional<std::pair<bool, bool>>(int)>& stateOf) {
  for (QAction* action : menu.actions()) {
    // A submenu's action takes no state itself; its items are visited instead. Separators carry no
    // command id.
    if (action->menu() != nullptr) {
      ShowItemStates(*action->menu(), stateOf);
      continue;
    }
    if (action->isSeparator()) continue;
    const std::optional<std::pair<bool, bool>> state = stateOf(action->data().toInt());
    if (!state) continue;
    // A mark shows only when set, as on the main menu's items.
    action->setEnabled(state->first);
    action->setCheckable(state->second);
    action->setChecked(state->second);
  }
}

}  // namespace

void PageView::openContextMenu(LayoutObject& object, QPoint globalPosition) {
  const std::vector<ObjectMenuItem> items = ObjectContextMenu(object, edition());
  // An object with no menu items opens nothing and keeps the selection as it was.
  if (items.empty()) return;
  // The object is selected before the menu opens, because runObjectCommand acts on the selected
  // object.
  if (page_.SelectObject(&object, true)) {
    syncScrollBars();
    afterScroll();
    afterSelection(&object);
  }
  QMenu menu(this);
  menu.setObjectName("objectMenu");
  AddMenuItems(menu, items);
  if (hooks_.objectItemState) ShowItemStates(menu, hooks_.objectItemState);
  // exec blocks until the menu closes; a dismissed menu returns null and runs nothing.
  const QAction* chosen = menu.exec(globalPosition);
  if (chosen != nullptr) runObjectCommand(chosen->data().toInt());
}

void PageView::runObjectCommand(int commandId) {
  // Commands other than colourways go to the hook and the whole page is refreshed. A colourway
  // command runs on the model; if it fails nothing changes, otherwise only the selected object is
  // repainted and the form's list moves to the chosen index.
  if (!IsColorwayCommand(commandId)) {
    hooks_.runObjectCommand(commandId);
    refresh();
    return;
  }
  const platform::Result<ColorwayChoice> choice = RunColorwayCommand(page_, commandId);
  if (!choice) return;
  if (choice->wakeLoader && hooks_.wakeImageLoader) hooks_.wakeImageLoader();
  repaintObject(*page_.SelectedObject());
  hooks_.selectColorway(choice->index);
}

void PageView::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  // Only a single letter, digit, dot or Return without Ctrl or Alt reaches the model's OnChar.
  const bool character = text.size() == 1 && (text[0].isLetterOrNumber() || text[0] == '.' || text[0] == '\r');
  if (!character || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
    // Insert, Delete, F12 and the like are the frame's; arrows and pages scroll.
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  // The wall clock in milliseconds, truncated to the 32 bits that OnChar takes.
  const auto tick = static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch());
  LayoutObject* before = page_.SelectedObject();
  switch (page_.OnChar(static_cast<char>(text[0].toLatin1()), tick)) {
    case LayoutView::KeyCommand::kOpenImageFolder:
      openImageFolder();
      break;
    case LayoutView::KeyCommand::kDeleteLayout:
      // The new-layout command goes through the window, which runs it only while the page allows
      // it.
      hooks_.runCommand(command_ids::kNewLayout);
      break;
    case LayoutView::KeyCommand::kNone:
      break;
  }
  // OnChar may scroll or change the selection, so the bars and the picture are synced after every
  // key, and afterSelection runs only when the selected object changed.
  syncScrollBars();
  afterScroll();
  if (page_.SelectedObject() != before) afterSelection(page_.SelectedObject());
  event->accept();
}

void PageView::openImageFolder() {
  const LayoutObject* object = page_.SelectedObject();
  if (object == nullptr) return;
  // The folder is the image path up to its last slash, so a/b/c.png opens a/b; a path without a
  // slash opens nothing.
  const std::size_t slash = object->imagePath.rfind('/');
  if (slash == std::string::npos) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(object->imagePath.substr(0, slash))));
}

bool PageView::viewportEvent(QEvent* event) {
  // The view answers tool tips itself: the image path, or the object's label when the path is
  // empty. Over the empty page the tip hides and the event is ignored, yet true is returned, so
  // the base class does not handle it.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const LayoutObject* object = objectAt(help->pos());
    if (object != nullptr) {
      const QString tip = object->imagePath.empty() ? ObjectLabel(*object) : QString::fromStdString(object->imagePath);
      QToolTip::showText(help->globalPos(), tip, viewport());
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void PageView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  // area is the bounding rectangle of the repaint; the objects below are tested against the exact
  // region.
  const QRect area = event->rect();
  const PaperRgb paper = page_.PaperColour();
  painter.fillRect(area, QColor(paper.red, paper.green, paper.blue));

  // Grid: crosses or lines.
  painter.setPen(kCrossColour);
  for (const PixelPoint& cross : GridCrosses(page_)) {
    // Each grid cross is two 5-pixel strokes centred on its point.
    painter.drawLine(cross.x - 2, cross.y, cross.x + 2, cross.y);
    painter.drawLine(cross.x, cross.y - 2, cross.x, cross.y + 2);
  }
  const GridLineSet lines = GridLines(page_);
  painter.setPen(kGridLineColour);
  for (int y : lines.rows) painter.drawLine(0, y, page_.ClientWidth(), y);
  for (int x : lines.columns) painter.drawLine(x, 0, x, page_.ClientHeight());

  // Page colour bands in the calibration's ink colours.
  const std::vector<std::uint32_t> inks = hooks_.inkColours ? hooks_.inkColours() : std::vector<std::uint32_t>{};
  for (const BandStripe& stripe : PageBandStripes(page_, inks)) {
    const QRect rect = ToQRect(stripe.rect);
    if (rect.intersects(area)) painter.fillRect(rect, FromBgr(stripe.colour));
  }

  // The positioning mask covers the page except its cells.
  if (const std::optional<MaskOverlay> mask = MaskOverlayOf(page_)) {
    // The covered part is the mask's area, clipped to the view's rectangle, less every cell.
    QRegion covered(ToQRect(mask->area).intersected(rect()));
    for (const PixelRect& cell : mask->cells) covered -= QRegion(ToQRect(cell));
    // Rectangle by rectangle rather than through a clip, which would give each row of a
    // band as many spans as the row has pieces.
    const QBrush hatch(kMaskColour, Qt::BDiagPattern);
    const int bandRows = PaintBandRows(painter);
    // Each part is filled in strips of bandRows rows, the last strip cut to the part: a part 25
    // rows tall with bands of 10 gets strips of 10, 10 and 5.
    for (const QRect& part : covered.intersected(area)) {
      for (int top = part.top(); top <= part.bottom(); top += bandRows)
        painter.fillRect(QRect(part.left(), top, part.width(), std::min(bandRows, part.bottom() + 1 - top)), hatch);
    }
  }

  // Objects in table order, the last one pressed on top; only those in the repainted area.
  const int capabilities = hooks_.driverCapabilities ? hooks_.driverCapabilities() : 0;
  const ObjectPaintContext context{&page_, (capabilities & kFadeRepeatsCapability) != 0, tiles_, pictures_,
                                   PaintsOneToOne(painter)};
  // raised_ is used only while the model still holds it, and it is painted after the loop, so it
  // lies on top.
  LayoutObject* raised = page_.IndexOf(raised_) >= 0 ? raised_ : nullptr;
  const QRegion& exposed = event->region();
  auto paintObject = [&](LayoutObject& object) {
    const QRect rect = ToQRect(object.WindowRect(page_));
    if (exposed.intersects(rect)) PaintLayoutObject(painter, object, rect, context);
  };
  for (int index = 0; index < page_.ObjectCount(); ++index) {
    if (page_.Object(index) != raised) paintObject(*page_.Object(index));
  }
  if (raised != nullptr) paintObject(*raised);
  tiles_.dropUnheld();

  // Guide lines lie over the objects, so that they show where objects will snap.
  for (const GuideStroke& stroke : GuideStrokes(page_)) {
    painter.setPen(QPen(stroke.selected ? kSelectedGuideColour : kGuideColour, 1, Qt::DotLine));
    if (stroke.vertical) {
      painter.drawLine(stroke.position, 0, stroke.position, page_.ClientHeight());
    } else {
      painter.drawLine(0, stroke.position, page_.ClientWidth(), stroke.position);
    }
  }

  // The line an object just snapped to, inverted over the object.
  if (drag_.marks().any() && page_.IndexOf(markedObject_) >= 0) {
    const QRect window = ToQRect(markedObject_->WindowRect(page_));
    // save and restore confine the clip and the XOR mode to the marks.
    painter.save();
    painter.setClipRect(window);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const GuideMarks& marks = drag_.marks();
    if (marks.column) {
      painter.fillRect(QRect(window.left() + *marks.column - 1, window.top(), kGuideMarkWidth, window.height()),
                       Qt::white);
    }
    if (marks.row) {
      painter.fillRect(QRect(window.left(), window.top() + *marks.row - 1, window.width(), kGuideMarkWidth), Qt::white);
    }
    painter.restore();
  }
}

// --- Dropped files ---------------------------------------------------------------------------

void PageView::dragEnterEvent(QDragEnterEvent* event) {
  // A drag that carries URLs is accepted on entering and on every move; any other drag is refused.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PageView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PageView::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  // Only local files are passed on; a drop with none still reaches dropFiles and its refresh.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  event->acceptProposedAction();
  window()->activateWindow();
  dropFiles(paths);
}

void PageView::dropFiles(const std::vector<std::string>& paths) {
  // Messages go to the showMessage hook when it is given, else to a message box titled with the
  // window's title, a warning for the exclamation icon.
  auto showMessage = [this](const std::string& text, PageDropActions::Icon icon) {
    const QString message = QString::fromStdString(text);
    const bool warning = icon == PageDropActions::Icon::kExclamation;
    if (hooks_.showMessage) {
      hooks_.showMessage(message, warning);
    } else if (warning) {
      QMessageBox::warning(this, window()->windowTitle(), message);
    } else {
      QMessageBox::information(this, window()->windowTitle(), message);
    }
  };
  // The actions get the hooks for images, the loader, layouts and calibration archives; the whole
  // page is refreshed afterwards, since a drop may add objects or replace the layout.
  WorkstationDropActions actions(
      hooks_.calibrationSelected, showMessage,
      {hooks_.importImage, hooks_.wakeImageLoader, hooks_.loadLayout, hooks_.importCalibrationArchive});
  DropFiles(paths, actions);
  refresh();
}

void PageView::repaintObject(const LayoutObject& object, bool progressOnly) {
  const QRect window = ToQRect(object.WindowRect(page_));
  // For progress, only the loading bar's rectangle for the window's width is repainted, moved from
  // the window's origin to its top left corner on the viewport.
  viewport()->update(progressOnly ? ToQRect(LoadingBar(window.width(), 100)).translated(window.topLeft()) : window);
}
