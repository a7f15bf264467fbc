/*
 * Builds a patch of one colour for a layout, with a warning triangle drawn on it when asked. The
 * Set methods turn inks, RGB or Lab into the pixel value through the context's calibration:
 * preview RGB when preview_ is set, ink bytes otherwise. SetLab alone can turn the triangle on.
 * GetLine then fills one line at a time in the caller's scratch buffer and paints the triangle's
 * cells, each scaled by WarningMarkStyle, near the bottom left.
 */
#include "printsrv/composer/colour_patch.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "printsrv/composer/composer_calibration.h"

namespace {

// The warning triangle with its exclamation mark, '#' for a set cell.
constexpr std::string_view kSymbol[WarningMarkStyle::kRows] = {
    "...........................##...........................",
    "...........................##...........................",
    "..........................####..........................",
    ".........................######.........................",
    ".........................######.........................",
    "........................########........................",
    "........................########........................",
    ".......................##########.......................",
    "......................############......................",
    "......................############......................",
    ".....................##############.....................",
    "....................################....................",
    "....................#####......#####....................",
    "...................######......######...................",
    "..................#######......#######..................",
    "..................#######......#######..................",
    ".................########......########.................",
    ".................########......########.................",
    "................#########......#########................",
    "...............##########......##########...............",
    "...............##########......##########...............",
    "..............###########......###########..............",
    ".............############......############.............",
    ".............############......############.............",
    "............#############......#############............",
    "...........##############......##############...........",
    "...........###############....###############...........",
    "..........################....################..........",
    "..........################....################..........",
    ".........#################....#################.........",
    "........##################....##################........",
    "........########################################........",
    ".......##########################################.......",
    "......############################################......",
    "......###################......###################......",
    ".....####################......####################.....",
    "....#####################......#####################....",
    "....#####################......#####################....",
    "...######################......######################...",
    "...######################......######################...",
    "..####################################################..",
    ".######################################################.",
    ".######################################################.",
    "########################################################",
};

static_assert(sizeof(kSymbol) / sizeof(kSymbol[0]) == WarningMarkStyle::kRows);

}  // namespace

// At a resolution of 600 the margin comes from 23.6 and each cell from 2 plus 1.5, both passed
// through truncateDots, so the symbol grows with the resolution and every cell has at least two
// dots.
WarningMarkStyle WarningMarkStyle::At(double xResolution, double yResolution, const PixelValue& white,
                                      const PixelValue& black) {
  WarningMarkStyle style;
  style.marginX = composer::truncateDots(xResolution / 25.4);
  style.marginY = composer::truncateDots(yResolution / 25.4);
  style.cellWidth = 2 + composer::truncateDots(xResolution / 400);
  style.cellHeight = 2 + composer::truncateDots(yResolution / 400);
  style.white = white;
  style.black = black;
  return style;
}

// A cell outside the grid is never set, so a caller may ask about any row and column.
bool WarningMarkStyle::IsSymbolCell(int row, int column) {
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return false;
  return kSymbol[row][static_cast<std::size_t>(column)] == '#';
}

D_LayoutObj_COLOR::D_LayoutObj_COLOR(const ObjectContext& context, const WarningMarkStyle& mark, int left, int top,
                                     int width, int height)
    : D_LayoutObj(left, top, width, height),
      calibration_(context.calibration),
      bytesPerPixel_(context.bytesPerPixel),
      preview_(context.preview),
      mark_(mark) {
  // Every byte of the pixel value is the context's background until a Set method runs.
  colour_.fill(context.background());
}

// Values past the calibration's channel count are ignored and missing ones stay 0: three values
// for four channels leave the fourth ink at 0. The preview writes only the first three bytes of
// colour_.
void D_LayoutObj_COLOR::SetInks(std::span<const std::uint8_t> values) {
  const auto channels = static_cast<std::size_t>(calibration_->ChannelCount());
  PixelValue inks{};
  std::copy_n(values.begin(), std::min(values.size(), channels), inks.begin());
  if (preview_) {
    std::array<std::uint8_t, 3> rgb{};
    calibration_->InksToPreviewRgb(std::span<const std::uint8_t>(inks.data(), channels), rgb);
    std::copy(rgb.begin(), rgb.end(), colour_.begin());
  } else {
    colour_ = inks;
  }
}

