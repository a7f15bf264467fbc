#include "printsrv/patterns/pattern_generators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <numeric>
#include <span>
#include <utility>

#include "printsrv/patterns/dot_offsets.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSqrt2 = std::numbers::sqrt2;
// sin 60°, the row spacing of a hexagonal packing in units of the dot spacing.
constexpr double kHexRowFactor = 0.8660254037844;
constexpr int kRandomDotsSide = 512;
constexpr int kNoiseSide = 256;
// A lattice tile side beyond this is generated at a finer scale and turned at lookup.
constexpr int kLargestLatticeSide = 2048;
// The fine path generates the cell about this many tile pixels wide.
constexpr double kFineCellPixels = 200;

// Whole tile pixels, dropping the fraction toward zero.
int wholePixels(double value) { return static_cast<int>(std::trunc(value)); }

// Tile pixels per screen cell.
double cellSize(const PatternRecord& recipe) { return recipe.resolutionX * 10 / recipe.ruling; }

// The number of points of a circular dot of `side` pixels across: 1.1 x side² covers the
// cell with some overlap, so that the darkest tones close up.
int circularDotPoints(double side) { return wholePixels(side * 1.1 * side); }

int wrap(int value, int modulus) {
  const int rest = value % modulus;
  return rest < 0 ? rest + modulus : rest;
}

PatternRecord newTile(const PatternRecord& recipe, int width, int height, int scale, double lookupAngle) {
  PatternRecord record = recipe;
  record.width = static_cast<std::uint16_t>(width);
  record.height = static_cast<std::uint16_t>(height);
  record.scale = static_cast<std::uint8_t>(std::clamp(scale, 1, 255));
  record.lookupAngle = lookupAngle;
  record.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  return record;
}

// Raises the pixels of one dot centred at column a, row b: point k of the offsets gets
// 255 − k × 255 / (n − 1), the tile keeping the larger value where dots meet.
void stampDot(PatternRecord& record, int a, int b, std::span<const DotOffset> offsets) {
  const int n = static_cast<int>(offsets.size());
  for (int k = 0; k < n; ++k) {
    std::uint8_t& pixel = record.at(wrap(b + offsets[k].dy, record.height), wrap(a + offsets[k].dx, record.width));
    pixel = std::max(pixel, static_cast<std::uint8_t>(255 - k * 255 / (n - 1)));
  }
}

// The lookup turn of the checker and diamond tiles, whose dots already stand at 45°.
double turnFromDiagonal(double angle) { return angle == 45 ? 0 : std::fmod(angle - 45 + 360, 360); }

// A square tile with a dot in each corner, turned at lookup by the screen angle; `scale`
// times finer than one cell when the angle is fine.
PatternRecord cornerDots(const PatternRecord& recipe, int scale) {
  const double side = scale * cellSize(recipe);
  const int n = circularDotPoints(side);
  if (n < 2) return GenerateNoise(recipe);
  const int b = wholePixels(side);
  PatternRecord record = newTile(recipe, b, b, scale, recipe.angle);
  const std::span<const DotOffset> offsets = CircularOffsets(static_cast<std::size_t>(n));
  const std::array<std::pair<int, int>, 4> corners = {{{0, 0}, {b - 1, 0}, {0, b - 1}, {b - 1, b - 1}}};
  for (const auto& [column, row] : corners) stampDot(record, column, row, offsets);
  return record;
}

PatternRecord finePath(const PatternRecord& recipe) {
  return cornerDots(recipe, std::max(1, wholePixels(kFineCellPixels / cellSize(recipe))));
}

PatternRecord freeAnglePath(const PatternRecord& recipe) { return cornerDots(recipe, 1); }

}  // namespace

PatternRecord GenerateNoise(const PatternRecord& recipe) {
  PatternRecord record = newTile(recipe, kNoiseSide, kNoiseSide, 1, 0);
  record.kind = kNoise;
  for (std::uint8_t& pixel : record.pixels) pixel = static_cast<std::uint8_t>(record.random.next() & 0xFF);
  return record;
}

PatternRecord GenerateRandomDots(const PatternRecord& recipe) {
  const int side = wholePixels(cellSize(recipe));
  const int n = circularDotPoints(side);
  if (n < 2) return GenerateNoise(recipe);
  const std::span<const DotOffset> offsets = CircularOffsets(static_cast<std::size_t>(n));
  PatternRecord record = newTile(recipe, kRandomDotsSide, kRandomDotsSide, 1, 0);

  // A place is free while its pixel is at most the threshold; after every 65 misses the
  // threshold rises by one, so placing ends even on a crowded tile.
  const int dots = (kRandomDotsSide * kRandomDotsSide / n) * 2;
  int threshold = 8;
  int misses = 0;
  for (int placed = 0; placed < dots;) {
    if (misses > 64) {
      misses = 0;
      ++threshold;
    }
    const int column = record.random.next() % kRandomDotsSide;
    const int row = record.random.next() % kRandomDotsSide;
    if (record.at(row, column) > threshold) {
      ++misses;
    } else {
      stampDot(record, column, row, offsets);
      ++placed;
    }
  }
  return record;
}

