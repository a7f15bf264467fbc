// The tile generators of pattern recipes: the growth orders of dots, the tile shapes the
// recipes give, golden digests of whole tiles, and tiles that do not depend on what the
// process drew before.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/random/portable_random.h"
#include "printsrv/patterns/dot_offsets.h"
#include "printsrv/patterns/pattern_generators.h"
#include "printsrv/patterns/pattern_making.h"
#include "tests/printsrv/pattern_test_fixtures.h"

namespace {

using pattern_test::tileDigest;

PatternRecord recipeOf(int kind, double ruling, double resolution, double angle = 0, int percent = 100) {
  PatternRecord recipe;
  recipe.kind = static_cast<std::uint8_t>(kind);
  recipe.ruling = ruling;
  recipe.resolutionX = resolution;
  recipe.resolutionY = resolution;
  recipe.angle = angle;
  recipe.percent = static_cast<std::uint8_t>(percent);
  return recipe;
}

TEST(DotOffsets, EachOrderGrowsFromTheCentre) {
  EXPECT_EQ(DiamondOffsets(10), (std::vector<DotOffset>{
                                    {0, 0}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, 1}, {2, 0}, {1, -1}, {0, -2}, {-1, -1}}));
  EXPECT_EQ(SquareOffsets(11), (std::vector<DotOffset>{
                                   {0, 0}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {2, 1}, {2, 0}}));

  const std::span<const DotOffset> circle = CircularOffsets(2000);
  ASSERT_EQ(circle.size(), 2000u);
  EXPECT_EQ(circle[0], (DotOffset{0, 0}));
  // Every point once, and rings in growing order: the first 2000 points lie within a
  // radius of about √(2000 / π) ≈ 25 pixels.
  std::vector<DotOffset> sorted(circle.begin(), circle.end());
  std::sort(sorted.begin(), sorted.end(), [](DotOffset a, DotOffset b) { return a.dx != b.dx ? a.dx < b.dx : a.dy < b.dy; });
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (const DotOffset& point : circle) EXPECT_LE(point.dx * point.dx + point.dy * point.dy, 28 * 28);
  // The spiral stops at the edge of its 512 x 512 square.
  EXPECT_LE(CircularOffsets(1000000).size(), 512u * 512u);
}

struct ShapeCase {
  const char* what;
  PatternRecord recipe;
  int kind, width, height, scale;
  double lookupAngle;
};

TEST(PatternGenerators, RecipesGiveTheirTileShapes) {
  PatternRecord fine = recipeOf(kLatticeDots, 30, 30, 15);
  fine.fineAngle = 1;
  const std::vector<ShapeCase> cases = {
      {"random dots, one-pixel cells: noise", recipeOf(kRandomDots, 30, 3), kNoise, 256, 256, 1, 0},
      {"hexagonal dots, one-pixel cells: noise", recipeOf(kHexDots, 30, 3), kNoise, 256, 256, 1, 0},
      {"random dots", recipeOf(kRandomDots, 30, 30), kRandomDots, 512, 512, 1, 0},
      {"lattice at 0°, 10-pixel cells", recipeOf(kLatticeDots, 30, 30), kLatticeDots, 10, 10, 1, 0},
      {"lattice at 45°", recipeOf(kLatticeDots, 30, 30, 45), kLatticeDots, 14, 14, 1, 0},
      {"lattice at 180°", recipeOf(kLatticeDots, 30, 30, 180), kLatticeDots, 9, 9, 1, 0},
      {"lattice at a free angle", recipeOf(kLatticeDots, 30, 30, 30.5), kLatticeDots, 10, 10, 1, 30.5},
      {"lattice at a fine angle", fine, kLatticeDots, 200, 200, 20, 15},
      // 200-pixel cells at 1°: u = 200, v = 3 would need a tile 40009 pixels wide.
      {"lattice tile too large", recipeOf(kLatticeDots, 10, 200, 1), kLatticeDots, 200, 200, 1, 1},
      // 2-pixel cells at 225°: both lattice components round to 0.
      {"lattice without a side", recipeOf(kLatticeDots, 10, 2, 225), kLatticeDots, 2, 2, 1, 225},
      {"square checker at 45°", recipeOf(kSquareChecker, 30, 30, 45), kSquareChecker, 14, 14, 1, 0},
      {"square checker at 60°", recipeOf(kSquareChecker, 30, 30, 60), kSquareChecker, 14, 14, 1, 15},
      {"circle checker at 0°", recipeOf(kCircleChecker, 30, 30, 0), kCircleChecker, 14, 14, 1, 315},
      {"diamond, odd side made even", recipeOf(kDiamondDots, 10, 6.5, 45), kDiamondDots, 10, 10, 1, 0},
      {"hexagonal dots", recipeOf(kHexDots, 30, 30, 20), kHexDots, 20, 17, 1, 20},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PatternRecord tile = GeneratePatternTile(c.recipe);
    EXPECT_EQ(tile.kind, c.kind);
    EXPECT_EQ(tile.width, c.width);
    EXPECT_EQ(tile.height, c.height);
    EXPECT_EQ(tile.scale, c.scale);
    EXPECT_DOUBLE_EQ(tile.lookupAngle, c.lookupAngle);
    EXPECT_EQ(tile.fineAngle, c.recipe.fineAngle);
    EXPECT_EQ(tile.pixels.size(), std::size_t{tile.width} * tile.height);
  }
}

