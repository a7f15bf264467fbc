/*
 * Resamples the 16-sample spectrum at count wavelengths 10 nm apart, interpolating linearly
 * between neighbouring samples and holding the end values outside 400..700 nm.
 */
#include "caltools/simulation/wavelength_samples.h"

#include <algorithm>

namespace simulation {

std::vector<double> SpectrumOn10nmGrid(const Spectrum& spectrum, int firstNm, int count) {
  constexpr int kFirstSampleNm = 400;
  constexpr int kSampleStepNm = 20;
  constexpr int kLast = kSpectrumSamples - 1;
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int nm = firstNm + 10 * i;
    const double position = std::clamp((nm - kFirstSampleNm) / double(kSampleStepNm), 0.0, double(kLast));
    // Capping below at kLast - 1 keeps below + 1 in range at 700 nm, where fraction becomes 1; at
    // 410 nm the position is 0.5, so samples 0 and 1 get equal weight.
    const int below = std::min(static_cast<int>(position), kLast - 1);
    const double fraction = position - below;
    values.push_back(spectrum[static_cast<std::size_t>(below)] * (1.0 - fraction) +
                     spectrum[static_cast<std::size_t>(below + 1)] * fraction);
  }
  return values;
}

}  // namespace simulation
