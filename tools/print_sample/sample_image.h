#pragma once
// The sample's picture: an RGB TIFF written through the image layer. Its top half holds
// three stripes of pure cyan, magenta and yellow side by side (a third of the width
// each), its bottom half a ramp through the hues that fades to white downwards.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/result.h"

namespace sample {

inline constexpr int kImageWidth = 96;
inline constexpr int kImageHeight = 64;

// The colour of pixel (x, y), R, G, B.
std::array<std::uint8_t, 3> ImageColour(int x, int y);

platform::Status WriteSampleImage(const std::string& path);

// An RGB TIFF of `width` x `height` pixels whose pixel (x, y) has the colour `colour`
// gives, at `pixelsPerMm` (0: the file states no resolution).
using PixelColour = std::function<std::array<std::uint8_t, 3>(int x, int y)>;
platform::Status WriteImage(const std::string& path, int width, int height, double pixelsPerMm,
                            const PixelColour& colour);

}  // namespace sample
