#include "app/page_view/page_view.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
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

#include "app/page_view/workstation_drop_actions.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "layout/page_paint.h"
#include "platform/paths.h"

namespace {

constexpr int kMaxZoom = 64;
const QColor kCrossColour(128, 128, 128);
const QColor kGridLineColour(200, 200, 225);
const QColor kGuideColour(255, 200, 200);
const QColor kSelectedGuideColour(200, 0, 0);
const QColor kMaskColour(90, 90, 110);

QColor FromBgr(std::uint32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

QRect ToQRect(const PixelRect& rect) { return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)); }

QString ObjectLabel(const LayoutObject& object) {
  if (!object.atlasName.empty()) return QString::fromStdString(object.atlasName);
  if (object.kind == ObjectKind::kText && object.textData) return QStringLiteral("Text");
  return QString::fromStdString(std::string(platform::fileNameOf(object.imagePath)));
}

// The strip of the object's window that shows the progress of its load: (1, 1) to
// (tile width, 10) of the window.
constexpr int kProgressStripHeight = 9;
const QColor kProgressColour(40, 160, 60);

QRect ProgressStrip(const LayoutObject& object, const QRect& window) {
  return QRect(window.left() + 1, window.top() + 1, std::max(0, object.pxTileWidth - 1), kProgressStripHeight);
}

// The object's image area inside its window, without its bands and remarks.
QRect ImageArea(const LayoutObject& object, const QRect& window) {
  return QRect(window.left() + object.pxBandLeft, window.top() + object.pxBandTop, object.pxWidth, object.pxHeight);
}

// The preview tile repeated over the image area. The pixels are mixed with the paper
// already, so their alpha plays no part here.
void PaintPreview(QPainter& painter, const LayoutObject& object, const QRect& window) {
  const PreviewBitmap& preview = *object.preview;
  const QImage tile(preview.pixels.data(), preview.width, preview.height, preview.width * PreviewBitmap::kBytesPerPixel,
                    QImage::Format_RGB32);
  painter.save();
  const QRect area = ImageArea(object, window);
  painter.setClipRect(area, Qt::IntersectClip);
  painter.drawTiledPixmap(area, QPixmap::fromImage(tile));
  painter.restore();
}

// Without a preview, a tinted box by kind with its name; framed red while selected, with
// the progress of a running load along its top.
void PaintObject(QPainter& painter, const LayoutObject& object, const QRect& rect) {
  const bool previewed = object.preview && object.preview->width > 0 && object.preview->height > 0;
  if (previewed) {
    PaintPreview(painter, object, rect);
  } else {
    QColor fill(215, 225, 240);
    if (object.kind == ObjectKind::kMissingImage) fill = QColor(245, 210, 210);
    if (object.kind == ObjectKind::kText) fill = QColor(235, 235, 215);
    painter.fillRect(rect, fill);
  }
  painter.setPen(QPen(object.selected ? QColor(220, 0, 0) : QColor(60, 60, 90), object.selected ? 2 : 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  if (!previewed && rect.width() > 20 && rect.height() > 12) {
    painter.setPen(QColor(40, 40, 60));
    painter.drawText(rect.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ObjectLabel(object));
  }
  if (object.activeLoad) {
    const QRect strip = ProgressStrip(object, rect);
    painter.fillRect(strip, Qt::white);
    painter.fillRect(QRect(strip.topLeft(), QSize(strip.width() * std::clamp(object.LoadProgress(), 0, 100) / 100,
                                                   strip.height())),
                     kProgressColour);
  }
}

}  // namespace

PageView::PageView(LayoutView& page, PageViewHooks hooks, QWidget* parent)
    : QAbstractScrollArea(parent), page_(page), hooks_(std::move(hooks)) {
  setObjectName("pageView");
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setMouseTracking(true);
  // The page paints every pixel itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

void PageView::refresh() {
  page_.RecalcZoom();
  syncScrollBars();
  viewport()->update();
  emit scrolled();
}

void PageView::syncScrollBars() {
  syncing_ = true;
  const int x = page_.ScrollX(), y = page_.ScrollY();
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

void PageView::afterScroll() {
  page_.RecalcZoom();
  viewport()->update();
  emit scrolled();
}

void PageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const bool first = page_.ClientWidth() == 0;
  page_.SetClientSize(viewport()->width(), viewport()->height());
  // Objects snap to guide lines within a distance that follows the page's width.
  if (first && page_.PageWidth > 0) page_.Guides.snapDistance = static_cast<int>(page_.PageWidth / 90);
  syncScrollBars();
  page_.SetScrollPosition(horizontalScrollBar()->value(), verticalScrollBar()->value());
  afterScroll();
}

void PageView::scrollContentsBy(int, int) {
  if (syncing_) return;
  page_.SetScrollPosition(horizontalScrollBar()->value(), verticalScrollBar()->value());
  afterScroll();
}

void PageView::zoomAt(int factor, QPoint anchor) {
  factor = std::clamp(factor, 1, kMaxZoom);
  if (factor == page_.ZoomFactor() || page_.MmPerPixel() <= 0) return;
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
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) zoomAt(page_.ZoomFactor() + steps, event->position().toPoint());
  event->accept();
}

LayoutObject* PageView::objectAt(QPoint point) const {
  for (int index = page_.ObjectCount() - 1; index >= 0; --index) {
    LayoutObject* object = page_.Object(index);
    if (ToQRect(object->WindowRect(page_)).contains(point)) return object;
  }
  return nullptr;
}

void PageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    LayoutObject* object = objectAt(event->position().toPoint());
    const bool changed =
        object != nullptr ? page_.SelectObject(object, false, event->modifiers() & Qt::ControlModifier)
                          : page_.SelectObject(nullptr, true);
    if (changed) {
      syncScrollBars();
      afterScroll();
      emit selectionChanged();
    }
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void PageView::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  const bool character = text.size() == 1 && (text[0].isLetterOrNumber() || text[0] == '.' || text[0] == '\r');
  if (!character || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
    // Insert, Delete, F12 and the like are the frame's; arrows and pages scroll.
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  const auto tick = static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch());
  switch (page_.OnChar(static_cast<char>(text[0].toLatin1()), tick)) {
    case LayoutView::KeyCommand::kOpenImageFolder:
      openImageFolder();
      break;
    case LayoutView::KeyCommand::kDeleteLayout:
      reportMissing(tr("The delete-layout command"));
      break;
    case LayoutView::KeyCommand::kNone:
      break;
  }
  syncScrollBars();
  afterScroll();
  emit selectionChanged();
  event->accept();
}

