#include "foundation/colour/kubelka_munk.h"

#include <algorithm>
#include <cmath>

namespace kubelka_munk {

double RatioOfReflectance(double reflectance) noexcept {
  const double r = reflectance > 0.0 ? reflectance : kMinimumReflectance;
  return (100.0 - r) * (100.0 - r) / (200.0 * r);
}

double ReflectanceOfRatio(double ratio) noexcept {
  const double k = std::max(ratio, 0.0);
  // 1 + k - sqrt((1 + k)^2 - 1) written as its reciprocal form, which does not cancel
  // when k is large (near-black samples).
  return 100.0 / (1.0 + k + std::sqrt(k * (k + 2.0)));
}

void MixSpectra(SpectrumView first, SpectrumView second, double firstWeight, double secondWeight,
                Spectrum& out) noexcept {
  for (int i = 0; i < kSpectrumSamples; ++i) {
    const double k = RatioOfReflectance(first[i]) * firstWeight + RatioOfReflectance(second[i]) * secondWeight;
    out[i] = static_cast<float>(ReflectanceOfRatio(k));
  }
}

}  // namespace kubelka_munk
