/*
 * Converts RGB to process inks in two ways: PaperWhiteCmy rescales each component to the paper
 * before inverting it, and RgbToCmyk derives inks from the brightest component, blending toward
 * the default inks near black. Inputs are clamped with byteOf and all arithmetic is integer, so
 * divisions truncate.
 */
#include "foundation/colour/process_inks.h"

#include <algorithm>
#include <cstdlib>

namespace {

int byteOf(int value) { return std::clamp(value, 0, 255); }

}  // namespace

std::array<std::uint8_t, 3> PaperWhiteCmy::Convert(int red, int green, int blue, int black) const noexcept {
  const std::array<int, 3> colour = {byteOf(red), byteOf(green), byteOf(blue)};
  bool paper = true;
  for (std::size_t i = 0; i < 3; ++i) paper = paper && std::abs(colour[i] - paper_[i]) <= threshold_;
  if (paper) return {0, 0, 0};
  const int under = 255 - byteOf(black);
  std::array<std::uint8_t, 3> inks{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Example paper 240, component 120: light = 120 x 255 / 240 = 127, and with black 0 the ink is
    // 128.
    const int light = paper_[i] == 0 ? 255 : std::min(255, colour[i] * 255 / paper_[i]);
    inks[i] = static_cast<std::uint8_t>((255 - light) * under / 255);
  }
  return inks;
}

RgbToCmyk::Inks RgbToCmyk::Convert(int red, int green, int blue) const noexcept {
  const int r = byteOf(red), g = byteOf(green), b = byteOf(blue);
  const int m = std::max({r, g, b});
  if (m == 0) return defaults_;
  const int black = 255 - m;
  const Inks computed{static_cast<std::uint8_t>(255 - r * 255 / m), static_cast<std::uint8_t>(255 - g * 255 / m),
                      static_cast<std::uint8_t>(255 - b * 255 / m),
                      blackCurve_ ? (*blackCurve_)[static_cast<std::size_t>(black)] : static_cast<std::uint8_t>(black)};
  if (m >= threshold_) return computed;
  auto blend = [&](std::uint8_t from, std::uint8_t to) {
    // With threshold 4 and m = 2, each ink lies halfway from its default to its computed value.
    return static_cast<std::uint8_t>(from + (to - from) * m / threshold_);
  };
  return {blend(defaults_.cyan, computed.cyan), blend(defaults_.magenta, computed.magenta),
          blend(defaults_.yellow, computed.yellow), blend(defaults_.black, computed.black)};
}