void PageView::openImageFolder() {
  const LayoutObject* object = page_.SelectedObject();
  if (object == nullptr) return;
  const std::size_t slash = object->imagePath.rfind('/');
  if (slash == std::string::npos) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(object->imagePath.substr(0, slash))));
}

void PageView::reportMissing(const QString& command) {
  if (hooks_.reportMissing) {
    hooks_.reportMissing(command);
  } else {
    QMessageBox::information(this, window()->windowTitle(), command + tr(" is not available yet."));
  }
}

bool PageView::viewportEvent(QEvent* event) {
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
  const QRect area = event->rect();
  const PaperRgb paper = page_.PaperColour();
  painter.fillRect(area, QColor(paper.red, paper.green, paper.blue));

  // Grid: crosses or lines.
  painter.setPen(kCrossColour);
  for (const PixelPoint& cross : GridCrosses(page_)) {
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
    QRegion covered(ToQRect(mask->area).intersected(rect()));
    for (const PixelRect& cell : mask->cells) covered -= QRegion(ToQRect(cell));
    painter.save();
    painter.setClipRegion(covered);
    painter.fillRect(area, QBrush(kMaskColour, Qt::BDiagPattern));
    painter.restore();
  }

  // Objects in table order, only those in the repainted area.
  for (int index = 0; index < page_.ObjectCount(); ++index) {
    const LayoutObject& object = *page_.Object(index);
    const QRect rect = ToQRect(object.WindowRect(page_));
    if (rect.intersects(area)) PaintObject(painter, object, rect);
  }

  // Guide lines lie over the objects, so that they show where objects will snap.
  for (const GuideStroke& stroke : GuideStrokes(page_)) {
    painter.setPen(QPen(stroke.selected ? kSelectedGuideColour : kGuideColour, 1, Qt::DotLine));
    if (stroke.vertical) {
      painter.drawLine(stroke.position, 0, stroke.position, page_.ClientHeight());
    } else {
      painter.drawLine(0, stroke.position, page_.ClientWidth(), stroke.position);
    }
  }
}

// --- Dropped files ---------------------------------------------------------------------------

void PageView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PageView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PageView::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  event->acceptProposedAction();
  window()->activateWindow();
  dropFiles(paths);
}

void PageView::dropFiles(const std::vector<std::string>& paths) {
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
  WorkstationDropActions actions(hooks_.calibrationSelected, showMessage, hooks_.importImage, hooks_.wakeImageLoader);
  DropFiles(paths, actions);
  refresh();
}

void PageView::repaintObject(const LayoutObject& object, bool progressOnly) {
  const QRect window = ToQRect(object.WindowRect(page_));
  viewport()->update(progressOnly ? ProgressStrip(object, window) : window);
}
