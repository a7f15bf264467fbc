/*
 * Derives tables from byte screening matrices and from measured density steps. InvertMatrix and
 * CountMatrixBelow each make one pass over the cells. BuildStepTable first checks its readings. It
 * then turns them into breakpoints on the 0..255 scale and adds up a per-interval slope, so each
 * interval between breakpoints gains 16 output units.
 */
#include "foundation/halftone/screen_tables.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using platform::Error;

constexpr std::size_t kStepReadings = 17;
constexpr int kUnitsPerStep = 16;

}  // namespace

std::vector<std::uint8_t> InvertMatrix(ByteMatrixCells matrix) {
  std::vector<std::uint8_t> inverted(matrix.size());
  std::transform(matrix.begin(), matrix.end(), inverted.begin(),
                 [](std::uint8_t cell) { return static_cast<std::uint8_t>(255 - cell); });
  return inverted;
}

std::array<std::int32_t, 256> CountMatrixBelow(ByteMatrixCells matrix) {
  std::array<std::int32_t, 256> cellsOf{};
  for (std::uint8_t cell : matrix) ++cellsOf[cell];
  std::array<std::int32_t, 256> below{};
  // A prefix sum of the value histogram: below[0] is 0 and below[i] adds the cells equal to i - 1.
  // A matrix whose cells are all 7 gives 0 up to below[7] and the full cell count from below[8]
  // on.
  for (std::size_t i = 1; i < below.size(); ++i) below[i] = below[i - 1] + cellsOf[i - 1];
  return below;
}

platform::Result<std::array<std::uint8_t, 256>> BuildStepTable(std::span<const double> readings, int count) {
  std::array<std::uint8_t, 256> table{};
  if (readings.empty()) {
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
    return table;
  }
  if (readings.size() != kStepReadings)
    return Error{"a step table needs " + std::to_string(kStepReadings) + " readings, not " +
                 std::to_string(readings.size())};
  if (count < 0 || count > kUnitsPerStep)
    return Error{"unmeasured step count " + std::to_string(count) + " is outside 0..16"};
  if (!std::all_of(readings.begin(), readings.end(), [](double value) { return std::isfinite(value); }))
    return Error{"a step table reading is not a number"};
  // Count 0 uses all 17 readings (last 16), counts 1 and 2 both give last 15, and count 3 gives
  // last 14.
  const int unmeasured = count > 1 ? count - 1 : count;
  const int last = kUnitsPerStep - unmeasured;
  const double paper = readings[0];
  const double full = readings[static_cast<std::size_t>(last)];
  if (paper == full) return Error{"the step table readings of paper and full ink are equal"};

  std::array<int, kStepReadings> breakpoints{};
  for (int j = 0; j <= last; ++j) {
    const double share = std::clamp((readings[static_cast<std::size_t>(j)] - full) / (paper - full), 0.0, 1.0);
    int& breakpoint = breakpoints[static_cast<std::size_t>(j)];
    // The paper's reading gives share 1 and breakpoint 0; the full-ink reading gives share 0 and
    // breakpoint 255.
    breakpoint = 255 - static_cast<int>(std::trunc(255.0 * share));
    if (j > 0 && breakpoint == breakpoints[static_cast<std::size_t>(j - 1)]) ++breakpoint;
  }

  // Neighbouring breakpoints differ (equal ones were raised), so no slope divides by 0.
  auto slopeFrom = [&](int j) {
    return static_cast<double>(kUnitsPerStep) /
           (breakpoints[static_cast<std::size_t>(j + 1)] - breakpoints[static_cast<std::size_t>(j)]);
  };
  double sum = 0.0;
  double slope = slopeFrom(0);
  int next = 1;
  for (int i = 1; i < 256; ++i) {
    // The slope switches at the breakpoint's own entry, before it is added, and entry 0 stays 0.
    // With breakpoints 0, 16, 32, ... the slope is 16 / 16 = 1 and entry i is i. The last
    // breakpoint has no interval after it, so its old slope carries on.
    if (next <= last && i == breakpoints[static_cast<std::size_t>(next)]) {
      if (next < last) slope = slopeFrom(next);
      ++next;
    }
    sum += slope;
    table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(std::trunc(sum), 0.0, 255.0));
  }
  return table;
}
