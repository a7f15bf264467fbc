#pragma once
// The sample's picture: an RGB TIFF written through the image layer, made of flat regions
// of one colour each, so that a print of it can be read back region by region. Its top
// half holds three stripes of pure cyan, magenta and yellow side by side (a third of the
// width each), its bottom half two rows of muted tiles through the hues in steps of 45
// degrees, a darker row over a lighter one.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace sample {

inline constexpr int kImageWidth = 96;
inline constexpr int kImageHeight = 64;
inline constexpr int kHueTiles = 8;  // across the width, each 12 pixels
inline constexpr int kTileRows = 2;  // down the bottom half, each 16 pixels

// A region of one colour: pixels x .. x + width - 1, y .. y + height - 1.
struct FlatRegion {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::array<std::uint8_t, 3> colour{};  // R, G, B
};

// Every region of the picture, the stripes first; together they cover it once.
std::vector<FlatRegion> FlatRegions();

// The colour of pixel (x, y), R, G, B.
std::array<std::uint8_t, 3> ImageColour(int x, int y);

platform::Status WriteSampleImage(const std::string& path);

// An RGB TIFF of `width` x `height` pixels whose pixel (x, y) has the colour `colour`
// gives, at `pixelsPerMm` (0: the file states no resolution).
using PixelColour = std::function<std::array<std::uint8_t, 3>(int x, int y)>;
platform::Status WriteImage(const std::string& path, int width, int height, double pixelsPerMm,
                            const PixelColour& colour);

}  // namespace sample
