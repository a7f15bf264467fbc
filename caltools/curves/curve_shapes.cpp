/*
 * Builds the 32-point correction curve in two ways: by sampling a 256-entry percent table, or by
 * shaping it from the contrast, rounding and bleed parameters. It also turns a curve back into a
 * 256-entry percent table. Both builders set the count first and share the x positions from
 * CorrectionX. CorrectionTable leaves the interpolation to FillCurveTable.
 */
#include "caltools/curves/curve_shapes.h"

#include <algorithm>
#include <cmath>

#include "foundation/maths/curve_fitting.h"

namespace curve_shapes {

namespace {

constexpr float kFull = 255.0f;
constexpr float kHalf = 128.0f;

// Point k sits at an evenly spread x over 0..255: k = 1 gives about 8.23 and k = 31 gives exactly
// 255.
float CorrectionX(int k) { return static_cast<float>(k) * kFull / static_cast<float>(kCorrectionPoints - 1); }

}  // namespace

float SRamp(int k, int last, float contrast) {
  const float steps = static_cast<float>(last);
  // Lower half rises from 0 toward 128; with last = 31 and contrast 1, k = 15 gives (30/31) * 128,
  // about 123.9.
  if (k <= last / 2) return std::pow(2.0f * static_cast<float>(k) / steps, contrast) * kHalf;
  // Upper half mirrors down from 255; with last = 31 and contrast 1, k = 16 gives 255 - 123.9,
  // about 131.1, and k = 31 gives 255.
  return kFull - std::pow(2.0f * static_cast<float>(last - k) / steps, contrast) * kHalf;
}

float RoundAndBleed(float value, float rounding, float bleedPoint) {
  // Example: value 127.5 with rounding 2 and bleed point 1 gives 0.25 * 255 = 63.75; a value of
  // 255 always lands on 255 * bleedPoint.
  return std::pow(value / kFull, rounding) * kFull * bleedPoint;
}

void CorrectionCurveFromTable(std::span<const float, 256> percent, CurveRecord& curve) {
  curve.count = kCorrectionPoints;
  for (int k = 0; k < kCorrectionPoints; ++k) {
    const auto i = static_cast<std::size_t>(k);
    curve.x[i] = CorrectionX(k);
    // The table index uses integer division, so k = 1 reads entry 8 and k = 31 reads entry 255; a
    // table value of 100 percent becomes 255.
    curve.y[i] = kFull * percent[static_cast<std::size_t>(k * 255 / (kCorrectionPoints - 1))] / 100.0f;
  }
}

void CorrectionCurveFromParameters(const ShapeParameters& parameters, CurveRecord& curve) {
  curve.count = kCorrectionPoints;
  for (int k = 0; k < kCorrectionPoints; ++k) {
    const auto i = static_cast<std::size_t>(k);
    curve.x[i] = CorrectionX(k);
    curve.y[i] =
        RoundAndBleed(SRamp(k, kCorrectionPoints - 1, parameters.contrast), parameters.rounding, parameters.bleedPoint);
  }
}

void CorrectionTable(const CurveRecord& curve, std::span<float, 256> percent) {
  // Zeroed first, so any entry the fill does not write stays 0.
  std::fill(percent.begin(), percent.end(), 0.0f);
  // The curve's y values are passed before its x values.
  FillCurveTable(curve.count, curve.y, curve.x, static_cast<int>(percent.size()), percent);
  // Back to percent: 255 becomes 100 and 127.5 becomes 50.
  for (float& value : percent) value = value * 100.0f / kFull;
}

}  // namespace curve_shapes
