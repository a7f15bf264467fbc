// Threshold lookup in prepared patterns, and where the print server finds the pattern a
// layout names.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/random/portable_random.h"
#include "foundation/system/system_folders.h"
#include "printsrv/patterns/pattern_folders.h"
#include "printsrv/patterns/prepared_pattern.h"
#include "tests/printsrv/pattern_test_fixtures.h"

namespace {

using Lookup = PreparedPattern::Lookup;

// A 4 x 2 tile whose pixel at row r, column c is 10 × (r + 1) + c.
PatternRecord smallTile(int kind, int scale = 1, double lookupAngle = 0) {
  PatternRecord record;
  record.kind = static_cast<std::uint8_t>(kind);
  record.scale = static_cast<std::uint8_t>(scale);
  record.lookupAngle = lookupAngle;
  record.width = 4;
  record.height = 2;
  record.pixels = {10, 11, 12, 13, 20, 21, 22, 23};
  return record;
}

struct LookupCase {
  int kind, scale, x, y;
  int row, column;  // the tile pixel expected
};

TEST(PatternLookup, TilesRepeatInBothDirections) {
  const std::vector<LookupCase> cases = {
      // Every kind but the lattice looks the tile up transposed: x picks the row.
      {kStoredTile, 1, 1, 3, 1, 3},
      {kRandomDots, 1, 0, 0, 0, 0},
      {kHexDots, 1, 2, 5, 0, 1},
      {kDiamondDots, 1, 1000001, 1000002, 1, 2},
      {kStoredTile, 2, 1, 1, 0, 2},
      {kStoredTile, 3, 1, 1, 1, 3},
      // The lattice looks it up straight: y picks the row.
      {kLatticeDots, 1, 3, 1, 1, 3},
      {kLatticeDots, 1, 6, 4, 0, 2},
      {kLatticeDots, 2, 3, 1, 0, 2},
      {kLatticeDots, 255, 2147483647, 2147483647, 1, 1},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " scale " << c.scale << " at " << c.x << ", " << c.y);
    const PatternRecord tile = smallTile(c.kind, c.scale);
    PreparedPattern prepared(tile);
    EXPECT_EQ(prepared.lookup(), c.kind == kLatticeDots ? Lookup::kStraight : Lookup::kTransposed);
    EXPECT_EQ(PatternValue(prepared, c.x, c.y), 255 - tile.at(c.row, c.column));
  }
}

TEST(PatternLookup, NoiseDrawsFromItsOwnRestartedSequence) {
  PatternRecord noise = smallTile(kNoise);
  for (int i = 0; i < 5; ++i) noise.random.next();  // as its generation would have
  PreparedPattern first(noise);
  PreparedPattern second(noise);
  ASSERT_EQ(first.lookup(), Lookup::kRandom);

  platform::resetRandomGeneratorForTesting();
  for (int i = 0; i < 3; ++i) RandomNext();
  const std::int32_t processNext = [] {
    platform::resetRandomGeneratorForTesting();
    for (int i = 0; i < 4; ++i) RandomNext();
    return RandomNext();
  }();
  platform::resetRandomGeneratorForTesting();
  for (int i = 0; i < 4; ++i) RandomNext();

  // Both prepared patterns give the low bytes of the seed-1 sequence whatever the
  // position, each from its own place in it, and leave the process's sequence alone.
  RandomGenerator sequence;
  for (int i = 0; i < 50; ++i) {
    const int expected = sequence.next() & 0xFF;
    ASSERT_EQ(PatternValue(first, i * 7, 3), expected) << i;
    ASSERT_EQ(PatternValue(second, 0, i), expected) << i;
  }
  EXPECT_EQ(RandomNext(), processNext);
  platform::resetRandomGeneratorForTesting();

  // A noise pattern with a lookup turn continues the pattern's own sequence.
  noise.lookupAngle = 10;
  PreparedPattern turnedNoise(noise);
  RandomGenerator continued;
  for (int i = 0; i < 5; ++i) continued.next();
  EXPECT_EQ(PatternValue(turnedNoise, 0, 0), continued.next() & 0xFF);
}

