#pragma once
// The objects a composed page is made of (images, colour patches, texts) as the raster
// composer sees them: a rectangle of the object area that yields one line of pixels per
// row, and optionally a mask for it.
//
// Object lines are asked for on the composer's worker thread, once per page row the object
// covers, so GetLine must not allocate: an object either writes the pixels into the
// scratch span it is given or points at pixels it keeps itself.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

class ComposerCalibration;

// Receives what loading reports: a text ("Loading %s", "%s not found", ...) and a percentage.
using ComposerProgress = std::function<void(std::string_view text, int percent)>;

// What every object of one composer shares.
struct ObjectContext {
  ComposerCalibration* calibration = nullptr;
  // Bytes of a composed pixel: the calibration's channel count, or 3 (R, G, B) for a preview.
  int bytesPerPixel = 0;
  bool preview = false;
  ComposerProgress progress;

  // The byte a composed line starts with before anything is drawn: no ink, or white.
  std::uint8_t background() const { return preview ? 255 : 0; }
};

class D_LayoutObj {
 public:
  D_LayoutObj(int left, int top, int width, int height) : x(left), y(top), w(width), h(height) {}
  virtual ~D_LayoutObj() = default;
  D_LayoutObj(const D_LayoutObj&) = delete;
  D_LayoutObj& operator=(const D_LayoutObj&) = delete;

  // The pixels of object row `row` (0 <= row < h), columns `firstColumn` to `lastColumn`
  // (0 <= first <= last < w), bytes-per-pixel bytes a pixel: either written into `scratch`,
  // which holds exactly those pixels, and scratch.data() returned, or a pointer to the
  // object's own copy of them, valid until the next call.
  virtual const std::uint8_t* GetLine(int row, int firstColumn, int lastColumn, std::span<std::uint8_t> scratch) = 0;

  // One byte a column for the columns of the last GetLine (255 opaque, 0 transparent), or
  // null when the object covers its whole rectangle.
  virtual const std::uint8_t* GetMask() { return nullptr; }

  // Why the last GetLine could not give the object's true pixels (a picture row that
  // cannot be read), naming the file; empty when it could. Such a line must not print as
  // if it were whole.
  virtual std::string_view LineFailure() const { return {}; }

  // The size of one repeat in pixels and lines (the whole object unless it repeats).
  virtual std::pair<int, int> RepeatSize() const { return {w, h}; }

  // Leaves the object's source file as it is when the object goes (a job that stays
  // queued needs its images again).
  virtual void KeepSourceFile() {}

  // Position in the object area (pixels, lines) and size.
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

namespace composer {

// Fills `pixels` with copies of the first pixel of `pattern` (bytesPerPixel bytes).
void fillPixels(std::span<std::uint8_t> pixels, std::span<const std::uint8_t> pattern);

// A length in pixels or lines, truncated toward zero; a value that misses a whole number
// only by the rounding of the arithmetic (3 mm at 25.4 dpi) counts as that number.
inline int truncateDots(double dots) {
  constexpr double kSlack = 1e-7;
  return static_cast<int>(dots >= 0 ? std::trunc(dots + kSlack) : -std::trunc(-dots + kSlack));
}

}  // namespace composer
