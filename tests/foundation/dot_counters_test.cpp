/*
 * Tests the halftone dot-count block. InitDotCounters writes a level count and per-level drop
 * sizes into a caller's block, or into the module's built-in block when the span is empty, and
 * makes that block the current one. AddDotCounts then adds one line's signed per-level counts for
 * one channel into that block's 64-bit little-endian counters. The current block is module state
 * shared by every test. DotStatistics::decode reads the same layout back.
 */
#include "foundation/halftone/dot_counters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/byte_order.h"

namespace {

using Block = std::array<std::uint8_t, DotStatistics::kSize>;

class DotCounters : public testing::Test {
 protected:
  // The current block is global to the module. Resetting it on both sides stops a block that has
  // gone out of scope in one test from receiving another test's counts.
  void SetUp() override { platform::resetDotCountersForTesting(); }
  void TearDown() override { platform::resetDotCountersForTesting(); }

  // Reads the 8-byte little-endian counter at the offset that dotCountOffset gives for a channel
  // and level.
  static std::int64_t dots(std::span<const std::uint8_t> block, int channel, int level) {
    return platform::loadLE<std::int64_t>(block, dotstats::dotCountOffset(channel, level));
  }

  // Levels not given stay zero, so line({0, 5}) adds 5 to level 1 and nothing to any other level.
  static LevelCounts line(std::initializer_list<std::int32_t> values) {
    LevelCounts counts{};
    std::copy(values.begin(), values.end(), counts.begin());
    return counts;
  }
};

TEST_F(DotCounters, DeclaresLevelsAndLeavesTheCountersAlone) {
  Block block;
  block.fill(0x5A);
  const std::vector<int> sizes = {7, 14, 70000};
  ASSERT_TRUE(InitDotCounters(block, 3, sizes).ok());

  EXPECT_EQ(platform::loadLE<std::int32_t>(block, 0), 3);
  EXPECT_EQ(platform::loadLE<std::int16_t>(block, 4), 0);
  EXPECT_EQ(platform::loadLE<std::int16_t>(block, 6), 7);
  EXPECT_EQ(platform::loadLE<std::int16_t>(block, 8), 14);
  // 70000 does not fit in 16 bits, so the stored drop size is 4464.
  EXPECT_EQ(platform::loadLE<std::int16_t>(block, 10), 70000 - 65536);  // the low 16 bits
  // Init wrote bytes 0..11: the int32 count, then int16 drop sizes at offsets 4, 6, 8 and 10 for
  // levels 0..3, with level 0 written as 0. Every byte from 12 on, counters included, keeps its
  // 0x5A fill.
  for (std::size_t i = 12; i < block.size(); ++i) ASSERT_EQ(block[i], 0x5A) << "byte " << i;
}

TEST_F(DotCounters, RefusesLevelsTheBlockCannotHold) {
  Block current{};
  ASSERT_TRUE(InitDotCounters(current, 1, std::vector<int>{21}).ok());
  const std::vector<int> sixteen(16, 7);
  Block other{};
  std::vector<std::uint8_t> driverSized(2096, 0);  // what 16 levels per channel would need

  // These calls are refused: zero, negative or 16 levels, fewer sizes than levels, and a 2096-byte
  // buffer in place of a kSize block.
  EXPECT_FALSE(InitDotCounters(other, 0, sixteen).ok());
  EXPECT_FALSE(InitDotCounters(other, -1, sixteen).ok());
  EXPECT_FALSE(InitDotCounters(other, 16, sixteen).ok()) << "a 16th level would overrun into the customer field";
  EXPECT_FALSE(InitDotCounters(other, 3, std::vector<int>{7, 14}).ok());
  EXPECT_FALSE(InitDotCounters(driverSized, 3, sixteen).ok());
  // A refused call writes nothing into the block it was given.
  EXPECT_EQ(other, Block{});

  // The block declared last is still the current one.
  AddDotCounts(0, line({0, 5}));
  EXPECT_EQ(dots(current, 0, 1), 5);
  EXPECT_EQ(other, Block{});
}

TEST_F(DotCounters, CountsPastThirtyTwoBitsOverAJob) {
  Block block{};
  ASSERT_TRUE(InitDotCounters(block, 2, std::vector<int>{7, 14}).ok());
  constexpr int kLines = 3000;
  for (int y = 0; y < kLines; ++y) {
    // Each of the 3000 lines adds 2,000,000 to level 1, so the total of 6,000,000,000 passes 2^32.
    // Channel 15 adds INT32_MAX per line, about 6.4e12 in all.
    AddDotCounts(3, line({999, 2'000'000, 1}));
    AddDotCounts(15, line({0, std::numeric_limits<std::int32_t>::max(), 0, 42}));
  }
  EXPECT_EQ(dots(block, 3, 1), std::int64_t{kLines} * 2'000'000);
  EXPECT_EQ(dots(block, 3, 2), kLines);
  EXPECT_EQ(dots(block, 3, 0), 0) << "level 0 is not counted";
  EXPECT_EQ(dots(block, 15, 1), std::int64_t{kLines} * std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(dots(block, 15, 3), 0) << "only declared levels are counted";

  // The queue record's own reading of the block sees the same counters.
  const DotStatistics statistics = DotStatistics::decode(block);
  EXPECT_EQ(statistics.levelCount, 2);
  EXPECT_EQ(statistics.dropSizes[2], 14);
  EXPECT_EQ(statistics.dotCounts[3][1], std::int64_t{kLines} * 2'000'000);
  EXPECT_EQ(statistics.dotCounts[15][1], std::int64_t{kLines} * std::numeric_limits<std::int32_t>::max());
}

TEST_F(DotCounters, AddsSignedCountsToEveryLevelOfTheLastChannel) {
  Block block{};
  std::vector<int> sizes(DotStatistics::kMaxLevels, 1);
  ASSERT_TRUE(InitDotCounters(block, DotStatistics::kMaxLevels, sizes).ok());
  LevelCounts counts;
  // Negative counts are added as they are, so every level ends at -5.
  counts.fill(-5);
  AddDotCounts(15, counts);
  // Channels outside 0..15 are dropped without touching the block.
  AddDotCounts(16, line({0, 1, 1}));   // no such channel: ignored
  AddDotCounts(-1, line({0, 1, 1}));
  for (int level = 1; level <= DotStatistics::kMaxLevels; ++level) EXPECT_EQ(dots(block, 15, level), -5) << level;
  // Channel 15's level-15 counter is the last 8 bytes of the block.
  EXPECT_EQ(dotstats::dotCountOffset(15, 15), DotStatistics::kSize - 8);
  EXPECT_EQ(dots(block, 14, 1), 0);
}

TEST_F(DotCounters, NoBlockMeansTheModulesOwn) {
  Block mine{};
  ASSERT_TRUE(InitDotCounters(mine, 1, std::vector<int>{21}).ok());
  // An empty span selects the module's built-in block. The drop size 35 lands at its offset 6, and
  // later counts go there rather than into the block declared before.
  ASSERT_TRUE(InitDotCounters({}, 1, std::vector<int>{35}).ok());
  AddDotCounts(2, line({0, 8}));
  EXPECT_EQ(dots(platform::builtInDotStatisticsForTesting(), 2, 1), 8);
  EXPECT_EQ(platform::loadLE<std::int16_t>(platform::builtInDotStatisticsForTesting(), 6), 35);
  EXPECT_EQ(dots(mine, 2, 1), 0);
}

}  // namespace