PatternRecord GenerateLatticeDots(const PatternRecord& recipe) {
  if (recipe.fineAngle) return finePath(recipe);
  if (recipe.angle - std::trunc(recipe.angle) > 0.01) return freeAnglePath(recipe);

  // The lattice vector (u, v) of one cell at the screen angle, rounded to whole pixels;
  // the smallest square tile that repeats the lattice has the side c.
  const double m = cellSize(recipe);
  const double radians = recipe.angle * kPi / 180;
  const int u = wholePixels(std::cos(radians) * m + 0.5);
  const int v = wholePixels(std::sin(radians) * m + 0.5);
  // Cells so small that both components round to 0 have no lattice tile.
  if (u == 0 && v == 0) return freeAnglePath(recipe);
  const long long side = u != 0 && v != 0 ? (static_cast<long long>(u) * u + static_cast<long long>(v) * v) /
                                                std::gcd(std::abs(u), std::abs(v))
                                          : std::max(std::abs(u), std::abs(v));
  if (side > kLargestLatticeSide) {
    PatternRecord record = finePath(recipe);
    record.fineAngle = 0;
    return record;
  }

  const int n = circularDotPoints(m);
  if (n < 2) return GenerateNoise(recipe);
  const int c = static_cast<int>(side);
  PatternRecord record = newTile(recipe, c, c, 1, 0);
  const std::span<const DotOffset> offsets = CircularOffsets(static_cast<std::size_t>(n));
  const int repeats = wholePixels((c / m + 1) * 2);
  for (int i = 0; i <= repeats; ++i)
    for (int j = 0; j <= repeats; ++j) stampDot(record, i * v + j * u, i * u - j * v, offsets);
  return record;
}

PatternRecord GenerateCheckerDots(const PatternRecord& recipe) {
  const int w = wholePixels(recipe.resolutionX * kSqrt2 * 5 / recipe.ruling);
  const int half = w / 2;
  const bool square = recipe.kind == kSquareChecker;
  const double diagonal = w * kSqrt2;
  const int n = square ? wholePixels(w * w * 1.1 * kSqrt2) : wholePixels(diagonal * diagonal * 1.1);
  if (n < 2) return GenerateNoise(recipe);
  std::vector<DotOffset> squareOffsets;
  std::span<const DotOffset> offsets;
  if (square) {
    squareOffsets = SquareOffsets(static_cast<std::size_t>(n));
    offsets = squareOffsets;
  } else {
    offsets = CircularOffsets(static_cast<std::size_t>(n));
  }

  // One cell with a dot ramp of 0..127 from its centre, then the tile of four cells: the
  // cell and its inverse in a checkerboard, so dots and holes alternate.
  const int cellSide = w + 1;
  std::vector<std::uint8_t> cell(static_cast<std::size_t>(cellSide) * static_cast<std::size_t>(cellSide), 0);
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    const int column = half + offsets[k].dx;
    const int row = half + offsets[k].dy;
    if (column < 0 || column > w || row < 0 || row > w) continue;
    cell[static_cast<std::size_t>(row) * static_cast<std::size_t>(cellSide) + static_cast<std::size_t>(column)] =
        static_cast<std::uint8_t>(k * 128 / offsets.size());
  }
  PatternRecord record = newTile(recipe, 2 * w, 2 * w, 1, turnFromDiagonal(recipe.angle));
  for (int y = 0; y < w; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint8_t value = cell[static_cast<std::size_t>(y) * static_cast<std::size_t>(cellSide) + static_cast<std::size_t>(x)];
      record.at(y, x) = value;
      record.at(y, x + w) = static_cast<std::uint8_t>(255 - value);
      record.at(y + w, x) = static_cast<std::uint8_t>(255 - value);
      record.at(y + w, x + w) = value;
    }
  }
  return record;
}

PatternRecord GenerateDiamondDots(const PatternRecord& recipe) {
  int f = wholePixels(recipe.resolutionX * 10 * kSqrt2 / recipe.ruling);
  if (f % 2 != 0) ++f;  // the two dots sit at half the side
  const int n = wholePixels(f * f * 1.1 * kSqrt2);
  const int dotPoints = wholePixels(n * 0.5);
  if (dotPoints < 2) return GenerateNoise(recipe);
  const std::vector<DotOffset> offsets = DiamondOffsets(static_cast<std::size_t>(dotPoints));
  PatternRecord record = newTile(recipe, f, f, 1, turnFromDiagonal(recipe.angle));
  stampDot(record, 0, f / 2, offsets);
  stampDot(record, f / 2, 0, offsets);
  return record;
}

PatternRecord GenerateHexDots(const PatternRecord& recipe) {
  const int d = wholePixels(cellSize(recipe));
  const int h = d / 2;
  const int n = circularDotPoints(d);
  if (n < 2) return GenerateNoise(recipe);
  const std::span<const DotOffset> offsets = CircularOffsets(static_cast<std::size_t>(n));
  PatternRecord record = newTile(recipe, 2 * d, wholePixels(2 * d * kHexRowFactor), 1, recipe.angle);
  // Two dots on one row and two on the row between them, half a spacing across.
  const int e = wholePixels(d * kHexRowFactor + h);
  const std::array<std::pair<int, int>, 4> centres = {{{h, h}, {d + h, h}, {0, e}, {d, e}}};
  for (const auto& [column, row] : centres) stampDot(record, column, row, offsets);
  return record;
}

PatternRecord GeneratePatternTile(const PatternRecord& recipe) {
  switch (recipe.kind) {
    case kNoise: return GenerateNoise(recipe);
    case kRandomDots: return GenerateRandomDots(recipe);
    case kLatticeDots: return GenerateLatticeDots(recipe);
    case kSquareChecker:
    case kCircleChecker: return GenerateCheckerDots(recipe);
    case kDiamondDots: return GenerateDiamondDots(recipe);
    case kHexDots: return GenerateHexDots(recipe);
    default: return GenerateNoise(recipe);
  }
}
