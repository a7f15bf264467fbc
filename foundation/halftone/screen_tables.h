#pragma once
// Helpers for byte screening matrices (256 x 256 cells of one byte, row = line): the
// inverted matrix, how many cells lie below each value, and a step table that spreads
// measured density steps evenly over the 256 output values.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/records/color_sep_data.h"
#include "platform/result.h"

using ByteMatrixCells = std::span<const std::uint8_t, kScreenCells>;

// A new matrix with each cell replaced by 255 - cell.
std::vector<std::uint8_t> InvertMatrix(ByteMatrixCells matrix);

// out[i] = the number of cells whose value is below i, for i = 0..255.
std::array<std::int32_t, 256> CountMatrixBelow(ByteMatrixCells matrix);

// A 256-entry step table. Without readings (empty) it is the identity. Otherwise
// `readings` holds 17 measured values, one per sixteenth of the ink range from the paper
// (index 0) towards full ink, and `count` (0..16) the steps at the top that were not
// measured: k = count - 1 when count > 1, else count, and readings[16 - k] stands for
// full ink. Each reading j = 0..16 - k gives a breakpoint, 255 - trunc(255 x (readings[j]
// - full) / (readings[0] - full)), raised by 1 where it equals the one before; the table
// then climbs 16 output units from each breakpoint to the next. Readings beyond the paper
// or full ink count as those ends, the entries are held within 0..255, and the last
// interval's slope carries on to entry 255. Refused: readings of another count, a
// count outside 0..16, readings that are not finite, or a full-ink reading equal to the
// paper's (no density range to spread).
platform::Result<std::array<std::uint8_t, 256>> BuildStepTable(std::span<const double> readings, int count);
