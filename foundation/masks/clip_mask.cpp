#include "foundation/masks/clip_mask.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kPixelBytes = 4;
constexpr std::size_t kAlpha = 3;
constexpr std::size_t kStackStep = 0x4000;  // points the stack holds at first

bool IsOpaque(const std::uint8_t* pixel) { return pixel[kAlpha] != 0; }

// Whether a pixel takes part in the fill: opaque and near the seed's colour.
class SeedColour {
 public:
  explicit SeedColour(const std::uint8_t* seed) : c0_(seed[0]), c1_(seed[1]), c2_(seed[2]) {}

  bool matches(const std::uint8_t* pixel) const {
    return IsOpaque(pixel) &&
           std::abs(pixel[0] - c0_) + std::abs(pixel[1] - c1_) + std::abs(pixel[2] - c2_) <= kWandTolerance;
  }

 private:
  int c0_, c1_, c2_;
};

// The neighbourhood code of a pixel: one bit per opaque neighbour, from the highest bit
// down north-west, west, south-west, south, south-east, east, north-east, north.
enum NeighbourBit : unsigned {
  kNorth = 1,
  kNorthEast = 2,
  kEast = 4,
  kSouthEast = 8,
  kSouth = 16,
  kSouthWest = 32,
  kWest = 64,
  kNorthWest = 128,
};

// The neighbourhoods with three to five opaque neighbours in which a pixel is an edge
// pixel to peel off: the opaque neighbours lie together on one side of it.
constexpr std::array<std::uint8_t, 42> kErodedCodes = {
    0xF8, 0xF1, 0xF0, 0xE5, 0xE3, 0xE1, 0xE0, 0xD8, 0xD1, 0xC7, 0xC5, 0xC3, 0xC1, 0x8F,
    0x8D, 0x87, 0x83, 0x7C, 0x79, 0x78, 0x74, 0x71, 0x70, 0x65, 0x63, 0x5E, 0x5C, 0x59,
    0x56, 0x4F, 0x47, 0x3E, 0x3C, 0x38, 0x36, 0x1F, 0x1E, 0x1D, 0x1C, 0x0F, 0x0E, 0x07,
};

constexpr std::array<bool, 256> MakeErosionTable() {
  std::array<bool, 256> erodes{};
  // Two opaque neighbours: a corner of the area, one neighbour across a side and one
  // above or below. A thin line (west and east) or a diagonal stays.
  for (const unsigned across : {kWest, kEast})
    for (const unsigned upDown : {kNorth, kSouth}) erodes[across | upDown] = true;
  for (const std::uint8_t code : kErodedCodes) erodes[code] = true;
  return erodes;
}

constexpr std::array<bool, 256> kErodes = MakeErosionTable();

constexpr bool HasOpaqueCount(unsigned code, int low, int high) {
  int count = 0;
  for (; code != 0; code &= code - 1) ++count;
  return count >= low && count <= high;
}

static_assert(std::all_of(kErodedCodes.begin(), kErodedCodes.end(),
                          [](std::uint8_t code) { return HasOpaqueCount(code, 3, 5); }),
              "the listed neighbourhoods have three to five opaque neighbours");

// Copies the opacity of one picture row into `flags` (width + 2 entries, the two ends left
// transparent), or makes the whole row transparent for a row outside the picture.
void CopyOpacity(const MaskImage& image, int y, std::uint8_t* flags) {
  std::memset(flags, 0, static_cast<std::size_t>(image.width) + 2);
  if (y < 0 || y >= image.height) return;
  const std::uint8_t* pixel = image.row(y);
  for (int x = 0; x < image.width; ++x, pixel += kPixelBytes) flags[x + 1] = IsOpaque(pixel) ? 1 : 0;
}

void ClearRow(const MaskImage& image, int y) {
  std::memset(image.row(y), 0, static_cast<std::size_t>(image.width) * kPixelBytes);
}

// One erosion pass. above, current and below are the opacity at the start of the pass of
// the rows around the one being decided, indexed by column + 1.
void ErodeOnce(const MaskImage& image, std::uint8_t* above, std::uint8_t* current, std::uint8_t* below) {
  ClearRow(image, 0);
  CopyOpacity(image, -1, above);
  CopyOpacity(image, 0, current);
  for (int y = 0; y < image.height; ++y) {
    CopyOpacity(image, y + 1, below);
    std::uint8_t* pixel = image.row(y);
    for (int x = 1; x <= image.width; ++x, pixel += kPixelBytes) {
      if (current[x] == 0) continue;
      const unsigned code = above[x - 1] * kNorthWest + current[x - 1] * kWest + below[x - 1] * kSouthWest +
                            below[x] * kSouth + below[x + 1] * kSouthEast + current[x + 1] * kEast +
                            above[x + 1] * kNorthEast + above[x] * kNorth;
      if (kErodes[code]) pixel[kAlpha] = 0;
    }
    std::uint8_t* const oldest = above;
    above = current;
    current = below;
    below = oldest;
  }
  ClearRow(image, image.height - 1);
}

}  // namespace

void MagicWandClear(MaskImage image, int column, int row, ClipMaskWorkspace& work) {
  if (!image.usable() || column < 0 || column >= image.width || row < 0 || row >= image.height) return;
  const SeedColour seed(image.row(row) + static_cast<std::size_t>(column) * kPixelBytes);
  const int width = image.width;

  std::vector<ClipMaskWorkspace::Point>& stack = work.stack_;
  stack.clear();
  stack.reserve(kStackStep);
  stack.push_back({row, column});
  while (!stack.empty()) {
    const ClipMaskWorkspace::Point point = stack.back();
    stack.pop_back();
    std::uint8_t* const pixels = image.row(point.row);
    const auto at = [pixels](int x) { return pixels + static_cast<std::size_t>(x) * kPixelBytes; };

    // The run through the point; left and right end on the first pixels that do not
    // match, so the rows above and below are scanned one pixel wider on each side and
    // runs that touch this one only at a corner are taken too.
    int left = point.column;
    for (; left >= 0 && seed.matches(at(left)); --left) at(left)[kAlpha] = 0;
    int right = point.column + 1;
    for (; right < width && seed.matches(at(right)); ++right) at(right)[kAlpha] = 0;
    left = std::max(left, 0);
    right = std::min(right, width - 1);

    for (const int next : {point.row - 1, point.row + 1}) {
      if (next < 0 || next >= image.height) continue;
      const std::uint8_t* pixel = image.row(next) + static_cast<std::size_t>(left) * kPixelBytes;
      bool inRun = false;
      for (int x = left; x <= right; ++x, pixel += kPixelBytes) {
        const bool matches = seed.matches(pixel);
        if (matches && !inRun) stack.push_back({next, x});
        inRun = matches;
      }
    }
  }
}

void ClearBackgroundAtCorners(MaskImage image, ClipMaskWorkspace& work) {
  if (!image.usable()) return;
  const int right = image.width - 1;
  const int bottom = image.height - 1;
  MagicWandClear(image, 0, 0, work);
  MagicWandClear(image, right, 0, work);
  MagicWandClear(image, right, bottom, work);
  MagicWandClear(image, 0, bottom, work);
}

void ErodeMask(MaskImage image, int level, ClipMaskWorkspace& work) {
  if (!image.usable() || level <= 1) return;
  const std::size_t rowFlags = static_cast<std::size_t>(image.width) + 2;
  work.rowAlpha_.resize(rowFlags * 3);
  std::uint8_t* const flags = work.rowAlpha_.data();
  for (int pass = 1; pass < level; ++pass) ErodeOnce(image, flags, flags + rowFlags, flags + 2 * rowFlags);
}
