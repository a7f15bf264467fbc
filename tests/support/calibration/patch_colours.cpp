/*
 * Colours a print is judged by: LabOf passes a spectrum through PatchSpectrumToLab, and
 * SrgbOnPaperLab turns an sRGB triple into the Lab it should print as on a given paper.
 */
#include "tests/support/calibration/patch_colours.h"

#include <cmath>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "foundation/colour/colour_space.h"

namespace calibration_test {

colour_difference::Lab LabOf(const Spectrum& spectrum) {
  colour_difference::Lab lab{};
  PatchSpectrumToLab(spectrum, lab.L, lab.a, lab.b);
  return lab;
}

colour_difference::Lab SrgbOnPaperLab(const std::array<std::uint8_t, 3>& rgb, const std::array<float, 3>& paperXyz) {
  std::array<double, 3> linear{};
  for (std::size_t c = 0; c < 3; ++c) {
    const double v = rgb[c] / 255.0;
    linear[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  const double X = 0.4124 * linear[0] + 0.3576 * linear[1] + 0.1805 * linear[2];
  const double Y = 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
  const double Z = 0.0193 * linear[0] + 0.1192 * linear[1] + 0.9505 * linear[2];
  colour_difference::Lab lab{};
  // The matrix rows sum to 0.9505, 1.0 and 1.089, so (255, 255, 255) maps exactly onto paperXyz
  // before XYZToLab.
  XYZToLab(static_cast<float>(paperXyz[0] * X / 0.9505), static_cast<float>(paperXyz[1] * Y),
           static_cast<float>(paperXyz[2] * Z / 1.089), lab.L, lab.a, lab.b);
  return lab;
}

}  // namespace calibration_test
