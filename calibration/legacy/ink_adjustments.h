#pragma once
// The adjustments a legacy separation makes to an ink vector after the hue model: the
// extra black of deep shadows, the substitution of light black by a mix of colour inks
// (from the folder's `ablack`), the white inks, and the ink limit word of `inklimit`.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "calibration/object/calibration_types.h"

namespace legacy {

// `ablack`: 128 rows (one per black amount) of 12 candidates of 28 bytes: 24 ink amounts
// and a float32 that holds the largest finite float after the row's last candidate.
inline constexpr std::size_t kAltBlackRows = 128;
inline constexpr std::size_t kAltBlackCandidates = 12;
inline constexpr std::size_t kAltBlackCandidateLength = 28;
inline constexpr std::size_t kAltBlackLength = kAltBlackRows * kAltBlackCandidates * kAltBlackCandidateLength;
using AltBlackTable = std::array<std::uint8_t, kAltBlackLength>;

using ExtraBlackRows = std::array<std::array<std::uint8_t, kChannelSlots>, 256>;

// The ink limit of an `inklimit` word: 0 for "Disable", else its leading whole number (0
// when it has none, so "disable" means no limit too).
std::int32_t InkLimitFromWord(std::string_view word);

// The first blank-separated word of an `inklimit` file, at most 31 characters of it.
std::string_view FirstWord(std::string_view text);

// Rows 256 - N to 255 get the densities of channels 0 .. channels - 1, falling off
// linearly from the full density at row 255 to 1/N of it; all other rows are 0. N is
// held to 0..256, densities to 0..255.
void BuildExtraBlackRows(int levels, std::span<const std::int32_t> densities, int channels, ExtraBlackRows& rows);

// Replaces the black of channel `black` in `inks` (channels entries) by the first of the
// row's candidates that fits without taking a channel past 255. A black of 40 to 87 keeps
// part of itself; 0 and 88 or more stay as they are.
void SubstituteBlack(const AltBlackTable& table, int channels, int black, std::span<std::uint8_t> inks);

// The white-ink rule of `mode` on a freshly separated cache entry: 1 white inks full and
// process inks 0 .. processInks - 1 off; 2 the same with the white less the black; 3 white
// inks full for near-white colours only. Other modes change nothing. `whiteChannels`
// ends at its first 0.
void ApplyWhiteInk(int mode, std::span<const std::uint8_t> whiteChannels, int processInks, RgbInkCache& entry);

}  // namespace legacy
