/*
 * Turns a recipe into a finished tile. MakePattern limits the recipe, generates a tile through
 * GeneratePatternTile, narrows it to percent of its width, equalises it with NormalizePattern and
 * copies resolutionX to resolutionY. Stored-tile kinds get a zeroed tile instead, which the reader
 * fills and equalises itself.
 */
#include "printsrv/patterns/pattern_making.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "printsrv/patterns/pattern_generators.h"

namespace {

constexpr int kMostLevels = 256;

void limitRecipe(PatternRecord& recipe) {
  if (recipe.levelCount == 0) recipe.levelCount = kMostLevels;
  recipe.ruling = std::clamp(recipe.ruling, 1.0, 100.0);
  // Clamped after ruling so the bounds use the limited ruling: ruling 60 allows 6 to 1200.
  recipe.resolutionX = std::clamp(recipe.resolutionX, recipe.ruling / 10, 20 * recipe.ruling);
  recipe.percent = std::clamp<std::uint8_t>(recipe.percent, 10, 100);
  // fmod keeps the sign: 400 becomes 40, -30 stays -30.
  recipe.angle = std::fmod(recipe.angle, 360);
}

// Keeps `percent` of the tile's width: source column x lands on x × percent / 100, a later
// column replacing an earlier one. A tile narrower than 100 / percent keeps one column.
void narrow(PatternRecord& record) {
  const int width = record.width;
  const int percent = record.percent;
  // Width 10 at 50 percent: columns 0..9 land on 0,0,1,1,…,4,4, and the odd columns win; std::min
  // keeps a width forced up to 1 in range.
  const int narrowed = std::max(1, width * percent / 100);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(narrowed) * record.height);
  for (int row = 0; row < record.height; ++row) {
    std::uint8_t* target = pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(narrowed);
    for (int x = 0; x < width; ++x) target[std::min(x * percent / 100, narrowed - 1)] = record.at(row, x);
  }
  record.pixels = std::move(pixels);
  record.width = static_cast<std::uint16_t>(narrowed);
}

}  // namespace

PatternRecord MakePattern(PatternRecord& recipe) {
  limitRecipe(recipe);
  if (recipe.kind < kNoise || recipe.kind > kCircleChecker) {
    PatternRecord record = recipe;
    record.pixels.assign(static_cast<std::size_t>(recipe.width) * recipe.height, 0);
    return record;
  }
  PatternRecord record = GeneratePatternTile(recipe);
  if (record.percent < 100) narrow(record);
  NormalizePattern(record);
  record.resolutionY = record.resolutionX;
  return record;
}

void NormalizePattern(PatternRecord& record) {
  if (record.kind == kNoise) {
    record.distinctLevels = 256;
  } else {
    std::array<std::size_t, 256> counts{};
    for (std::uint8_t pixel : record.pixels) ++counts[pixel];
    // At least 1, so an empty tile does not divide by zero.
    const std::size_t total = std::max<std::size_t>(record.pixels.size(), 1);
    std::array<std::uint8_t, 256> equalised{};
    std::size_t atOrBelow = 0;
    int distinct = 0;
    for (std::size_t value = 0; value < counts.size(); ++value) {
      if (counts[value] == 0) continue;
      atOrBelow += counts[value];
      // Cumulative share: pixels {0,0,128,255} give 0→127, 128→191, 255→255 and three distinct
      // levels.
      equalised[value] = static_cast<std::uint8_t>(atOrBelow * 255 / total);
      ++distinct;
    }
    for (std::uint8_t& pixel : record.pixels) pixel = equalised[pixel];
    record.distinctLevels = static_cast<std::uint16_t>(distinct);
  }

  if (record.levelCount == 0) record.levelCount = kMostLevels;
  const int levels = std::min<int>(record.levelCount, kMostLevels);
  for (int k = 0; k < levels; ++k) {
    // Five levels give 0, 63, 127, 191, 255; one level gives 0. Entries past levels keep their old
    // values.
    const auto value = static_cast<std::uint8_t>(k * 255 / std::max(levels - 1, 1));
    record.levelOutput[static_cast<std::size_t>(k)] = value;
    record.levelInput[static_cast<std::size_t>(k)] = value;
  }
}
