/*
 * Computes the crop dialog's geometry. PlacePreview fits the image into the preview window.
 * CropBox keeps the crop in image pixels and, once placed, in window pixels. Changes from the
 * fields, a band or Reset go through SetCrop, which stores the crop and recomputes the window box
 * from it. A move in progress works the other way: it writes the window box and derives the crop
 * from it with StoreCrop, so per-step rounding never feeds back. The conversions use the
 * placement's scale (image pixels per window pixel) and round by adding 0.5.
 */
#include "app/dialogs/crop_box.h"

#include <algorithm>
#include <cmath>

#include "platform/text_numbers.h"

namespace {

constexpr double kDefaultPixelsPerMm = 10.0;
constexpr int kPreviewMargin = 6;

// Adds 0.5 and truncates: 20.6 gives 21 and 20.4 gives 20.
int Rounded(double value) { return static_cast<int>(value + 0.5); }

}  // namespace

std::optional<PreviewPlacement> PlacePreview(int imageWidth, int imageHeight, int windowWidth, int windowHeight) {
  // The minimum is 13 pixels: 6 pixels of margin on each side plus at least one pixel for the
  // image.
  const int room = 2 * kPreviewMargin + 1;
  if (imageWidth <= 0 || imageHeight <= 0 || windowWidth < room || windowHeight < room) return std::nullopt;
  PreviewPlacement placement;
  placement.windowWidth = windowWidth;
  placement.windowHeight = windowHeight;
  // The larger ratio wins, so the image fits in both directions. Example: a 1000×400 image in a
  // 212×112 window gives max(1000/200, 400/100) = 5, so it is shown 200×80 at (6, 16).
  placement.scale = std::max(static_cast<double>(imageWidth) / (windowWidth - 2 * kPreviewMargin),
                             static_cast<double>(imageHeight) / (windowHeight - 2 * kPreviewMargin));
  // Truncation keeps the shown size within the room left by the margins.
  placement.shownWidth = static_cast<int>(imageWidth / placement.scale);
  placement.shownHeight = static_cast<int>(imageHeight / placement.scale);
  placement.shownX = (windowWidth - placement.shownWidth) / 2;
  placement.shownY = (windowHeight - placement.shownHeight) / 2;
  return placement;
}

CropBox::CropBox(int imageWidth, int imageHeight, double pixelsPerMm, PixelBox objectCrop)
    : imageWidth_(imageWidth),
      imageHeight_(imageHeight),
      pixelsPerMm_(pixelsPerMm > 0 && std::isfinite(pixelsPerMm) ? pixelsPerMm : kDefaultPixelsPerMm) {
  if (objectCrop.width == 0) objectCrop.width = imageWidth;
  if (objectCrop.height == 0) objectCrop.height = imageHeight;
  SetCrop(objectCrop);
}

void CropBox::SetCrop(const PixelBox& box) {
  StoreCrop(box);
  UpdateWindowBox();
}

void CropBox::StoreCrop(const PixelBox& box) {
  crop_ = box;
  // Only width and height are compared: a box of the image's full size counts as inactive whatever
  // its origin.
  active_ = !(box.width == imageWidth_ && box.height == imageHeight_);
}

void CropBox::Reset() { SetCrop({0, 0, imageWidth_, imageHeight_}); }

std::array<std::string, 4> CropBox::FieldTexts() const {
  // For example, 45 pixels at 10 pixels a millimetre gives " 4.50".
  const auto mm = [this](int pixels) { return platform::formatFixed(pixels / pixelsPerMm_, 5, 2); };
  return {mm(crop_.x), mm(crop_.y), mm(crop_.width), mm(crop_.height)};
}

bool CropBox::EditField(CropField field, std::string_view text) {
  if (text.size() > kMaxFieldLength) return false;
  const std::optional<double> millimetres = platform::parseDouble(text);
  if (!millimetres) return false;
  // The limit each field may reach; checked on the unconverted value, so that no typed
  // number overflows the conversion to whole pixels.
  int limit = 0;
  switch (field) {
    case CropField::kOriginX: limit = imageWidth_; break;
    case CropField::kOriginY: limit = imageHeight_; break;
    // Width and height may only reach from the current origin to the image's edge.
    case CropField::kWidth: limit = imageWidth_ - crop_.x; break;
    case CropField::kHeight: limit = imageHeight_ - crop_.y; break;
  }
  // Adding 0.5 rounds to the nearest pixel: 2.04 mm at 10 px/mm gives 20.9, which is kept as 20.
  const double pixels = *millimetres * pixelsPerMm_ + 0.5;
  // The bounds are checked in double so that the cast below cannot overflow; a value between -1
  // and 0 truncates to 0 and is accepted as 0.
  if (!std::isfinite(pixels) || pixels <= -1.0 || pixels >= limit + 1.0) return false;
  const int value = static_cast<int>(pixels);
  if (value < 0 || value > limit) return false;

  PixelBox box = crop_;
  switch (field) {
    case CropField::kOriginX:
      box.x = value;
      // Moving the origin shortens the box so it still ends inside the image; the width is not
      // restored if the origin later moves back.
      box.width = std::min(box.width, imageWidth_ - value);
      break;
    case CropField::kOriginY:
      box.y = value;
      box.height = std::min(box.height, imageHeight_ - value);
      break;
    case CropField::kWidth: box.width = value; break;
    case CropField::kHeight: box.height = value; break;
  }
  SetCrop(box);
  return true;
}

