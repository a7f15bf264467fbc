#pragma once
// Values the colour tests build their cases from.

#include <array>
#include <cstdint>
#include <numeric>

#include "foundation/colour/colour_space.h"

namespace test_support {

// A spectrum that reflects `reflectance` percent at every wavelength.
inline Spectrum FlatSpectrum(float reflectance) {
  Spectrum spectrum;
  spectrum.fill(reflectance);
  return spectrum;
}

// A tone curve that leaves every level as it is.
inline std::array<std::uint8_t, 256> IdentityTone() {
  std::array<std::uint8_t, 256> tone{};
  std::iota(tone.begin(), tone.end(), 0);
  return tone;
}

}  // namespace test_support
