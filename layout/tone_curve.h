#pragma once
// The tone table of an image object: its gamma, contrast and brightness settings as one
// lookup of 256 values, applied to the red, green and blue of its preview (and handed to
// the colour maps of the calibration).

#include <array>
#include <cstdint>

using ToneCurve = std::array<std::uint8_t, 256>;

// Contrast bends both halves of the range around the middle (0 = straight), gamma bends
// the whole range (0 = straight, positive brightens more strongly than negative darkens),
// and each step of brightness adds 5 levels. Settings beyond the sliders' range still give
// a curve: contrast below -10 flattens to the middle grey, and gamma at or below the point
// where its exponent would turn infinite keeps the steepest finite exponent.
ToneCurve BuildToneCurve(int gamma, int contrast, int brightness);
