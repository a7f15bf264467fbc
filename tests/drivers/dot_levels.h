#pragma once
// The drop level of each pixel of a halftoned line as the plug-ins send it: 1 or 2 bits a
// pixel, the first pixel in the high bits of the first byte.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace driver_test {

inline std::vector<int> DotLevels(std::span<const std::uint8_t> bytes, int bitsPerPixel, int width) {
  std::vector<int> levels(static_cast<std::size_t>(std::max(width, 0)), 0);
  const int bits = std::max(bitsPerPixel, 1);
  const int perByte = 8 / bits;
  const int mask = (1 << bits) - 1;
  for (int x = 0; x < width; ++x) {
    const std::size_t byte = static_cast<std::size_t>(x / perByte);
    if (byte >= bytes.size()) break;
    const int shift = 8 - bits * (x % perByte + 1);
    levels[static_cast<std::size_t>(x)] = (bytes[byte] >> shift) & mask;
  }
  return levels;
}

}  // namespace driver_test