ImageCrop CropBox::Result() const {
  // Below 11 pixels in either direction the whole image is returned as not active, whatever
  // active_ holds.
  if (crop_.width < kMinimumCropPixels || crop_.height < kMinimumCropPixels)
    return {false, 0, 0, imageWidth_, imageHeight_};
  return {active_, crop_.x, crop_.y, crop_.width, crop_.height};
}

void CropBox::Place(const PreviewPlacement& placement) {
  placement_ = placement;
  UpdateWindowBox();
}

void CropBox::UpdateWindowBox() {
  if (!placement_) return;
  // Both the shown box and the move's reference are reset to the crop's rounded window form.
  window_ = reference_ = ToWindow(crop_);
}

WindowBox CropBox::ToWindow(const PixelBox& box) const {
  // Without a placement there is no window, so an empty box is returned.
  if (!placement_) return {};
  const PreviewPlacement& p = *placement_;
  WindowBox window;
  // Example: with scale 5 and shownX 6, a box at x 103 gives Rounded(20.6) + 6 = 27; the width is
  // rounded separately and added to it.
  window.left = Rounded(box.x / p.scale) + p.shownX;
  window.top = Rounded(box.y / p.scale) + p.shownY;
  window.right = window.left + Rounded(box.width / p.scale);
  window.bottom = window.top + Rounded(box.height / p.scale);
  return window;
}

PixelBox CropBox::ToImage(const WindowBox& box) const {
  if (!placement_) return crop_;
  const PreviewPlacement& p = *placement_;
  PixelBox image{Rounded((box.left - p.shownX) * p.scale), Rounded((box.top - p.shownY) * p.scale),
                 Rounded((box.right - box.left) * p.scale), Rounded((box.bottom - box.top) * p.scale)};
  // Origin and size are rounded each on its own, which can carry a box that ends at the
  // image's edge one pixel beyond it.
  image.width = std::min(image.width, imageWidth_ - image.x);
  image.height = std::min(image.height, imageHeight_ - image.y);
  return image;
}

bool CropBox::NearCentre(int x, int y, int reach) const {
  // False without a placement, whatever the point.
  return placement_ && std::abs(x - centreX()) <= reach && std::abs(y - centreY()) <= reach;
}

bool CropBox::FinishBand(WindowBox band) {
  if (!placement_) return false;
  if (band.bottom < band.top) {
    std::swap(band.top, band.bottom);
    std::swap(band.left, band.right);
  }
  const PreviewPlacement& p = *placement_;
  // The band is clipped to the shown image before the size check, so a band that lies mostly
  // outside the image may end up too small to keep.
  band.left = std::max(band.left, p.shownX);
  band.top = std::max(band.top, p.shownY);
  band.right = std::min(band.right, p.shownX + p.shownWidth);
  band.bottom = std::min(band.bottom, p.shownY + p.shownHeight);
  if (band.right - band.left < kMinimumBandPixels || band.bottom - band.top < kMinimumBandPixels) return false;
  // SetCrop rebuilds the window box from the converted crop, so the shown box snaps to whole image
  // pixels.
  SetCrop(ToImage(band));
  return true;
}

void CropBox::BeginMove(int x, int y) {
  if (!placement_) return;
  moving_ = true;
  lastX_ = x;
  lastY_ = y;
  // The reference starts at the shown box and then collects every mouse step, including those the
  // clamp in MoveTo refuses.
  reference_ = window_;
}

void CropBox::MoveTo(int x, int y) {
  // Without a placement BeginMove never sets moving_, so later code may rely on placement_.
  if (!moving_) return;
  const int dx = x - lastX_, dy = y - lastY_;
  lastX_ = x;
  lastY_ = y;
  reference_.left += dx;
  reference_.right += dx;
  reference_.top += dy;
  reference_.bottom += dy;

  // The shown box takes the reference's place, kept inside the shown image.
  const PreviewPlacement& p = *placement_;
  const int width = window_.right - window_.left, height = window_.bottom - window_.top;
  // std::max keeps the clamp range ordered when the box is wider than the shown image. Example:
  // with shownX 6, shownWidth 200 and width 50, left is clamped to [6, 156], so a reference at 170
  // leaves the box at 156.
  const int left = std::clamp(reference_.left, p.shownX, std::max(p.shownX, p.shownX + p.shownWidth - width));
  const int top = std::clamp(reference_.top, p.shownY, std::max(p.shownY, p.shownY + p.shownHeight - height));
  window_ = {left, top, left + width, top + height};
  // The crop follows without snapping the shown box back to it, or the rounding of each
  // step would make the box creep.
  StoreCrop(ToImage(window_));
}

void CropBox::EndMove(int x, int y) {
  if (!moving_) return;
  MoveTo(x, y);
  moving_ = false;
  // After the last step the crop goes through SetCrop, so the shown box and the reference snap to
  // the crop's rounded form once, at the end of the move.
  SetCrop(crop_);
}
