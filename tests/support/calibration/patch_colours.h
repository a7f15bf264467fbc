#pragma once
// The colours a print is judged by: the Lab the engine gives a measured patch, and the Lab
// an sRGB value asks for when its white is the paper's.

#include <array>
#include <cstdint>

#include "calibration/colorimetry/colour_difference.h"
#include "foundation/colour/kubelka_munk.h"

namespace calibration_test {

// The engine's Lab of a measured patch (PatchSpectrumToLab).
colour_difference::Lab LabOf(const Spectrum& spectrum);

// The Lab of an sRGB colour (the IEC 61966-2-1 transfer curve, not a plain power: the
// measure asks what an sRGB picture should look like, whatever the separation assumes)
// with the sRGB white laid on the paper's XYZ.
colour_difference::Lab SrgbOnPaperLab(const std::array<std::uint8_t, 3>& rgb, const std::array<float, 3>& paperXyz);

}  // namespace calibration_test
