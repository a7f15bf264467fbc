/*
 * Converts one RGB triple to ink amounts in a fixed order of steps. It clamps the components,
 * derives the HSV saturation and a hue scaled by 600 per sextant, and turns that hue into a
 * position in the hue map. It then fills the hue's ink and the next one from the ramp table,
 * scaled by saturation. Neutral colours may instead take the extra-black row for their darkness.
 * Ink 0, when there is one, receives 255 less the largest component, and an ink limit may scale
 * the other inks down last. Each step reads what the earlier ones wrote, so the order matters.
 */
#pragma once
// The hue separation written the plain way, one step after another in double as HSV
// states it: the reference the calibration's own separation must match bit for bit
// whatever shortcuts it takes.

#include <algorithm>
#include <cstdint>
#include <span>

#include "calibration/object/klt_v600.h"

namespace separation_reference {

// Saturates to the byte range, so 300 gives 255 and -5 gives 0; the manual extra-black sum and the
// ink-limit subtraction both rely on this.
inline std::uint8_t clampByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

inline std::uint8_t roundedAmount(double x) {
  // The negated comparison sends zero, negative and NaN products to 0.
  if (!(x > 0.0)) return 0;
  // Rounds half up below 255, so 12.5 gives 13 and 254.4 gives 254; 255 and above give 255.
  return x >= 255.0 ? std::uint8_t{255} : static_cast<std::uint8_t>(static_cast<int>(x + 0.5));
}

// As KLT_CLASS_V600::SeparateRgb.
inline void SeparateRgb(const KLT_CLASS_V600& calibration, int map, int red, int green, int blue,
                        std::span<std::uint8_t> inks, std::int32_t flags) {
  constexpr int kHueCircle = static_cast<int>(kHueMapPositions);
  const CalibrationParms& parms = calibration.parms;
  // The number of inks written is bounded by the span and by kChannelSlots, so no write below
  // leaves the span.
  const int n = std::clamp(calibration.channelCount, 0, static_cast<int>(std::min(inks.size(), kChannelSlots)));
  // The process count is kept within the channel count, itself clamped to kMaxCalibrationChannels;
  // it bounds the hue pair below.
  const int m =
      std::clamp(calibration.processChannelCount, 0, std::clamp(calibration.channelCount, 0, kMaxCalibrationChannels));
  red = std::clamp(red, 0, 255);
  green = std::clamp(green, 0, 255);
  blue = std::clamp(blue, 0, 255);

  const int max = std::max({red, green, blue});
  const int min = std::min({red, green, blue});
  // Darkness indexes the UCR curve and the extra-black table and becomes ink 0, so it must stay in
  // 0..255, which the clamps above ensure.
  const int darkness = 255 - max;
  const double delta = max - min;
  // Black (max 0) gives saturation 0 and so takes the neutral path.
  double saturation = max > 0 ? delta / max : 0.0;
  double hue = 0;
  if (saturation > 0) {
    // For (255, 128, 0) red is largest and delta is 255, so hue = 600 * 128 / 255 ≈ 301.2.
    if (red == max)
      hue = 600 * ((green - blue) / delta);
    else if (green == max)
      hue = 600 * ((blue - red) / delta + 2);
    else
      hue = 600 * ((red - green) / delta + 4);
    // Only the red branch can go negative, when blue exceeds green, so one wrap by the circle is
    // enough.
    if (hue < 0) hue += kHueCircle;
  }
  // The 300 offset rotates the hue before lookup: 301.2 rounds to 301 and becomes 601.
  const int turned = static_cast<int>(hue + 0.5) + 300;
  // The second modulo keeps the position non-negative and below the circle size.
  const auto position = static_cast<std::size_t>(((turned % kHueCircle) + kHueCircle) % kHueCircle);

  // UCR needs both a nonzero low byte of ucrChoice and the caller's flag; it scales saturation by
  // the curve entry for this darkness.
  if ((parms.ucrChoice & 0xFF) != 0 && (flags & kSeparateUcr) != 0)
    saturation *= parms.UcrCurve[static_cast<std::size_t>(darkness)];
  // A curve value that makes saturation negative or NaN is treated as neutral.
  if (!(saturation > 0)) saturation = 0;

  std::fill_n(inks.begin(), n, std::uint8_t{0});
  // Map 1 selects the second tables; any other value selects the first.
  const auto& channelMap = map == 1 ? calibration.secondHueChannelMap : calibration.HueChannelMap;
  const auto& ramp = map == 1 ? calibration.secondHueRampTable : calibration.HueRampTable;
  const int e = channelMap[position];
  // The ink after e wraps to 1 when e + 1 reaches the process count; with a count of 2 and e = 1
  // this makes f equal e.
  const int f = e + 1 == m ? 1 : e + 1;
  // Only an entry in 1..m-1 names a usable pair; entry 0 or a value of m or more writes no hue
  // ink.
  const bool pair = e >= 1 && e < m;

  const std::int32_t extraBlackLevels = parms.extraBlackLevels;
  const auto& extraBlack = calibration.ExtraBlackTable[static_cast<std::size_t>(darkness)];
  if (saturation != 0) {
    const std::uint8_t first = roundedAmount(ramp[position][0] * saturation);
    const std::uint8_t second = roundedAmount(ramp[position][1] * saturation);
    // When both ramp amounts land on one ink, the larger is kept rather than summed.
    if (pair && e == f) {
      if (e < n) inks[static_cast<std::size_t>(e)] = std::max(first, second);
    } else if (pair) {
      if (e < n) inks[static_cast<std::size_t>(e)] = first;
      if (f < n) inks[static_cast<std::size_t>(f)] = second;
    }
  } else if (!calibration.manualExtraBlack && (flags & kSeparateNeutralExtraBlack) != 0 && max < extraBlackLevels) {
    // Ink i takes table column i - 1, so the table has no column for ink 0.
    for (int i = 1; i < n; ++i) inks[static_cast<std::size_t>(i)] = extraBlack[static_cast<std::size_t>(i - 1)];
  }
  // Manual extra black is added on top of whatever the hue or neutral step wrote, saturating at
  // 255.
  if (calibration.manualExtraBlack && max < extraBlackLevels)
    for (int i = 1; i < n; ++i)
      inks[static_cast<std::size_t>(i)] =
          clampByte(inks[static_cast<std::size_t>(i)] + extraBlack[static_cast<std::size_t>(i - 1)]);
  // Written after the hue and extra-black steps, so ink 0 holds the darkness whatever they did.
  if (n > 0) inks[0] = static_cast<std::uint8_t>(darkness);

  if (parms.rgbInkLimit != 0 && (flags & kSeparateInkLimit) != 0 && n > 0) {
    // Counts an ink only when it belongs to a valid pair and lies within the written range.
    auto held = [&](int channel) { return pair && channel < n ? inks[static_cast<std::size_t>(channel)] : 0; };
    const int pairInk = held(e) + (f != e ? held(f) : 0);
    // Percent coverage of ink 0 plus the pair: ink 0 at 200 and a pair of 100 gives 300 * 100 /
    // 255 = 117.
    const int total = (inks[0] + pairInk) * 100 / 255;
    if (total > parms.rgbInkLimit) {
      // With a limit of 100 this gives an excess of (117 - 100) / 2 = 8.5.
      const double excess = (total - static_cast<double>(parms.rgbInkLimit)) / 2.0;
      for (int i = 1; i < n; ++i) {
        std::uint8_t& ink = inks[static_cast<std::size_t>(i)];
        // Every ink but ink 0 loses its own share: 100 * 8.5 / 100 = 8.5, truncated to 8, leaves
        // 92.
        ink = clampByte(ink - static_cast<int>(std::min(ink * excess / 100, 255.0)));
      }
    }
  }
}

}  // namespace separation_reference
