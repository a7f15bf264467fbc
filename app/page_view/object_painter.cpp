/*
 * Paints one page object inside its window rectangle, choosing the drawing by the object's kind.
 * Texts and missing images go through kept pictures when the painter maps pixels one to one and
 * the window is small enough, so repeated paints copy an image instead of laying the text out
 * again. Images read their preview under the object's lock, then tile it through the tile cache.
 * The selection frame is drawn last, on top of every kind and outside any picture.
 */
#include "app/page_view/object_painter.h"

#include "app/page_view/object_picture_cache.h"
#include "app/page_view/preview_tile_cache.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <memory>
#include <mutex>

#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "layout/object_drawing.h"

namespace {

const QColor kWindowBackground(200, 200, 200);
const QColor kMissingRed(255, 0, 0);
const QColor kLoadingGreen(0, 190, 0);
constexpr int kLabelPixels = 10;    // file names on placeholders
constexpr int kProfileMarkSize = 48;
constexpr int kProfileMarkOffset = 5;

// Red is the low byte, green the next and blue the third, so 0x00FF0000 gives blue.
QColor FromBgr(std::uint32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

// The rectangle's right and bottom are exclusive, while QRect's corners are inclusive. Left 0 and
// right 10 give a QRect 10 pixels wide.
QRect ToQRect(const PixelRect& rect) { return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)); }

// Built once, on the first call, and shared by every later call.
const QFont& LabelFont() {
  static const QFont font = [] {
    QFont small;
    small.setPixelSize(kLabelPixels);
    return small;
  }();
  return font;
}

void FillAll(QPainter& painter, const std::vector<ColouredRect>& fills) {
  for (const ColouredRect& fill : fills) painter.fillRect(ToQRect(fill.rect), FromBgr(fill.colour));
}

// The mark of an image with an embedded profile: bright while the profile is used, struck
// through and grey while it is not.
const QImage& ProfileMark(bool used) {
  auto make = [](bool on) {
    QImage mark(kProfileMarkSize, kProfileMarkSize, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(30, 30, 30, 220), 2));
    painter.setBrush(on ? QColor(60, 150, 230, 210) : QColor(170, 170, 170, 180));
    painter.drawRoundedRect(QRectF(2, 10, 44, 28), 6, 6);
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(on ? Qt::white : QColor(90, 90, 90));
    painter.drawText(QRect(2, 10, 44, 28), Qt::AlignCenter, QStringLiteral("ICC"));
    if (!on) {
      painter.setPen(QPen(QColor(200, 0, 0, 230), 3));
      painter.drawLine(6, 42, 42, 6);
    }
    return mark;
  };
  // Both marks are drawn once, on the first call, and then returned by reference.
  static const QImage usedMark = make(true), unusedMark = make(false);
  return used ? usedMark : unusedMark;
}

// Four strips inside the window in a two-colour pattern: red for the selected object,
// blue for the other members of the selection.
void PaintSelectionFrame(QPainter& painter, const LayoutObject& object, const LayoutView& page, QSize size) {
  // An unselected object gets no frame. The primary selection is told apart from the other members
  // by comparing addresses with the page's selected object.
  if (!object.selected) return;
  const QColor colour = &object == page.SelectedObject() ? QColor(220, 0, 0) : QColor(0, 60, 200);
  painter.save();
  // With an opaque background mode, the gaps in the Dense4Pattern brush are filled white, which
  // gives the two-colour pattern.
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(Qt::white);
  for (const PixelRect& strip : SelectionFrameStrips(size.width(), size.height())) {
    painter.fillRect(ToQRect(strip), QBrush(colour, Qt::Dense4Pattern));
  }
  painter.restore();
}

