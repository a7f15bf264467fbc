/*
 * Writes the grid test page as PageScript lines: vertical lines across the full height, then
 * horizontal lines across the full width, each labelled with its position in millimetres.
 * Positions are computed from the line index, not accumulated, so rounding does not drift.
 * NormalisedGridSpacing is the rule the dialog applies to the spacings before they reach this
 * page.
 */
#include "caltools/grid/grid_page.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calibration/pages/page_lines.h"

namespace {

using page_script::fixedNumber;
using page_script::wholeNumber;

constexpr int kBoldEvery = 50;    // millimetres
constexpr int kLabelEvery = 150;  // millimetres
constexpr double kBoldLine = 0.5, kThinLine = 0.2;

// Spacings under 10 mm get the smaller label height, so that labels fit between the denser lines.
int labelHeight(double spacing) { return spacing < 10 ? 2 : 3; }

void label(std::ostream& out, int x, int y, int height, int value) {
  calibration_pages::WriteText(out, wholeNumber(x), wholeNumber(y), wholeNumber(0), wholeNumber(height),
                               page_script::Alignment::kLeft, std::to_string(value));
}

}  // namespace

// Rounds to the nearest multiple of 5, halves up, with a minimum of 5: 7.4 gives 5, 7.5 gives 10,
// and 2 or any negative value gives 5.
double NormalisedGridSpacing(double spacing) { return std::max(5.0, std::trunc((spacing + 2.5) / 5) * 5); }

void WriteGridPage(std::ostream& out, const GridPageSize& size, int inkCount) {
  // Only the first ink is at 255 and the others are 0, so every line prints in the calibration's
  // first ink.
  std::vector<std::uint8_t> inks(static_cast<std::size_t>(std::max(inkCount, 1)), 0);
  inks[0] = 255;
  const int stepX = static_cast<int>(std::trunc(size.spacingX));
  const int stepY = static_cast<int>(std::trunc(size.spacingY));
  // A spacing under 1 mm leaves the page empty; the loops below would not advance.
  if (stepX <= 0 || stepY <= 0) return;

  // Vertical lines, each with its x at every label row.
  for (int k = 0;; ++k) {
    const int x = static_cast<int>(std::trunc(k * size.spacingX));
    // A line exactly on the width is still drawn.
    if (x > size.width) break;
    // Only vertical lines at multiples of 50 mm are bold; the horizontal lines below are always
    // thin.
    calibration_pages::WriteChannels(out, wholeNumber(x), wholeNumber(0),
                                     fixedNumber(x % kBoldEvery == 0 ? kBoldLine : kThinLine),
                                     wholeNumber(size.height), inks);
    for (int y = 0; y < size.height; y += stepY) {
      // Labels appear only on rows that are grid rows and multiples of 150: a spacing of 10 labels
      // y = 0, 150 and 300, but a spacing of 20 skips 150 and labels 0 and 300.
      if (y % kLabelEvery == 0) label(out, x, y, labelHeight(size.spacingX), x);
    }
  }
  // Horizontal lines, each with its y at every label column.
  for (int k = 0;; ++k) {
    const int y = static_cast<int>(std::trunc(k * size.spacingY));
    if (y > size.height) break;
    calibration_pages::WriteChannels(out, wholeNumber(0), wholeNumber(y), wholeNumber(size.width),
                                     fixedNumber(kThinLine), inks);
    for (int x = 0; x < size.width; x += stepX) {
      if (x % kLabelEvery == 0) label(out, x, y, labelHeight(size.spacingY), y);
    }
  }
}
