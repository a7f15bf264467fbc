#pragma once
// A pattern: a small tile of 8-bit threshold values that the print server's patterned and
// separation objects compare with image values, dot by dot, to decide where a dot prints.
// A pattern file either stores its tile or gives a recipe (kind, ruling, angle,
// resolution) from which the tile is generated.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/random/portable_random.h"

// The tile generators of a recipe; kStoredTile is a tile that comes with the file.
enum PatternKind : std::uint8_t {
  kStoredTile = 0,
  kNoise = 1,
  kRandomDots = 2,
  kLatticeDots = 3,
  kSquareChecker = 4,
  kDiamondDots = 5,
  kHexDots = 6,
  kCircleChecker = 7,
};

struct PatternRecord {
  std::uint8_t kind = kStoredTile;  // a PatternKind; files of the later versions may hold others
  std::uint8_t percent = 100;       // width of a generated tile in percent of its generated width
  std::uint8_t fineAngle = 0;       // lattice dots: generate at a finer scale and turn at lookup
  std::uint16_t levelCount = 0;     // threshold levels, 1..256; 0 means 256
  double angle = 0;                 // screen angle, degrees
  double ruling = 0;                // cells per centimetre
  double resolutionX = 0;           // tile pixels per millimetre across
  double resolutionY = 0;           // tile pixels per millimetre down
  std::array<std::uint8_t, 256> levelOutput{};  // output value of each level
  std::array<std::uint8_t, 256> levelInput{};   // input value of each level
  std::uint8_t scale = 1;           // lookup multiplier of positions
  std::uint16_t distinctLevels = 0;  // distinct tile values after equalisation
  std::uint16_t width = 0;          // tile pixels across, at least 1 in every record made here
  std::uint16_t height = 0;         // tile pixels down, at least 1 in every record made here
  double lookupAngle = 0;           // degrees the lookup turns the tile by; 0 none

  std::vector<std::uint8_t> pixels;  // width x height, row by row; a larger value is a later dot

  // Where this pattern's random sequence stands once its tile is made: lookups that draw
  // random numbers continue from here, whatever other patterns drew.
  RandomGenerator random;

  std::uint8_t& at(int row, int column) {
    return pixels[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column)];
  }
  std::uint8_t at(int row, int column) const {
    return pixels[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column)];
  }
};
