// The mixing chart of version 700: for every pair of neighbouring hue channels a cube of
// black and the two inks at the grid's levels, laid out on the calibration page (whose
// shape SetGridSize gave) with a header row of column numbers above every ten patch rows.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/object/klt_v600.h"
#include "calibration/pages/page_labels.h"
#include "calibration/store/calibration_store.h"

namespace {

// A header row of column numbers before every ten patch rows.
constexpr int kRowsPerHeader = 11;

}  // namespace

int KLT_CLASS_V700::BuildMixTable() {
  const int g = parms.gridSize;
  const int n = std::clamp(channelCount, 0, kMaxCalibrationChannels);
  const int columns = calibrationPage.header.columns;
  const int rows = calibrationPage.header.rows;
  // Levels run k x 255 / (g - 1): a grid needs two levels a side.
  if (g < 2) {
    SetCalibrationError("The mixing chart needs a grid of at least 2 levels a side (grid " + std::to_string(g) + ").");
    return 0;
  }
  if (columns < 2 || rows < 1 ||
      static_cast<std::int64_t>(columns) * rows > static_cast<std::int64_t>(kMaxCalibrationPageRecords)) {
    SetCalibrationError("The calibration page of " + std::to_string(columns) + " columns and " + std::to_string(rows) +
                        " rows cannot hold the mixing chart.");
    return 0;
  }

  // Black, then each hue channel with the next (the last with the first).
  std::vector<std::array<std::uint8_t, kChannelSlots>> patches;
  patches.reserve(static_cast<std::size_t>(g) * g * g * static_cast<std::size_t>(std::max(n - 1, 0)));
  auto level = [g](int index) { return static_cast<std::uint8_t>(index * 255 / (g - 1)); };
  for (int i = 0; i + 2 <= n; ++i) {
    const int first = i + 1;
    const int second = n == i + 2 ? 1 : i + 2;
    for (int k = 0; k < g; ++k)
      for (int l = 0; l < g; ++l)
        for (int m = 0; m < g; ++m) {
          std::array<std::uint8_t, kChannelSlots> inks{};
          inks[0] = level(k);
          inks[static_cast<std::size_t>(first)] = level(l);
          inks[static_cast<std::size_t>(second)] = level(m);
          patches.push_back(inks);
        }
  }

  CalibrationPage page;
  page.header = calibrationPage.header;
  page.records.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  std::size_t next = 0;
  int label = 0;
  for (int y = 0; y < rows; ++y) {
    if (y % kRowsPerHeader == 0) {
      calibration_pages::LabelHeaderRow(page, y);
      continue;
    }
    page.record(y, 0)->makeLabel(calibration_pages::PatchRowLabel(label++));
    for (int x = 1; x < columns && next < patches.size(); ++x, ++next)
      page.record(y, x)->makePatch(std::span(patches[next]).first(static_cast<std::size_t>(n)));
  }
  calibrationPage = std::move(page);
  return 1;
}
