#pragma once
// The colour readout of the crop dialog: the colour under the cursor and, with a
// calibration open, the ink values it would print with.

#include <array>
#include <string>

class KLT_CLASS;

// "RGB: r g b", then, with a calibration, "CHANNELS: " and an entry "<code>=<percent>%, "
// per channel of the calibration (its short ink code, "x" for an ink the table lacks);
// the second line is empty without one. The calibration is used on the calling thread.
std::array<std::string, 2> ColourReadout(int red, int green, int blue, KLT_CLASS* calibration);
