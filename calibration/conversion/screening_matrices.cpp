/*
 * Builds the halftoner's screening matrices from a dot growth order read from a file.
 * ReadGrowthOrder checks the file's size and reads it whole. The 16-bit path then ranks every cell
 * by its place in that order. The 8-bit path first fills a table of how many cells each output
 * level 1..255 adds: taken as given, derived from density readings (step targets F spread over the
 * levels of each step), or split evenly. levelMatrix then hands out cells in growth order, level
 * by level. The folder the file is read from is a single process-wide string that tests may set.
 */
#include "calibration/conversion/screening_matrices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "foundation/records/queue_texts.h"
#include "platform/paths.h"
#include "platform/known_folders.h"
#include "platform/regular_file.h"

namespace {

// Output levels 0..255. Level 0 adds no cells, so every count table uses only entries 1..255.
constexpr int kOutputLevels = 256;
// Cells of the tile; a level matrix never hands out more.
constexpr int kAllCells = kScreenCells;

// One string for the whole process, created on first use. Empty means the program folder.
std::string& folderOverride() {
  static std::string folder;
  return folder;
}

// The cell of entry k of the growth order.
int cellOf(std::span<const std::uint8_t> order, int k) {
  // Rows fill the first kScreenCells bytes and columns the next kScreenCells, so entry k's cell is
  // its row times kScreenSide plus its column.
  return order[static_cast<std::size_t>(k)] * kScreenSide + order[static_cast<std::size_t>(kScreenCells + k)];
}

// counts[1..255] from the step targets F[0..steps]: the levels of step j get cells so that
// the running total climbs evenly from F[j - 1] to F[j].
std::array<int, kOutputLevels> spreadOverLevels(std::span<const int> targets) {
  std::array<int, kOutputLevels> counts{};
  const int steps = static_cast<int>(targets.size()) - 1;
  // Step j owns levels 255*(j-1)/steps+1 through 255*j/steps, so the steps cover 1..255 without
  // gaps or overlap. With 16 steps, step 1 gets levels 1..15, step 2 gets 16..31 and step 16 gets
  // 240..255.
  for (int j = 1; j <= steps; ++j) {
    const int first = 255 * (j - 1) / steps + 1;
    const int last = 255 * j / steps;
    const int levels = last - first + 1;
    const int from = targets[static_cast<std::size_t>(j - 1)];
    const int to = targets[static_cast<std::size_t>(j)];
    int previous = from;
    for (int k = 1; k <= levels; ++k) {
      // The running total is truncated at each level, so remainders carry into later levels
      // instead of being lost. From 0 to 30 over 15 levels adds 2 per level, and on a rising step
      // the last level lands exactly on `to`.
      const int total = from + static_cast<int>(static_cast<double>(k) * (to - from) / levels);
      // A step whose target falls adds nothing.
      counts[static_cast<std::size_t>(first + k - 1)] = std::max(0, total - previous);
      // previous never falls, so after a dip the total must climb back past its high point before
      // more cells are added.
      previous = std::max(previous, total);
    }
  }
  return counts;
}

// T: cells printed at output level i when the printer is linear (257 per level), held at
// the value of the last measured level above it.
std::array<double, kOutputLevels> linearTargets(int measuredLevels) {
  std::array<double, kOutputLevels> targets{};
  // Levels past the last measured one repeat its value. 256 keeps the full line with 65535 at
  // level 255, while 240 holds levels 239..255 at 257*239 = 61423.
  const int last = std::clamp(measuredLevels, 1, kOutputLevels) - 1;
  for (int i = 0; i < kOutputLevels; ++i) targets[static_cast<std::size_t>(i)] = 257.0 * std::min(i, last);
  return targets;
}

// The unmeasured steps at the top as the builders count them.
int unmeasuredSteps(int count) { return count > 1 ? count - 1 : count; }

// The 16-step targets F[0..16] from 17 density readings.
platform::Result<std::array<int, 17>> sixteenStepTargets(std::span<const double> readings, int count, bool linear) {
  constexpr int kSteps = 16;
  // A count of 0 or 1 stays as it is, 2 gives 1 and 3 gives 2. A negative count stays negative and
  // is refused below.
  const int c = unmeasuredSteps(count);
  if (c < 0 || c > kSteps)
    return platform::Error{"The unmeasured step count " + std::to_string(count) + " is out of range."};
  // The last measured step (index 16 - c) is the full-ink reference, so P runs from 0 at the paper
  // to 100 there. Unmeasured steps after it may pass 100.
  const double base = readings[static_cast<std::size_t>(kSteps - c)];
  const double range = readings[0] - base;
  if (!std::isfinite(range) || range == 0.0)
    return platform::Error{"The density readings leave no range between the paper and full ink."};
  std::array<double, kSteps + 1> P{};
  for (int j = 0; j <= kSteps; ++j)
    P[static_cast<std::size_t>(j)] = 100.0 - (readings[static_cast<std::size_t>(j)] - base) * 100.0 / range;
  // A range tiny beside the readings' spread puts a step at no percentage at all.
  if (!std::all_of(P.begin(), P.end(), [](double p) { return std::isfinite(p); }))
    return platform::Error{"The density readings spread too far beyond their range between the paper and full ink."};

  std::array<int, kSteps + 1> F{};
  if (!linear) {
    const std::array<double, kOutputLevels> T = linearTargets(kOutputLevels);
    for (int j = 0; j <= kSteps; ++j) {
      // Step j's nominal percentage e is its level as a share of 255. s becomes the first step
      // whose percentage reaches e (at most 16), and F[j] interpolates T between the levels of
      // steps s-1 and s by where e lies between their percentages. With P[0] = 0, step 0 gives
      // fraction 0 and F[0] = 0.
      const int level = 255 * j / kSteps;
      const double e = level * 100.0 / 255.0;
      int s = 1;
      while (s < kSteps && e > P[static_cast<std::size_t>(s)]) ++s;
      const double low = T[static_cast<std::size_t>(255 * (s - 1) / kSteps)];
      const double high = T[static_cast<std::size_t>(255 * s / kSteps)];
      const double rise = P[static_cast<std::size_t>(s)] - P[static_cast<std::size_t>(s - 1)];
      // A flat step (rise 0) takes the lower end, and the clamp keeps an out-of-order reading from
      // reaching outside the step.
      const double fraction = rise != 0.0 ? std::clamp((e - P[static_cast<std::size_t>(s - 1)]) / rise, 0.0, 1.0) : 0.0;
      F[static_cast<std::size_t>(j)] = static_cast<int>(low) + static_cast<int>((high - low) * fraction);
    }
    return F;
  }

  // Only the straight-line form caps P at 100, repairs equal neighbours and shortens T to the (16
  // - c) * 16 measured levels.
  const std::array<double, kOutputLevels> T = linearTargets((kSteps - c) * kSteps);
  for (double& p : P) p = std::min(p, 100.0);
  // Where two neighbours read the same, the one farther from its nominal percentage takes
  // the mean of its neighbours.
  auto neighbourMean = [&](int j) {
    double sum = 0;
    int n = 0;
    for (int k : {j - 1, j + 1}) {
      if (k < 0 || k > kSteps) continue;
      sum += P[static_cast<std::size_t>(k)];
      ++n;
    }
    // replaced is always 0..16, so at least one neighbour exists and n is never 0.
    return sum / n;
  };
  for (int j = 0; j < kSteps; ++j) {
    if (P[static_cast<std::size_t>(j)] != P[static_cast<std::size_t>(j + 1)]) continue;
    // The nominal percentage 100*j/16 uses integer division, so step 1 counts as 6 and step 3 as
    // 18. Pairs are checked left to right, and a replaced value is what the next pair compares.
    const double off = std::abs(P[static_cast<std::size_t>(j)] - 100 * j / kSteps);
    const double nextOff = std::abs(P[static_cast<std::size_t>(j + 1)] - 100 * (j + 1) / kSteps);
    const int replaced = off > nextOff ? j : j + 1;
    P[static_cast<std::size_t>(replaced)] = neighbourMean(replaced);
  }
  for (int j = 0; j <= kSteps; ++j) {
    const double p = P[static_cast<std::size_t>(j)];
    int value = 0;
    // The value scales T by the nominal percentage 6.25*j over the measured one, then is clamped
    // to the tile. With c = 0, j = 8 and p = 60, T[127] = 32639 divided by 60/50 gives 27199. A p
    // of 0 or below leaves 0, which the next line lifts to the previous target.
    if (j != 0 && p > 0.0)
      value = static_cast<int>(std::clamp(T[static_cast<std::size_t>(255 * j / kSteps)] / (p / (6.25 * j)), 0.0,
                                          static_cast<double>(kAllCells)));
    // Targets never fall from one step to the next.
    F[static_cast<std::size_t>(j)] = j > 0 ? std::max(value, F[static_cast<std::size_t>(j - 1)]) : value;
  }
  return F;
}

// The targets F[0..steps] from steps + 1 density readings, repaired in place.
platform::Result<std::vector<int>> stepTargets(std::vector<double>& readings, int count, int steps) {
  const int c = unmeasuredSteps(count);
  if (c < 0 || c > steps)
    return platform::Error{"The unmeasured step count " + std::to_string(count) + " is out of range."};
  // A run of equal readings becomes a straight line from the reading before it to its
  // last value (a run from index 0 stays as it is).
  for (int end = steps; end > 0;) {
    // Scanning runs from the top down. With steps 4, readings 0.1, 0.5, 0.9, 0.9, 0.9 make the run
    // 2..4, which becomes about 0.633, 0.767, 0.9, climbing in equal steps from 0.5.
    int start = end;
    while (start > 0 && readings[static_cast<std::size_t>(start - 1)] == readings[static_cast<std::size_t>(end)])
      --start;
    if (start < end && start > 0) {
      const double from = readings[static_cast<std::size_t>(start - 1)];
      const double to = readings[static_cast<std::size_t>(end)];
      const int length = end - start + 1;
      for (int i = start; i <= end; ++i)
        readings[static_cast<std::size_t>(i)] = from + (to - from) * (i - start + 1) / length;
    }
    end = start - 1;
  }
  // Full ink is the last reading here whatever the unmeasured count; c only shortens T below.
  const double range = readings[0] - readings[static_cast<std::size_t>(steps)];
  if (!std::isfinite(range) || range == 0.0)
    return platform::Error{"The density readings leave no range between the paper and full ink."};
  std::vector<double> P(static_cast<std::size_t>(steps) + 1);
  for (int j = 0; j <= steps; ++j) {
    double& p = P[static_cast<std::size_t>(j)];
    p = 100.0 - (readings[static_cast<std::size_t>(j)] - readings[static_cast<std::size_t>(steps)]) * 100.0 / range;
    // When step j lies less than 3 points above the step before it (and above 1%), that earlier
    // step is pulled down by 2 to widen the gap. It may drop below 0, and the 0..99 clamp below
    // takes it back to 0.
    if (j > 0 && p > 1.0 && p - P[static_cast<std::size_t>(j - 1)] < 3.0) P[static_cast<std::size_t>(j - 1)] -= 2.0;
    p = std::min(p, 100.0);
  }

  // With steps 6 and c 1 this is 5 * 256 / 6 = 213 measured levels, so levels from 212 up hold
  // 257*212.
  const std::array<double, kOutputLevels> T = linearTargets((steps - c) * kOutputLevels / steps);
  // Cells per whole percentage, filled segment by segment.
  std::array<int, 100> Q{};
  for (int d = 0; d < steps; ++d) {
    const int low = static_cast<int>(std::clamp(P[static_cast<std::size_t>(d)], 0.0, 99.0));
    const bool full = P[static_cast<std::size_t>(d + 1)] >= 100.0;
    const int high = full ? 99 : static_cast<int>(std::clamp(P[static_cast<std::size_t>(d + 1)], 0.0, 99.0));
    const int span = high - low;
    if (span <= 0) continue;
    const double cells =
        T[static_cast<std::size_t>(255 * (d + 1) / steps)] - T[static_cast<std::size_t>(255 * d / steps)];
    // Each segment spreads the cells T adds between steps d and d+1 over the whole percentages
    // from P[d] to P[d+1], starting from what Q holds at its low end, so the segments build a
    // running total. With steps 6, P[0] = 0 and P[1] = 20, Q[1..20] climb to T[42] = 10794 by
    // about 540 each. Percentages no segment reaches keep 0.
    const int base = Q[static_cast<std::size_t>(low)];
    for (int t = 1; t <= span; ++t) Q[static_cast<std::size_t>(low + t)] = base + static_cast<int>(cells * t / span);
  }
  std::vector<int> F(static_cast<std::size_t>(steps) + 1);
  // F samples Q at each step's nominal percentage j*100/steps, and the top step takes Q[99]. With
  // steps 6, step 1 reads Q[16] and step 3 reads Q[50].
  for (int j = 0; j < steps; ++j) F[static_cast<std::size_t>(j)] = Q[static_cast<std::size_t>(j * 100 / steps)];
  F[static_cast<std::size_t>(steps)] = Q[99];
  return F;
}

// Writes level i - 1 into the next counts[i] cells of the growth order.
platform::Result<LevelMatrix> levelMatrix(std::string_view name, const std::array<int, kOutputLevels>& counts,
                                          int order) {
  platform::Result<std::vector<std::uint8_t>> growth = ReadGrowthOrder(name);
  if (!growth) return platform::Error{growth.error()};
  // 0xFF marks cells that no level reaches.
  LevelMatrix matrix(kScreenCells, 0xFF);
  int next = 0;
  for (int level = 1; level < kOutputLevels; ++level) {
    // Levels take cells in turn along the order, each writing level - 1 into counts[level] cells.
    // Once every cell is given out, the remaining counts are dropped. The even table gives 254*257
    // + 258 = 65536 cells, the whole tile.
    for (int n = 0; n < counts[static_cast<std::size_t>(level)] && next < kAllCells; ++n, ++next) {
      // The reverse order walks the entries back from the last one.
      const int entry = order == kForwardOrder ? next : kAllCells - 1 - next;
      matrix[static_cast<std::size_t>(cellOf(*growth, entry))] = static_cast<std::uint8_t>(level - 1);
    }
  }
  return matrix;
}

platform::Result<std::array<int, kOutputLevels>> givenCounts(std::span<const std::uint16_t> counts) {
  if (counts.size() != kOutputLevels)
    return platform::Error{"A dot count table holds " + std::to_string(kOutputLevels) + " entries."};
  std::array<int, kOutputLevels> table{};
  std::copy(counts.begin(), counts.end(), table.begin());
  // Entry 0 stands for level 0, which adds no cells.
  table[0] = 0;
  return table;
}

std::array<int, kOutputLevels> evenCounts() {
  std::array<int, kOutputLevels> counts{};
  std::fill(counts.begin() + 1, counts.end(), 257);
  // The extra cell makes the levels add up to the tile's full cell count.
  counts[255] = 258;
  return counts;
}

bool allFinite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

std::string ScreeningMatrixFolder() {
  const std::string& chosen = folderOverride();
  // An empty override falls back to the program folder on every call.
  return chosen.empty() ? platform::programFolder() : chosen;
}

// The folder holds for every later read in the process, not only the caller's.
void SetScreeningMatrixFolderForTesting(std::string folder) { folderOverride() = std::move(folder); }

platform::Result<std::vector<std::uint8_t>> ReadGrowthOrder(std::string_view name) {
  const std::string path = platform::joinPath(ScreeningMatrixFolder(), name);
  auto unreadable = [&path](const std::string& reason) {
    return platform::Error{FillQueueText(kMatricesUnreadableText, {path, reason})};
  };
  std::error_code error;
  // The size is checked before the file is opened, so a file of the wrong length is refused
  // without reading any of it.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return unreadable(error.message());
  if (size != kGrowthOrderBytes)
    return platform::Error{
        FillQueueText(kMatricesSizeText, {path, std::to_string(size), std::to_string(kGrowthOrderBytes)})};
  std::vector<std::uint8_t> bytes(kGrowthOrderBytes);
  int openError = 0;
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path, &openError);
  // An open that fails without an error code means the path names something other than a regular
  // file.
  if (!file) return unreadable(openError != 0 ? std::system_category().message(openError) : "not a regular file");
  // A short read fails the whole call, so no partly filled order is returned.
  if (!file->stream().read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return unreadable("it could not be read whole");
  return bytes;
}

platform::Result<ScreeningMatrix> ReadScreeningMatrix(std::string_view name, int order) {
  platform::Result<std::vector<std::uint8_t>> growth = ReadGrowthOrder(name);
  if (!growth) return platform::Error{growth.error()};
  return MatrixFromGrowthOrder(*growth, order);
}

ScreeningMatrix MatrixFromGrowthOrder(std::span<const std::uint8_t> growth, int order) {
  ScreeningMatrix matrix(kScreenCells, 0xFFFF);
  // A growth order of the wrong size yields every cell at 0xFFFF, with no error.
  if (growth.size() != kGrowthOrderBytes) return matrix;
  // The loop stops one short of kScreenCells, so the last entry visited is never ranked. A cell
  // named twice keeps the later rank.
  for (int k = 0; k < kScreenCells - 1; ++k) {
    const int entry = order == kForwardOrder ? k : kScreenCells - 1 - k;
    matrix[static_cast<std::size_t>(cellOf(growth, entry))] = static_cast<std::uint16_t>(k);
  }
  return matrix;
}

platform::Result<LevelMatrix> BuildLevelMatrix(std::string_view name, std::span<const std::uint16_t> counts,
                                               std::span<const double> readings, int count, int order, bool linear) {
  std::array<int, kOutputLevels> table{};
  // Given counts take precedence over readings, and readings over the even split.
  if (!counts.empty()) {
    platform::Result<std::array<int, kOutputLevels>> given = givenCounts(counts);
    if (!given) return platform::Error{given.error()};
    table = *given;
  } else if (!readings.empty()) {
    if (readings.size() != 17 || !allFinite(readings))
      return platform::Error{"Sixteen density steps take 17 finite readings."};
    platform::Result<std::array<int, 17>> targets = sixteenStepTargets(readings, count, linear);
    if (!targets) return platform::Error{targets.error()};
    table = spreadOverLevels(*targets);
  } else {
    table = evenCounts();
  }
  return levelMatrix(name, table, order);
}

platform::Result<LevelMatrix> BuildLevelMatrixN(std::string_view name, std::span<const std::uint16_t> counts,
                                                std::vector<double> readings, int count, int order, int steps) {
  std::array<int, kOutputLevels> table{};
  if (!counts.empty()) {
    platform::Result<std::array<int, kOutputLevels>> given = givenCounts(counts);
    if (!given) return platform::Error{given.error()};
    table = *given;
  } else if (!readings.empty()) {
    // Limiting steps to 1..255 gives every step at least one output level and keeps the level
    // arithmetic clear of division by zero.
    if (steps < 1 || steps > 255 || readings.size() != static_cast<std::size_t>(steps) + 1 || !allFinite(readings))
      return platform::Error{"The density readings do not match their steps."};
    // readings is this function's own copy, so the in-place repair does not reach the caller.
    platform::Result<std::vector<int>> targets = stepTargets(readings, count, steps);
    if (!targets) return platform::Error{targets.error()};
    table = spreadOverLevels(*targets);
  } else {
    table = evenCounts();
  }
  return levelMatrix(name, table, order);
}
