#pragma once
// The parametric correction curves the curve dialogs shape with their sliders: an S-shaped
// ramp whose steepness is the contrast, bent by the rounding and scaled down to the bleed
// point. Values are on the 0..255 scale.

#include <span>

#include "caltools/curves/curve_model.h"

namespace curve_shapes {

struct ShapeParameters {
  float contrast = 1;    // 1 is a straight ramp; above 1 steeper in the middle
  float rounding = 1;    // exponent of the bend; 0 makes every point full
  float bleedPoint = 1;  // the curve's top as a share of full ink
};

// Point k of an S ramp over points 0..last: (2k / last)^contrast * 128 up to the middle,
// mirrored from 255 above it.
float SRamp(int k, int last, float contrast);

// (value / 255)^rounding * 255 * bleed point.
float RoundAndBleed(float value, float rounding, float bleedPoint);

// The calibration curves dialog's custom correction curve has this many points, at
// x_k = k * 255 / 31.
inline constexpr int kCorrectionPoints = 32;

// The correction curve read from a 256-entry table in percent (y_k = 255 * table[x_k] / 100).
void CorrectionCurveFromTable(std::span<const float, 256> percent, CurveRecord& curve);
// The correction curve shaped by the parameters.
void CorrectionCurveFromParameters(const ShapeParameters& parameters, CurveRecord& curve);

// The same curve as a 256-entry table in percent, interpolated between its points.
void CorrectionTable(const CurveRecord& curve, std::span<float, 256> percent);

}  // namespace curve_shapes
