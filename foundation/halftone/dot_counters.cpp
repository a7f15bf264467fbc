/*
 * Keeps per-process dot counters in one little-endian statistics block. InitDotCounters checks its
 * arguments, points the shared state at the caller's block or the built-in one, and writes the
 * level count and drop sizes. AddDotCounts then adds a line's per-level counts into that block's
 * 64-bit counters. Both use the one static state, so InitDotCounters must come first; before it,
 * levels is 0 and nothing is added.
 */
#include "foundation/halftone/dot_counters.h"

#include <array>
#include <string>

#include "platform/byte_order.h"

namespace {

using platform::Error;
using platform::Status;

struct DotCounters {
  std::array<std::uint8_t, DotStatistics::kSize> builtIn{};
  // Starts by viewing builtIn; the static instance never moves, so this view stays valid.
  std::span<std::uint8_t> current{builtIn};
  int levels = 0;  // declared by the last InitDotCounters

  void reset() {
    builtIn.fill(0);
    // Drops any caller block that InitDotCounters made current.
    current = builtIn;
    levels = 0;
  }
};

DotCounters& counters() {
  // Function-local static: built on first use and shared by every call in the process.
  static DotCounters instance;
  return instance;
}

}  // namespace

Status InitDotCounters(std::span<std::uint8_t> statistics, int levelCount, std::span<const int> dropSizes) {
  if (levelCount < 1 || levelCount > DotStatistics::kMaxLevels)
    return Error{"drop level count " + std::to_string(levelCount) + " is outside 1.." +
                 std::to_string(DotStatistics::kMaxLevels)};
  if (dropSizes.size() < static_cast<std::size_t>(levelCount))
    return Error{std::to_string(dropSizes.size()) + " drop sizes given for " + std::to_string(levelCount) + " levels"};
  // An empty span selects the built-in block, and any other size is refused.
  if (!statistics.empty() && statistics.size() != DotStatistics::kSize)
    return Error{"a dot statistics block holds " + std::to_string(DotStatistics::kSize) + " bytes, not " +
                 std::to_string(statistics.size())};

  DotCounters& state = counters();
  // The state changes only after every check has passed, so a refused call leaves the previous
  // block current.
  state.current = statistics.empty() ? std::span<std::uint8_t>(state.builtIn) : statistics;
  state.levels = levelCount;
  platform::storeLE<std::int32_t>(state.current, dotstats::kLevelCountOffset, levelCount);
  platform::storeLE<std::int16_t>(state.current, dotstats::dropSizeOffset(0), 0);
  for (int level = 1; level <= levelCount; ++level)
    platform::storeLE<std::int16_t>(state.current, dotstats::dropSizeOffset(level),
                                    static_cast<std::int16_t>(dropSizes[static_cast<std::size_t>(level - 1)]));
  return Status::success();
}

void AddDotCounts(int channel, const LevelCounts& counts) {
  if (channel < 0 || channel >= DotStatistics::kChannels) return;
  DotCounters& state = counters();
  // Levels above the declared count are skipped, and with levels 0 the loop adds nothing.
  for (int level = 1; level <= state.levels; ++level) {
    const std::size_t offset = dotstats::dotCountOffset(channel, level);
    // Unsigned arithmetic: the sum wraps like the 64-bit add with carry it stands for.
    const auto total = platform::loadLE<std::uint64_t>(state.current, offset) +
                       static_cast<std::uint64_t>(std::int64_t{counts[static_cast<std::size_t>(level)]});
    // A count of -1 becomes 2^64-1 through the int64 cast, so the stored counter drops by 1 modulo
    // 2^64.
    platform::storeLE<std::uint64_t>(state.current, offset, total);
  }
}

namespace platform {

void resetDotCountersForTesting() { counters().reset(); }

std::span<const std::uint8_t> builtInDotStatisticsForTesting() { return counters().builtIn; }

}  // namespace platform
