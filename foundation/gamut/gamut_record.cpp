/*
 * Derives a gamut record's lookup tables from its stored fields: the cube sizes from the samples
 * per side, the device positions and the 8-bit index from the cube size, the Lab bounds from the
 * samples, and the grid's axes, index tables and float levels from its cells. SetGamutCubeSize
 * must run before BuildGamutPositions, which reads samplesPerSide, and the grid counts and cells
 * must be filled in before BuildGamutGridAxes. A failed grid build leaves the axes empty, so
 * hasGridAxes reports false for that record.
 */
#include "foundation/gamut/gamut_record.h"

#include <algorithm>
#include <cmath>

#include "platform/byte_order.h"

using platform::Error;
using platform::Status;

// The result is zero when any count is zero or negative, so a record without grid counts cannot
// match a non-empty grid. The counts are widened to size_t before they are multiplied.
std::size_t GamutRecord::gridCellCount() const {
  if (gridCountL <= 0 || gridCountA <= 0 || gridCountB <= 0) return 0;
  return static_cast<std::size_t>(gridCountL) * static_cast<std::size_t>(gridCountA) *
         static_cast<std::size_t>(gridCountB);
}

// With four channels the pairs start at 1, 2 and 3 and end at 2, 3 and 1, so channel 0 is never a
// pair's second channel.
int NextGamutChannel(int channel, int channelCount) { return channel + 1 < channelCount ? channel + 1 : 1; }

// For example, n = 17 gives 289 and 4913. At kMaxSamplesPerSide (64) the cube is 262144, which
// fits easily in int.
void SetGamutCubeSize(GamutRecord& record, int n) {
  record.samplesPerSide = n;
  record.samplesPerPlane = n * n;
  record.cubeSize = n * n * n;
}

void BuildGamutPositions(GamutRecord& record) {
  const int n = record.samplesPerSide;
  record.positions.assign(static_cast<std::size_t>(n), 0.0);
  for (int k = 0; k < n; ++k) record.positions[static_cast<std::size_t>(k)] = static_cast<double>(k) / (n - 1);
  // Example with n = 5, so positions are 0, 0.25, 0.5, 0.75 and 1: v = 0 gives cell 0; v = 64 (x
  // about 0.251) passes 0.25 and gives cell 1; v = 255 reaches 1 at k = 4 and gives cell 3.
  for (int v = 0; v < 256; ++v) {
    const double x = v / 255.0;
    std::int32_t cell = n - 2;
    for (int k = 1; k < n; ++k) {
      if (x <= record.positions[static_cast<std::size_t>(k)]) {
        cell = k - 1;
        break;
      }
    }
    record.positionIndex[static_cast<std::size_t>(v)] = cell;
  }
}

// The bounds only move outward toward the samples and are never reset here, so they grow from
// kNoLowerBound and kNoUpperBound or from the values left by an earlier call.
void UpdateGamutBounds(GamutRecord& record) {
  for (const GamutSample& s : record.samples) {
    record.minL = std::min(record.minL, s.L);
    record.minA = std::min(record.minA, s.a);
    record.minB = std::min(record.minB, s.b);
    record.maxL = std::max(record.maxL, s.L);
    record.maxA = std::max(record.maxA, s.a);
    record.maxB = std::max(record.maxB, s.b);
  }
}

namespace {

// The span starts with max below min, so the first coordinate widened within -200..200 sets both
// ends.
struct AxisSpan {
  double min = 200;
  double max = -200;
};

// One axis: the coordinates and, for each integer offset from the minimum, the grid point
// at or below it.
Status buildAxis(const char* name, const AxisSpan& span, int count, std::int32_t& gridMin, std::int32_t& gridMax,
                 std::vector<double>& axis, std::array<std::int32_t, kMaxGridSpan>& index) {
  if (count < 2) return Error{std::string("the grid has fewer than two points on its ") + name + " axis"};
  // Coordinates far outside Lab are refused before they become integers.
  if (!(span.min >= -100000 && span.max <= 100000) || span.max - span.min < 1)
    return Error{std::string("the grid's ") + name + " axis spans no whole unit"};
  // This keeps gridMax - gridMin at 255 or less, so every offset the index loop writes fits in the
  // 256 entries of the index table.
  if (span.max - span.min > kMaxGridSpan - 1)
    return Error{std::string("the grid's ") + name + " axis spans more than 256 integers"};
  gridMin = static_cast<std::int32_t>(span.min);
  gridMax = static_cast<std::int32_t>(span.max);
  axis.assign(static_cast<std::size_t>(count), 0.0);
  for (int i = 0; i < count; ++i)
    axis[static_cast<std::size_t>(i)] = static_cast<double>(gridMax - gridMin) * i / (count - 1) + gridMin;
  index.fill(0);
  // Example: a span of -3..5 with count 3 gives the axis -3, 1, 5. Offsets for -3..0 map to 0 and
  // offsets for 1..4 map to 1, because axis point 1 is not above 1. Offset 5 has no point above it
  // and takes count - 2 = 1.
  for (int i = 0; i <= gridMax - gridMin; ++i) {
    std::int32_t below = count - 2;
    for (int k = 1; k < count; ++k) {
      if (axis[static_cast<std::size_t>(k)] > gridMin + i) {
        below = k - 1;
        break;
      }
    }
    index[static_cast<std::size_t>(i)] = below;
  }
  return {};
}

void widen(AxisSpan& span, double coordinate) {
  // Truncation moves toward zero, so -3.7 counts as -3 and 3.7 as 3. The span covers the integer
  // parts of the coordinates, not their full values.
  const double whole = std::trunc(coordinate);
  span.min = std::min(span.min, whole);
  span.max = std::max(span.max, whole);
}

}  // namespace

Status BuildGamutGridAxes(GamutRecord& record) {
  if (record.grid.empty() || record.grid.size() != record.gridCellCount())
    return Error{"the grid does not hold one cell per grid point"};
  AxisSpan l, a, b;
  for (const GamutSample& cell : record.grid) {
    widen(l, cell.L);
    widen(a, cell.a);
    widen(b, cell.b);
  }
  // Each later axis is built only when the previous one succeeded, so the first failing axis
  // supplies the error that is returned.
  Status built = buildAxis("L", l, record.gridCountL, record.gridMinL, record.gridMaxL, record.gridAxisL,
                           record.gridIndexL);
  if (built)
    built = buildAxis("a", a, record.gridCountA, record.gridMinA, record.gridMaxA, record.gridAxisA,
                      record.gridIndexA);
  if (built)
    built = buildAxis("b", b, record.gridCountB, record.gridMinB, record.gridMaxB, record.gridAxisB,
                      record.gridIndexB);
  // gridLevels is cleared on every call, so levels from an earlier build never outlive a failed
  // build or one for a gamut kind other than channel.
  record.gridLevels.clear();
  // A record without all three axes must never be looked up through its grid.
  if (!built) {
    record.gridAxisL.clear();
    record.gridAxisA.clear();
    record.gridAxisB.clear();
  } else if (record.kind == kChannelGamut) {
    record.gridLevels.reserve(record.grid.size());
    for (const GamutSample& cell : record.grid) {
      // Each cell's eight byte levels are copied in grid order, so gridLevels[i] belongs to
      // grid[i].
      std::array<float, kMaxGamutChannels>& levels = record.gridLevels.emplace_back();
      std::copy(cell.levels.begin(), cell.levels.end(), levels.begin());
    }
  }
  return built;
}

std::string GamutDescriptionText(std::string_view text) {
  return std::string(platform::cutAtCharBoundary(text, kMaxGamutDescription));
}