TEST(PatternLookup, TurnedLookupsTurnTheTile) {
  // A quarter turn: the turned position is exact (x across, y up from a far origin), so
  // no rounding draws change it.
  const PatternRecord quarter = smallTile(kStoredTile, 1, 90);
  PreparedPattern prepared(quarter);
  ASSERT_EQ(prepared.lookup(), Lookup::kTurned);
  const std::vector<std::array<int, 4>> cases = {
      // x, y, row, column
      {0, 0, 0, 0}, {1, 0, 0, 1}, {3, 0, 0, 3}, {5, 0, 0, 1}, {0, 1, 1, 0}, {2, 1, 1, 2}, {2, 2, 0, 2}, {2, 2, 0, 2},
  };
  for (const auto& [x, y, row, column] : cases)
    EXPECT_EQ(PatternValue(prepared, x, y), 255 - quarter.at(row, column)) << x << ", " << y;
}

TEST(PatternLookup, TurnedPositionsRoundUpAsOftenAsTheirFraction) {
  // At 30° the position (1, 0) falls at a column fraction of sin 30° = 0.5 and a row
  // fraction of cos 30° ≈ 0.866: the next column shows about half of the time, the next
  // row about 87 % of the time.
  const PatternRecord tile = smallTile(kStoredTile, 1, 30);
  PreparedPattern prepared(tile);
  constexpr int kCalls = 4000;
  std::array<std::array<int, 2>, 2> seen{};  // [row offset][column offset]
  for (int i = 0; i < kCalls; ++i) {
    const int value = 255 - PatternValue(prepared, 1, 0);
    const int row = value / 10 - 1;
    const int column = value % 10;
    ASSERT_TRUE(row >= 0 && row <= 1 && column >= 0 && column <= 1) << value;
    ++seen[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }
  const double nextColumn = double(seen[0][1] + seen[1][1]) / kCalls;
  const double nextRow = double(seen[1][0] + seen[1][1]) / kCalls;
  EXPECT_NEAR(nextColumn, 0.5, 0.04);
  EXPECT_NEAR(nextRow, std::cos(30 * 3.141592653589793 / 180), 0.04);
}

class PatternFolderLookup : public testing::Test {
 protected:
  static std::filesystem::path rasterFolder() {
    return std::filesystem::path(GetSystemFolder(kDocumentsFolderKind)) / "(Corvane)/Rasters";
  }
  static std::filesystem::path dataFolder() { return GetMakerFolder(); }

  static std::string writePattern(const std::filesystem::path& folder, const std::string& name, std::uint8_t value) {
    pattern_test::RecipeFile file;
    file.width = 1;
    file.height = 2;
    file.tile = {value, 200};
    return pattern_test::writeBytes(folder / name, pattern_test::bytesOf(file));
  }

  void TearDown() override {
    std::filesystem::remove_all(rasterFolder());
    for (const char* name : {"both.efx", "data.efx"}) std::filesystem::remove(dataFolder() / name);
  }
};

TEST_F(PatternFolderLookup, ANameIsLookedUpInTheRasterFolderThenTheDataFolder) {
  const std::string inRasters = writePattern(rasterFolder(), "both.efx", 1);
  writePattern(dataFolder(), "both.efx", 2);
  const std::string inData = writePattern(dataFolder(), "data.efx", 3);

  const std::vector<std::pair<std::string, std::string>> cases = {{"both.efx", inRasters}, {"data.efx", inData}};
  for (const auto& [name, path] : cases) {
    platform::Result<std::string> found = FindPatternFile(name);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, path);
  }

  platform::Result<PatternRecord> loaded = LoadNamedPattern("both.efx");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->pixels, (std::vector<std::uint8_t>{127, 255}));
}

TEST_F(PatternFolderLookup, NamesThatAreNoSingleFileNameOrAreMissingAreRefused) {
  writePattern(rasterFolder(), "both.efx", 1);
  for (const char* name : {"", ".", "..", "../Rasters/both.efx", "Rasters/both.efx", "/tmp/both.efx", "a\\b.efx"}) {
    platform::Result<std::string> found = FindPatternFile(name);
    ASSERT_FALSE(found) << name;
    EXPECT_EQ(found.error(), "the pattern \"" + std::string(name) + "\" is not a single file name");
  }
  platform::Result<PatternRecord> missing = LoadNamedPattern("missing.efx");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the pattern missing.efx was found neither in " + rasterFolder().string() + " nor in " +
                                 dataFolder().string());
}

}  // namespace
