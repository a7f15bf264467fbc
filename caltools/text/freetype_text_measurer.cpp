#include "caltools/text/freetype_text_measurer.h"

#include <algorithm>
#include <cmath>

#include "printsrv/composer/text_font.h"

namespace {

// Texts are measured at a fine pixel grid (up to a hundredth of a millimetre) so that the
// hinting of small sizes does not change the rounded width; tall texts use a coarser grid
// to stay within the font engine's largest size.
constexpr int kLargestCell = 16000;  // pixels
constexpr int kFinestGrid = 100;     // pixels per millimetre

}  // namespace

platform::Result<std::unique_ptr<FreeTypeTextMeasurer>> FreeTypeTextMeasurer::Open() {
  platform::Result<std::unique_ptr<composer::TextFont>> font = composer::TextFont::Open();
  if (!font) return platform::Error{font.error()};
  return std::unique_ptr<FreeTypeTextMeasurer>(new FreeTypeTextMeasurer(std::move(*font)));
}

FreeTypeTextMeasurer::FreeTypeTextMeasurer(std::unique_ptr<composer::TextFont> font) : font_(std::move(font)) {}

FreeTypeTextMeasurer::~FreeTypeTextMeasurer() = default;

text_measure::Extent FreeTypeTextMeasurer::MeasureText(std::string_view text, int height) {
  if (height <= 0 || text.empty()) return {0, std::max(height, 0)};
  const int grid = std::clamp(kLargestCell / height, 1, kFinestGrid);
  platform::Result<int> advance = font_->Measure(text, height * grid, 1.0);
  if (!advance) return {0, height};
  return {static_cast<int>(std::lround(static_cast<double>(*advance) / grid)), height};
}
