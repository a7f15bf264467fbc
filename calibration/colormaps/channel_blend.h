#pragma once
// How the colour map builders lay one design channel's colour over the colour of the
// channels below it, shared by the RGB builder and the layered builder.

#include <array>
#include <cstdint>

namespace colormaps {

using Rgb = std::array<int, 3>;
// A channel's colour at one level, R, G, B.
using LevelColour = std::array<std::uint8_t, 3>;

// How a channel without weight darkens the mix: by a shift of 8 bits (the channels' own
// colours), by an integer division by 255, or by a rounded one (colourway colours).
enum class PlainMultiply { kShift, kDivide, kRound };

// A channel of `colour` at tint 0..255: white at tint 0, the full colour at tint 255, each
// component trunc(C t + (1 - t) 255) with t = tint / 255 in single precision.
LevelColour FloatLevelColour(const Rgb& colour, std::uint8_t tint);

// Multiplies the mix x by the channel's colour t at level `level` (1 .. levelCount - 1).
// A positive weight (percent) fades the mix toward white before the multiply, a negative
// one fades the channel's colour; without weight a white channel changes nothing and any
// other multiplies as `plain` says.
void MultiplyOver(Rgb& x, const LevelColour& t, int weight, int level, int levelCount, PlainMultiply plain);

}  // namespace colormaps