// The colour is cleared first, so the bytes that the conversion does not write (it gets
// bytesPerPixel_ bytes) are 0; setting an RGB colour always removes the mark.
void D_LayoutObj_COLOR::SetRgb(int red, int green, int blue) {
  marked_ = false;
  if (preview_) {
    std::array<std::uint8_t, 3> rgb{};
    calibration_->RgbToPreviewRgb(red, green, blue, rgb);
    std::copy(rgb.begin(), rgb.end(), colour_.begin());
  } else {
    colour_.fill(0);
    calibration_->RgbToInks(red, green, blue, std::span<std::uint8_t>(colour_.data(), bytesPerPixel_));
  }
}

void D_LayoutObj_COLOR::SetRgbProfile(int red, int green, int blue) {
  marked_ = false;
  if (preview_) {
    std::array<std::uint8_t, 3> rgb{};
    calibration_->RgbToPreviewRgb(red, green, blue, rgb);
    std::copy(rgb.begin(), rgb.end(), colour_.begin());
  } else {
    colour_.fill(0);
    calibration_->RgbToInksProfile(red, green, blue, std::span<std::uint8_t>(colour_.data(), bytesPerPixel_));
  }
}

void D_LayoutObj_COLOR::SetLab(float L, float a, float b, int markSwitch) {
  // Lab lightness above 50 gives a black symbol on the light patch; otherwise the symbol is white.
  blackSymbol_ = L > 50;
  int outside = 0;
  if (preview_) {
    std::array<std::uint8_t, 3> rgb{};
    outside = calibration_->LabToPreviewRgb(L, a, b, rgb);
    std::copy(rgb.begin(), rgb.end(), colour_.begin());
  } else {
    colour_.fill(0);
    outside = calibration_->LabToInks(L, a, b, std::span<std::uint8_t>(colour_.data(), bytesPerPixel_));
  }
  // The mark is shown only when the conversion returns nonzero and markSwitch is 0.
  marked_ = outside != 0 && markSwitch == 0;
}

// scratch holds the pixels firstColumn to lastColumn inclusive, and every path returns its start.
const std::uint8_t* D_LayoutObj_COLOR::GetLine(int row, int firstColumn, int lastColumn,
                                               std::span<std::uint8_t> scratch) {
  const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel_);
  composer::fillPixels(scratch, std::span<const std::uint8_t>(colour_.data(), pixelBytes));
  if (!marked_) return scratch.data();

  // t runs from 0 at the symbol's top to kRows * cellHeight - 1 at its bottom, which lies
  // marginY lines above the patch's last line.
  const int symbolHeight = WarningMarkStyle::kRows * mark_.cellHeight;
  // t is 0 on row h - marginY - kRows * cellHeight; each row above or below the symbol keeps the
  // plain colour.
  const int t = mark_.marginY - h + symbolHeight + row;
  if (t < 0 || t >= symbolHeight) return scratch.data();
  // Each symbol row covers cellHeight lines: with cellHeight 3, t = 7 falls in symbol row 2.
  const int symbolRow = t / mark_.cellHeight;
  // The ink comes from the mark style, chosen by the lightness that SetLab last saw.
  const PixelValue& ink = blackSymbol_ ? mark_.black : mark_.white;
  for (int column = 0; column < WarningMarkStyle::kColumns; ++column) {
    if (!WarningMarkStyle::IsSymbolCell(symbolRow, column)) continue;
    // Cells are clipped to the requested span: with marginX 23 and cellWidth 3, column 5 covers
    // pixels 38 to 40. When firstColumn is 39, the loop writes only 39 and 40, at offsets 0 and 1.
    // A cell wholly outside the span gives begin >= end and writes nothing.
    const int begin = std::max(mark_.marginX + column * mark_.cellWidth, firstColumn);
    const int end = std::min(mark_.marginX + (column + 1) * mark_.cellWidth, lastColumn + 1);
    for (int pixel = begin; pixel < end; ++pixel) {
      std::memcpy(scratch.data() + static_cast<std::size_t>(pixel - firstColumn) * pixelBytes, ink.data(), pixelBytes);
    }
  }
  return scratch.data();
}
