#pragma once
// The arithmetic of the image crop dialog, without a window: the crop box in image pixels,
// its millimetre fields, the reduced image's place in the preview window, and what the
// mouse does there (a rubber band, moving the box by its centre). The dialog's widgets
// only show these values and pass the operator's input in.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "layout/object_editing.h"

// A box in image pixels.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelBox&) const = default;
};

// A box in preview-window pixels; right and bottom are exclusive.
struct WindowBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const WindowBox&) const = default;
};

// Where the reduced image stands in the preview window: image pixels per window pixel,
// and the shown image's origin and size in window pixels.
struct PreviewPlacement {
  int windowWidth = 0, windowHeight = 0;
  double scale = 1.0;
  int shownX = 0, shownY = 0;
  int shownWidth = 0, shownHeight = 0;
};

// The reduced image keeps 6 window pixels free on every side. A window narrower or lower
// than 13 pixels, or an image without pixels, has no placement (and no preview).
std::optional<PreviewPlacement> PlacePreview(int imageWidth, int imageHeight, int windowWidth, int windowHeight);

// The four millimetre fields, in their order on the form.
enum class CropField { kOriginX, kOriginY, kWidth, kHeight };

class CropBox {
 public:
  // The smallest box in image pixels that OK keeps, and the smallest rubber band in
  // window pixels.
  static constexpr int kMinimumCropPixels = 11;
  static constexpr int kMinimumBandPixels = 11;
  // Pressing within this many window pixels of the box's centre (in x and in y) moves the
  // box; the move cursor shows one pixel further out.
  static constexpr int kHandleReach = 9;
  static constexpr int kMoveCursorReach = 10;
  // Longest text a millimetre field may hold.
  static constexpr std::size_t kMaxFieldLength = 15;

  // An image of this size; a resolution of 0 (none in the file) counts as 10 pixels a
  // millimetre. The box (x, y, width, height) is the object's crop; a width or height of 0
  // means the image's.
  CropBox(int imageWidth, int imageHeight, double pixelsPerMm, PixelBox objectCrop);

  int imageWidth() const { return imageWidth_; }
  int imageHeight() const { return imageHeight_; }
  double pixelsPerMm() const { return pixelsPerMm_; }
  const PixelBox& crop() const { return crop_; }
  // The box differs from the whole image.
  bool active() const { return active_; }

  // The four fields as the dialog shows them: millimetres with two decimals, "%5.2f".
  std::array<std::string, 4> FieldTexts() const;
  // A field left by the operator: a number of millimetres of at most 15 characters, within
  // the image, becomes the field's new value (an origin that pushes the box past the image
  // shortens it); anything else keeps the old value. False when the value was refused.
  bool EditField(CropField field, std::string_view text);
  // The whole image.
  void Reset();
  // The box in image pixels, as the fields, the band or a move set it.
  void SetCrop(const PixelBox& box);
  // OK: a box narrower or lower than 11 image pixels gives the whole image without crop.
  ImageCrop Result() const;

  // ---- The preview window ---------------------------------------------------------------
  // Once the preview is placed the box is also kept in window pixels.
  void Place(const PreviewPlacement& placement);
  const std::optional<PreviewPlacement>& placement() const { return placement_; }
  const WindowBox& windowBox() const { return window_; }
  int centreX() const { return (window_.left + window_.right) / 2; }
  int centreY() const { return (window_.top + window_.bottom) / 2; }
  bool NearCentre(int x, int y, int reach) const;

  // A rubber band from (left, top) to (right, bottom) as the mouse drew it. A band whose
  // bottom lies above its top has its corners exchanged; it is then kept inside the shown
  // image and dropped unless it is at least 11 window pixels wide and high. True when it
  // became the box.
  bool FinishBand(WindowBox band);

  // Moving the box by its centre handle: the box follows the mouse but stays inside the
  // shown image; the point the mouse drags runs on past the edge, so the box comes back
  // only once the mouse has returned to where the box stopped.
  void BeginMove(int x, int y);
  void MoveTo(int x, int y);
  void EndMove(int x, int y);
  bool moving() const { return moving_; }

  // The conversions between the two boxes, with the current placement.
  WindowBox ToWindow(const PixelBox& box) const;
  PixelBox ToImage(const WindowBox& box) const;

 private:
  void StoreCrop(const PixelBox& box);
  void UpdateWindowBox();

  int imageWidth_;
  int imageHeight_;
  double pixelsPerMm_;
  PixelBox crop_;
  bool active_ = false;

  std::optional<PreviewPlacement> placement_;
  WindowBox window_;
  // The box as the mouse carries it while moving, before it is kept inside the image.
  WindowBox reference_;
  int lastX_ = 0, lastY_ = 0;
  bool moving_ = false;
};