TEST(PatternGenerators, DotsPeakAtTheirCentresAndWrapAroundTheTile) {
  // Lattice at 0°, 10-pixel cells: one dot a cell, centred on the tile's corner, falling
  // off alike across the wrap to the last row and column and to the cell's middle.
  const PatternRecord lattice = GeneratePatternTile(recipeOf(kLatticeDots, 30, 30));
  EXPECT_EQ(lattice.at(0, 0), 255);
  for (const auto& [row, column] : std::vector<std::pair<int, int>>{{0, 1}, {0, 9}, {1, 0}, {9, 0}})
    EXPECT_GT(lattice.at(row, column), 240) << row << ", " << column;
  EXPECT_EQ(lattice.at(5, 5), 0);

  // Diamond dots of a 10 x 10 tile at (column 0, row 5) and (column 5, row 0); the first
  // continues in the last column, the second in the last row.
  const PatternRecord diamond = GeneratePatternTile(recipeOf(kDiamondDots, 10, 6.5));
  EXPECT_EQ(diamond.at(5, 0), 255);
  EXPECT_EQ(diamond.at(0, 5), 255);
  EXPECT_GT(diamond.at(5, 9), 200);
  EXPECT_GT(diamond.at(9, 5), 200);

  // Checkers: a cell and its inverse side by side.
  const PatternRecord checker = GeneratePatternTile(recipeOf(kSquareChecker, 30, 30, 45));
  ASSERT_EQ(checker.width, 14);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      ASSERT_EQ(checker.at(y, x) + checker.at(y, x + 7), 255);
      ASSERT_EQ(checker.at(y + 7, x) + checker.at(y, x), 255);
      ASSERT_EQ(checker.at(y + 7, x + 7), checker.at(y, x));
    }
  EXPECT_EQ(checker.at(3, 3), 0);  // the cell's centre, where its ramp starts
}

struct GoldenCase {
  const char* what;
  PatternRecord recipe;
  int width, height, distinctLevels;
  std::uint64_t digest;
};

// Whole tiles as MakePattern leaves them (generated, narrowed, equalised). A change of
// any of these changes what prints: only change them for a deliberate change of a
// generator, after looking at the new tiles.
TEST(PatternGenerators, MadeTilesMatchTheirGoldenDigests) {
  const std::vector<GoldenCase> cases = {
      {"noise", recipeOf(kNoise, 30, 30), 256, 256, 256, 0x68933d3a84924b69},
      {"random dots", recipeOf(kRandomDots, 40, 30), 512, 512, 53, 0xbd9094be81a2c69b},
      {"lattice at 0°", recipeOf(kLatticeDots, 30, 30), 10, 10, 96, 0xdeb98956c9836cc7},
      {"lattice at 45°", recipeOf(kLatticeDots, 30, 30, 45), 14, 14, 90, 0x86806fe0670aa819},
      // 15-pixel cells at 15°: u = 14, v = 4, a side of (14² + 4²) / 2.
      {"lattice at 15°", recipeOf(kLatticeDots, 20, 30, 15), 106, 106, 205, 0x6ae9b2a07e153de7},
      {"lattice at a free angle", recipeOf(kLatticeDots, 30, 30, 30.5), 10, 10, 81, 0x7869af6b2e210088},
      {"square checker", recipeOf(kSquareChecker, 30, 30, 45), 14, 14, 98, 0x8dd9324cbfb673f5},
      {"diamond", recipeOf(kDiamondDots, 20, 30, 45), 22, 22, 164, 0x22a2dad8ce5a2c0d},
      {"hexagonal dots", recipeOf(kHexDots, 30, 30, 20), 20, 17, 90, 0x665c2eecb4c02ff4},
      {"circle checker", recipeOf(kCircleChecker, 30, 30, 45), 14, 14, 98, 0xde46e625bf14277d},
      // 40 x 34 generated, 70 % of 40 columns kept.
      {"narrowed hexagonal dots", recipeOf(kHexDots, 30, 60, 0, 70), 28, 34, 173, 0xb6cf240866cf665b},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.what);
    PatternRecord recipe = c.recipe;
    const PatternRecord made = MakePattern(recipe);
    EXPECT_EQ(made.width, c.width);
    EXPECT_EQ(made.height, c.height);
    EXPECT_EQ(made.distinctLevels, c.distinctLevels);
    EXPECT_EQ(tileDigest(made), c.digest) << std::hex << "0x" << tileDigest(made);
  }
}

TEST(PatternGenerators, ATileDoesNotDependOnWhatTheProcessDrewBefore) {
  platform::resetRandomGeneratorForTesting();
  PatternRecord noiseRecipe = recipeOf(kNoise, 30, 30);
  PatternRecord dotsRecipe = recipeOf(kRandomDots, 40, 30);
  const PatternRecord firstNoise = MakePattern(noiseRecipe);
  const PatternRecord firstDots = MakePattern(dotsRecipe);

  for (int i = 0; i < 1000; ++i) RandomNext();
  const PatternRecord laterDots = MakePattern(dotsRecipe);
  const PatternRecord laterNoise = MakePattern(noiseRecipe);
  EXPECT_EQ(laterNoise.pixels, firstNoise.pixels);
  EXPECT_EQ(laterDots.pixels, firstDots.pixels);

  // The noise is the start of the sequence every process starts with, one low byte a pixel.
  RandomGenerator sequence;
  for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(firstNoise.pixels[i], sequence.next() & 0xFF) << i;
  // And the process-wide sequence was not moved by the patterns.
  platform::resetRandomGeneratorForTesting();
  for (int i = 0; i < 1000; ++i) RandomNext();
  const std::int32_t expectedNext = RandomNext();
  platform::resetRandomGeneratorForTesting();
  for (int i = 0; i < 1000; ++i) RandomNext();
  PatternRecord again = recipeOf(kRandomDots, 40, 30);
  (void)MakePattern(again);
  EXPECT_EQ(RandomNext(), expectedNext);
  platform::resetRandomGeneratorForTesting();
}

}  // namespace
