#pragma once
// The sample's picture: an RGB TIFF written through the image layer. Its top half holds
// three stripes of pure cyan, magenta and yellow side by side (a third of the width
// each), its bottom half a ramp through the hues that fades to white downwards.

#include <array>
#include <cstdint>
#include <string>

#include "platform/result.h"

namespace sample {

inline constexpr int kImageWidth = 96;
inline constexpr int kImageHeight = 64;

// The colour of pixel (x, y), R, G, B.
std::array<std::uint8_t, 3> ImageColour(int x, int y);

platform::Status WriteSampleImage(const std::string& path);

}  // namespace sample
