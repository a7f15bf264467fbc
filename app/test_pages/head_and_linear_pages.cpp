/*
 * Writes the head order and linear test pages as spot-colour PageScript lines, with the channel
 * count held between 1 and kPatchInkValues. Each patch gets its own value vector: zeros everywhere
 * except the channels being shown. writeSpot wraps a patch into a ColourItem, which
 * calibration_pages::WriteLine emits.
 */
#include "app/test_pages/head_and_linear_pages.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/pages/page_lines.h"
#include "calibration/folder/patch_record.h"
#include "layout/page_script.h"

namespace test_pages {

namespace {

using page_script::ColourItem;
using page_script::ColourType;
using page_script::TextItem;
using page_script::wholeNumber;

constexpr int kMaxChannels = static_cast<int>(kPatchInkValues);

// A count of 0 or less prints one channel, and one above kPatchInkValues prints kPatchInkValues
// channels.
int heldChannels(int channels) { return std::clamp(channels, 1, kMaxChannels); }

void writeSpot(std::ostream& out, int x, int y, int width, int height, const std::vector<int>& values) {
  ColourItem item{wholeNumber(x), wholeNumber(y), wholeNumber(width), wholeNumber(height),
                  page_script::inkColour(ColourType::kSpot, values), {}};
  calibration_pages::WriteLine(out, item);
}

}  // namespace

void WriteHeadOrderPage(std::ostream& out, int channels) {
  const int n = heldChannels(channels);
  for (int i = 0; i < n; ++i) {
    std::vector<int> values(static_cast<std::size_t>(n), 0);
    // Square i carries channel n - 1 - i and is labelled n - i. The square at x = 0 therefore
    // shows the last channel, numbered n.
    values[static_cast<std::size_t>(n - 1 - i)] = 255;
    writeSpot(out, 15 * i, 0, 14, 14, values);
    TextItem number;
    number.x = wholeNumber(15 * i);
    number.y = wholeNumber(15);
    number.width = wholeNumber(14);
    number.size = wholeNumber(5);
    number.angle = 180;
    number.alignment = page_script::Alignment::kCenter;
    number.text = std::to_string(n - i);
    calibration_pages::WriteLine(out, number);
  }
}

void WriteLinearTestPage(std::ostream& out, int channels, double pageWidth) {
  const int n = heldChannels(channels);
  // A width of 256 or more makes the integer quotient nonzero and selects 256 steps. The level is
  // step × 255 / steps, truncated: with 128 steps, step 127 gives 253, so a ramp never quite
  // reaches 255.
  const int steps = static_cast<int>(pageWidth / 256) != 0 ? 256 : 128;
  const auto level = [steps](int step) { return step * 255 / steps; };

  for (int channel = 0; channel < n; ++channel) {
    for (int step = 0; step < steps; ++step) {
      std::vector<int> values(static_cast<std::size_t>(n), 0);
      values[static_cast<std::size_t>(channel)] = level(step);
      writeSpot(out, 5 * step, 15 * channel, 5, 14, values);
    }
  }
  // The pair rows start 3 mm below the last single-channel row.
  const int pairsTop = 15 * n + 3;
  for (int row = 0; row + 1 < n; ++row) {
    for (int step = 0; step < steps; ++step) {
      std::vector<int> values(static_cast<std::size_t>(n), 0);
      values[static_cast<std::size_t>(row + 1)] = level(step);
      // In the last row, row + 2 equals n and falls outside the vector, so only channel n - 1
      // ramps.
      if (row + 2 < n) values[static_cast<std::size_t>(row + 2)] = level(step);
      writeSpot(out, 5 * step, 15 * row + pairsTop, 5, 14, values);
    }
  }
}

}  // namespace test_pages