void PaintPreviewTiles(QPainter& painter, const LayoutObject& object, const std::shared_ptr<const PreviewBitmap>& preview,
                       const ObjectPaintContext& context, QSize size) {
  const ImageTiles layout = PreviewTiles(object, context.page->MmPerPixel(), context.fadeRepeats);
  // A tile of zero or negative size means there is nothing to copy, so the window keeps the grey
  // background only.
  if (layout.tileWidth <= 0 || layout.tileHeight <= 0) return;
  // The preview is stretched once to the tile's size, then copied into every tile.
  const QPixmap& tile = context.tiles.tile(preview, QSize(layout.tileWidth, layout.tileHeight));
  // Faded repeats are drawn with lowered opacity, so the white fill makes them blend toward white
  // rather than toward the grey window background.
  if (context.fadeRepeats) painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  painter.save();
  painter.setClipRect(ToQRect(layout.area), Qt::IntersectClip);
  for (const PreviewTile& place : layout.tiles) {
    // A tile's alpha runs from 0 to 255. An alpha of 128 paints at about half opacity.
    painter.setOpacity(place.alpha / 255.0);
    painter.drawPixmap(place.x, place.y, tile);
  }
  painter.restore();
}

void PaintImage(QPainter& painter, LayoutObject& object, const ObjectPaintContext& context, QSize size) {
  std::shared_ptr<const PreviewBitmap> preview;
  {
    // The loader installs previews under the object's lock.
    std::lock_guard lock(object.mutex);
    // Holding the shared pointer keeps this preview alive for the whole paint, even if the loader
    // installs a new one meanwhile.
    preview = object.preview;
  }
  // An object that is not loaded, or whose preview is missing or empty, gets the placeholder
  // instead: an outline, its path and a green loading bar.
  if (object.loaded && preview && preview->width > 0 && preview->height > 0) {
    PaintPreviewTiles(painter, object, preview, context, size);
    FillAll(painter, ColourBandFills(object, context.page->EngravingMode));
  } else {
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // Drawing to size minus one keeps the one-pixel outline inside the clipped window.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    painter.setFont(LabelFont());
    painter.drawText(QRect(3, 4, size.width() - 4, size.height() - 5), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(object.imagePath));
    painter.fillRect(ToQRect(LoadingBar(size.width(), object.LoadProgress())), kLoadingGreen);
  }
  // The mark appears only when the image carries profile data. Its look follows whether that
  // profile is in use.
  if (!object.profileData.empty()) {
    painter.drawImage(kProfileMarkOffset, kProfileMarkOffset, ProfileMark(object.useEmbeddedProfile != 0));
  }
}

void PaintMissingImage(QPainter& painter, const LayoutObject& object, QSize size) {
  painter.fillRect(QRect(QPoint(0, 0), size), kWindowBackground);
  painter.setPen(kMissingRed);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
  // The hatch fills inside the one-pixel border, leaving the red outline visible.
  painter.fillRect(QRect(1, 1, size.width() - 2, size.height() - 2), QBrush(kMissingRed, Qt::DiagCrossPattern));
  painter.setFont(LabelFont());
  // The opaque white background makes a box behind the path, so it stays readable over the hatch.
  // The mode is reset afterwards for the drawing that follows.
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(Qt::white);
  painter.setPen(Qt::black);
  const QString path = QString::fromStdString(object.imagePath);
  painter.drawText(QRect(QPoint(1, 1), painter.fontMetrics().size(0, path)), Qt::AlignLeft | Qt::AlignTop, path);
  painter.setBackgroundMode(Qt::TransparentMode);
}

void PaintText(QPainter& painter, const LayoutObject& object, const LayoutView& page, QSize size) {
  // The whole window is filled first, so a text object without text data shows as a blank white
  // box.
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  if (!object.textData) return;
  const TextObjectData& text = *object.textData;
  QFont font(QString::fromStdString(text.font));
  font.setPixelSize(TextPixelHeight(object, page.MmPerPixel()));
  painter.save();
  painter.setFont(font);
  painter.setPen(FromBgr(static_cast<std::uint32_t>(text.colour)));
  // The angle turns the text counter-clockwise about its top left.
  painter.rotate(-text.angle);
  // Placing the baseline at the font's ascent puts the top of the glyphs at the rotated origin.
  painter.drawText(QPoint(0, painter.fontMetrics().ascent()), QString::fromStdString(text.text));
  painter.restore();
}

