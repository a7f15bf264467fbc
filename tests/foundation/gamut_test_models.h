#pragma once
// Synthetic devices for the gamut tests: measurements made from a known model instead of
// a printer, so that the expected mapping is known.

#include <array>
#include <cmath>
#include <vector>

#include "foundation/colour/colour_space.h"
#include "foundation/gamut/gamut_handles.h"
#include "foundation/gamut/gamut_mapping.h"

namespace gamut_test {

// An affine device: Lab = kOrigin + kAxes d. Trilinear interpolation reproduces it
// exactly, its gamut is a parallelepiped, and the grey (50, 0, 0) lies inside it.
inline constexpr GamutVector kOrigin = {10.0, -5.0, 8.0};
inline constexpr std::array<GamutVector, 3> kAxes = {{{30.0, 60.0, 30.0}, {40.0, -50.0, 40.0}, {15.0, 10.0, -70.0}}};

inline GamutVector affineLab(const GamutVector& d) {
  GamutVector lab = kOrigin;
  for (std::size_t axis = 0; axis < 3; ++axis)
    for (std::size_t i = 0; i < 3; ++i) lab[i] += kAxes[axis][i] * d[axis];
  return lab;
}

// The device point of a Lab value of the affine device (Cramer's rule).
inline GamutVector affineDevice(const GamutVector& lab) {
  const GamutVector y = {lab[0] - kOrigin[0], lab[1] - kOrigin[1], lab[2] - kOrigin[2]};
  const auto det = [](const GamutVector& c0, const GamutVector& c1, const GamutVector& c2) {
    return c0[0] * (c1[1] * c2[2] - c1[2] * c2[1]) - c1[0] * (c0[1] * c2[2] - c0[2] * c2[1]) +
           c2[0] * (c0[1] * c1[2] - c0[2] * c1[1]);
  };
  const double d = det(kAxes[0], kAxes[1], kAxes[2]);
  return {det(y, kAxes[1], kAxes[2]) / d, det(kAxes[0], y, kAxes[2]) / d, det(kAxes[0], kAxes[1], y) / d};
}

// Linear RGB through the sRGB primaries (XYZ) to Lab against the system's white.
inline GamutVector linearRgbLab(const GamutVector& d) {
  const double X = 41.24 * d[0] + 35.76 * d[1] + 18.05 * d[2];
  const double Y = 21.26 * d[0] + 71.52 * d[1] + 7.22 * d[2];
  const double Z = 1.93 * d[0] + 11.92 * d[1] + 95.05 * d[2];
  float L, a, b;
  XYZToLab(static_cast<float>(X), static_cast<float>(Y), static_cast<float>(Z), L, a, b);
  return {L, a, b};
}

// The RGB grid of FillGamutSamples with the model's Lab.
template <class Model>
std::vector<GamutMeasurement> rgbMeasurements(int n, Model model) {
  std::vector<GamutMeasurement> m(static_cast<std::size_t>(n * n * n));
  FillGamutSamples(n, 0, m);
  for (int r = 0; r < n; ++r)
    for (int g = 0; g < n; ++g)
      for (int b = 0; b < n; ++b) {
        const GamutVector lab = model({r / double(n - 1), g / double(n - 1), b / double(n - 1)});
        GamutMeasurement& s = m[static_cast<std::size_t>((r * n + g) * n + b)];
        s.L = static_cast<float>(lab[0]);
        s.a = static_cast<float>(lab[1]);
        s.b = static_cast<float>(lab[2]);
      }
  return m;
}

template <class Model>
int createRgbGamut(int n, Model model, GamutOwner owner = nullptr) {
  return CreateGamut(n, 0, rgbMeasurements(n, model), owner);
}

// Inks over paper: channel 0 darkens, channels 1.. add colour at hues spread round the
// circle.
inline GamutVector inkLab(const std::array<std::uint8_t, kMaxGamutChannels>& levels, int channels) {
  const double k = levels[0] / 255.0;
  double L = 95.0 - 60.0 * k, a = 0, b = 0;
  for (int c = 1; c < channels; ++c) {
    const double x = levels[static_cast<std::size_t>(c)] / 255.0;
    const double hue = 2.0 * M_PI * c / channels;
    L -= 25.0 * x * (1.0 - 0.5 * k);
    a += (1.0 - k) * 55.0 * x * std::cos(hue);
    b += (1.0 - k) * 55.0 * x * std::sin(hue);
  }
  return {L, a, b};
}

inline std::vector<GamutMeasurement> channelMeasurements(int n, int channels) {
  std::vector<GamutMeasurement> m(static_cast<std::size_t>(n * n * n * (channels - 1)));
  FillGamutSamples(n, channels, m);
  for (GamutMeasurement& s : m) {
    const GamutVector lab = inkLab(s.levels, channels);
    s.L = static_cast<float>(lab[0]);
    s.a = static_cast<float>(lab[1]);
    s.b = static_cast<float>(lab[2]);
  }
  return m;
}

}  // namespace gamut_test
