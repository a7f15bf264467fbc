#include "layout/tone_curve.h"

#include <algorithm>
#include <cmath>

namespace {
// The contrast exponent c = contrast / 10 + 1 reaches 0 at -10; below that 0^c would be
// infinite, so it stops at 0: a flat curve.
constexpr double kLowestContrastExponent = 0.0;
// The gamma divisor gamma * k + 1 reaches 0 at -20 (k = 0.05); it stops at 1/20, the
// exponent of a gamma setting of -19.
constexpr double kLowestGammaDivisor = 0.05;
}  // namespace

ToneCurve BuildToneCurve(int gamma, int contrast, int brightness) {
  const double c = std::max(contrast * 0.1 + 1.0, kLowestContrastExponent);
  const double k = gamma > 0 ? 0.2 : 0.05;
  const double g = 1.0 / std::max(gamma * k + 1.0, kLowestGammaDivisor);
  ToneCurve table{};
  for (int i = 0; i < 256; ++i) {
    const int d = i <= 127 ? static_cast<int>(128.0 * std::pow(i / 128.0, c))
                           : 255 - static_cast<int>(128.0 * std::pow((255 - i) / 128.0, c));
    const double v = std::clamp(255.0 * std::pow(d / 255.0, g) + 5.0 * brightness, 0.0, 255.0);
    table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
  }
  return table;
}