// Paints the object's window from its kept picture, painting the picture first where it
// is missing or shows an older look. The picture is painted by the same code, so it holds
// the very pixels a direct paint would give; where the window is too large to keep, or
// the painter does not lay pixels one to one, the window is painted directly.
template <typename Paint>
void PaintThroughPicture(QPainter& painter, const LayoutObject& object, const PictureLook& look,
                         const ObjectPaintContext& context, const Paint& paint) {
  const QSize size = look.size;
  // The product is taken in 64 bits so large windows cannot overflow int. A 600 by 500 window has
  // 300000 pixels, more than 512*512 = 262144, so it is painted directly.
  if (!context.oneToOne ||
      static_cast<long long>(size.width()) * size.height() > ObjectPictureCache::kMaxPicturePixels) {
    paint(painter);
    return;
  }
  const QImage* picture = context.pictures.find(object, look);
  if (picture == nullptr) {
    // A format without alpha works here because both picture painters fill the whole window before
    // drawing anything else.
    QImage fresh(size, QImage::Format_RGB32);
    QPainter onPicture(&fresh);
    paint(onPicture);
    onPicture.end();
    // The pointer is taken from keep(), which may drop older pictures, so the new picture's
    // address is the one used.
    picture = &context.pictures.keep(object, look, std::move(fresh));
  }
  painter.drawImage(0, 0, *picture);
}

PictureLook MissingImageLook(const LayoutObject& object, QSize size) {
  PictureLook look;
  look.kind = object.kind;
  look.size = size;
  // The path is the missing image's text, so renaming the file makes a new picture.
  look.text = object.imagePath;
  return look;
}

PictureLook TextLook(const LayoutObject& object, const LayoutView& page, QSize size) {
  PictureLook look;
  look.kind = object.kind;
  look.size = size;
  if (const TextObjectData* text = object.textData.get()) {
    look.text = text->text;
    look.font = text->font;
    // The pixel height is part of the look, so a zoom change does not match the old picture and
    // the text is painted again.
    look.textPixels = TextPixelHeight(object, page.MmPerPixel());
    look.colour = text->colour;
    look.angle = text->angle;
  }
  return look;
}

}  // namespace

// Drawing is done in window coordinates: the painter is shifted to the window's top left and
// clipped to its size, and restore() undoes both for the caller.
void PaintLayoutObject(QPainter& painter, LayoutObject& object, const QRect& window, const ObjectPaintContext& context) {
  const LayoutView& page = *context.page;
  const QSize size = window.size();
  painter.save();
  painter.translate(window.topLeft());
  painter.setClipRect(QRect(QPoint(0, 0), size), Qt::IntersectClip);
  const QRect all(QPoint(0, 0), size);
  switch (object.kind) {
    case ObjectKind::kAtlasPage:
    case ObjectKind::kSquarePage:
    case ObjectKind::kSaturationPage:
      painter.fillRect(all, kWindowBackground);
      FillAll(painter, AtlasChips(object, size.width(), size.height()));
      break;
    case ObjectKind::kChartPage:
      painter.fillRect(all, kWindowBackground);
      FillAll(painter, ChartCells(object, size.width(), size.height(), page.MmPerPixel()));
      break;
    case ObjectKind::kMissingImage:
      PaintThroughPicture(painter, object, MissingImageLook(object, size), context,
                          [&](QPainter& on) { PaintMissingImage(on, object, size); });
      break;
    case ObjectKind::kImage:
      painter.fillRect(all, kWindowBackground);
      PaintImage(painter, object, context, size);
      break;
    case ObjectKind::kText:
      PaintThroughPicture(painter, object, TextLook(object, page, size), context,
                          [&](QPainter& on) { PaintText(on, object, page, size); });
      break;
    case ObjectKind::kNone:
      painter.fillRect(all, kWindowBackground);
      break;
  }
  // The frame is not part of any kept picture, so selecting or deselecting an object never forces
  // its picture to be painted again.
  PaintSelectionFrame(painter, object, page, size);
  painter.restore();
}
