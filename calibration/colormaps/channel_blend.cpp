/*
 * Lays one channel's colour over the colour mixed so far, multiplicatively in 0..255 RGB.
 * FloatLevelColour gives a channel's colour at a tint, and MultiplyOver applies it, fading first
 * when the channel has a weight.
 */
#include "calibration/colormaps/channel_blend.h"

#include <algorithm>

namespace colormaps {
namespace {

constexpr std::uint8_t kWhite = 255;

// Truncates toward zero before clamping, so 255.9 gives 255 and -0.5 gives 0.
int clampComponent(double value) { return std::clamp(static_cast<int>(value), 0, 255); }

}  // namespace

LevelColour FloatLevelColour(const Rgb& colour, std::uint8_t tint) {
  const float t = static_cast<float>(tint) / 255.0F;
  LevelColour level{};
  for (std::size_t i = 0; i < 3; ++i)
    level[i] = static_cast<std::uint8_t>(static_cast<float>(colour[i]) * t + (1.0F - t) * 255.0F);
  return level;
}

void MultiplyOver(Rgb& x, const LevelColour& t, int weight, int level, int levelCount, PlainMultiply plain) {
  if (weight != 0) {
    // Levels run to levelCount - 1 >= level >= 1 here, so the division is by at least 1.
    const double share = static_cast<double>(weight) * level / ((levelCount - 1) * 100.0);
    for (std::size_t i = 0; i < 3; ++i) {
      if (weight > 0) {
        const double f = 1.0 - share;
        x[i] = clampComponent((x[i] * f + (1.0 - f) * 255.0) * t[i] / 255.0);
      } else {
        const double f = 1.0 + share;
        x[i] = clampComponent((t[i] * f + (1.0 - f) * 255.0) * x[i] / 255.0);
      }
    }
    return;
  }
  // Without this return, kShift would darken a white mix, since 255 * 255 >> 8 = 254.
  if (t[0] == kWhite && t[1] == kWhite && t[2] == kWhite) return;
  for (std::size_t i = 0; i < 3; ++i) {
    switch (plain) {
      case PlainMultiply::kShift:
        // Rounds down a shade more than a division by 255: 200 over 255 gives 199 here but 200
        // under kDivide.
        x[i] = (x[i] * t[i]) >> 8;
        break;
      case PlainMultiply::kDivide:
        x[i] = x[i] * t[i] / 255;
        break;
      case PlainMultiply::kRound:
        x[i] = static_cast<int>(x[i] * t[i] / 255.0 + 0.5);
        break;
    }
  }
}

}  // namespace colormaps
