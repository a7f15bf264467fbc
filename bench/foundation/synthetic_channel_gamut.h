#pragma once
// A channel gamut of synthetic inks for the benchmarks: black darkens the paper, and each
// colour ink pulls L down and a, b toward its own hue, evenly spaced around the circle;
// the Lab of the samples mixes linearly.

#include <cmath>
#include <cstddef>
#include <vector>

#include "foundation/gamut/gamut_handles.h"

namespace bench_gamuts {

// A channel gamut of `channels` channels (black first) with n samples per side, before
// its grid is computed; its handle.
inline int CreateChannelGamut(int n, int channels) {
  std::vector<GamutMeasurement> m(static_cast<std::size_t>(n * n * n * (channels - 1)));
  FillGamutSamples(n, channels, m);
  for (GamutMeasurement& s : m) {
    const double k = s.levels[0] / 255.0;
    double L = 95.0 - 60.0 * k, a = 0, b = 0;
    for (int c = 1; c < channels; ++c) {
      const double x = s.levels[static_cast<std::size_t>(c)] / 255.0;
      L -= 25.0 * x * (1.0 - 0.5 * k);
      a += (1.0 - k) * 55.0 * x * std::cos(2.0 * M_PI * c / channels);
      b += (1.0 - k) * 55.0 * x * std::sin(2.0 * M_PI * c / channels);
    }
    s.L = static_cast<float>(L);
    s.a = static_cast<float>(a);
    s.b = static_cast<float>(b);
  }
  return CreateGamut(n, channels, m);
}

}  // namespace bench_gamuts
