#pragma once
// The colours the accuracy measurement asks a calibration for, grouped in sets: each with
// the Lab it should print (in the engine's Lab, D65 against its reference white) and how
// it reaches the calibration, as Lab or as an sRGB pixel, the two ways the print server
// separates colours.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calibration/colorimetry/colour_difference.h"
#include "caltools/simulation/printer_model.h"

namespace accuracy {

struct TargetColour {
  std::string name;
  colour_difference::Lab lab{};
  // Set for colours given as an sRGB pixel: the separation starts from the pixel.
  std::optional<std::array<std::uint8_t, 3>> rgb;
};

struct ColourSet {
  std::string name;
  std::vector<TargetColour> colours;
};

// The 24 patches of the colour checker by their published Lab values (D50), asked for as
// Lab numbers.
ColourSet CheckerSet();

// The 5 x 5 x 5 sRGB grid (0, 64, 128, 191, 255 per component). An sRGB colour should
// print relative to the paper: the sRGB white is the paper, its XYZ scaled by the
// paper's over the sRGB white's.
ColourSet SrgbGridSet(const std::array<float, 3>& paperXyz);

// Light tints of every ink of the printer alone (amounts 8 to 64 of 255), asked for as
// the Lab the printer prints them at.
ColourSet InkTintSet(const simulation::PrinterModel& model, const std::vector<std::string>& inkNames);

// Greys of a = b = 0 from L 20 to L 90, the light end closely spaced.
ColourSet NeutralSet();

}  // namespace accuracy
