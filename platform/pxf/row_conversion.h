#pragma once
// Turns a decoded row (8-bit samples in the file's order, see image_source.h) into the
// rows that callers read: RGBA, RGB, palette indexes or ink channels. Only the pixels of
// the crop window are converted.

#include <cstdint>
#include <span>

#include "platform/pxf/image_source.h"

namespace platform::pxf {

// `count` pixels of a decoded row, from pixel `first` on.
struct RowWindow {
  int first = 0;
  int count = 0;
};

// Each function expects `samples` to hold the window's pixels and `out` to hold `count`
// pixels of its own layout; the caller checks both.

// 4 bytes a pixel: red, green, blue, alpha (255 without alpha).
void convertToRgba(const SampleLayout& layout, std::span<const std::uint8_t> samples, RowWindow window,
                   std::span<std::uint8_t> out);

// 3 bytes a pixel: red, green, blue.
void convertToRgb(const SampleLayout& layout, std::span<const std::uint8_t> samples, RowWindow window,
                  std::span<std::uint8_t> out);

// The palette model only: one index a pixel, 0 for an index past the file's palette.
void convertToIndices(const SampleLayout& layout, std::span<const std::uint8_t> samples, RowWindow window,
                      std::span<std::uint32_t> out);

// The level of the ground (channel 0) in every pixel: the fabric lies under the whole
// design.
inline constexpr std::uint8_t kGroundLevel = 255;

// Images with ink channels only: channelCount + 1 bytes a pixel, the leading byte the
// alpha (255 without alpha), then the ground's level and the ink channels in order.
void convertToChannels(const SampleLayout& layout, std::span<const std::uint8_t> samples, RowWindow window,
                       std::span<std::uint8_t> out);

}  // namespace platform::pxf
