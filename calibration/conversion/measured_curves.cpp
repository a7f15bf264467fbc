// Ink curves measured from the density test: each ink's relative density per step, its
// linearisation curve (the ink percentage that prints each input level at an even step
// of density) with the spectra it prints at every level, and the samples the curve
// dialogs draw.

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/folder/curve_records.h"
#include "calibration/object/klt_v600.h"

namespace {

constexpr int kSteps = kDensityStepCount;  // 24 printed steps; the paper is the 25th value
// Below this chroma the full patch of an ink shows no colour to follow.
constexpr float kMinimumChroma = 10.0F;

// The step percentages with the paper's 0 as the 25th.
constexpr int stepPercent(int step) {
  return step < kSteps ? kDensityStepPercentages[static_cast<std::size_t>(step)] : 0;
}

float lightnessOf(const PatchRecord& patch) {
  float L = 0, a = 0, b = 0;
  PatchSpectrumToLab(patch.spectrum(), L, a, b);
  return L;
}

// Level of input for a relative density in percent, as the curve's knots are placed.
int levelOfDensity(float percent) { return static_cast<int>(percent * 255.0F / 100.0F + 0.5F); }

}  // namespace

// ---- Relative density per step -----------------------------------------------------------

int KLT_CLASS_V600::GetInkCurve(int ink, std::span<float> values, std::int32_t* maxStep) {
  return InkCurveBy(ink, values, maxStep, true);
}

int KLT_CLASS_V620::GetInkCurve(int ink, std::span<float> values, std::int32_t* maxStep) {
  return InkCurveBy(ink, values, maxStep, false);
}

int KLT_CLASS_V600::InkCurveBy(int ink, std::span<float> values, std::int32_t* maxStep, bool chromaForColourInks) {
  if (ink < 1 || ink > channelCount) return 0;
  const PatchRecord* paper = densityTest.record(0, 0);
  const PatchRecord* full = densityTest.record(ink, 1);
  if (paper == nullptr || full == nullptr) return 0;

  float fullL = 0, fullA = 0, fullB = 0, lightness = 0, chroma = 0, hue = 0;
  PatchSpectrumToLab(full->spectrum(), fullL, fullA, fullB);
  LabToLCh(fullL, fullA, fullB, lightness, chroma, hue);
  const bool byChroma = chromaForColourInks && chroma >= kMinimumChroma &&
                        channels[static_cast<std::size_t>(ink - 1)].kind != InkKind::Spot;

  // The measured patches of the ink, as lightness or chroma; unmeasured ones count 0.
  std::array<float, kSteps + 1> relative{};
  std::array<float, kSteps> measure{};
  std::array<bool, kSteps> measured{};
  float extreme = byChroma ? 0.0F : 1000.0F;
  for (int i = 0; i < kSteps; ++i) {
    const PatchRecord* patch = densityTest.record(ink, i + 1);
    if (patch == nullptr || !patch->measured()) continue;
    float L = 0, a = 0, b = 0, C = 0, h = 0;
    PatchSpectrumToLab(patch->spectrum(), L, a, b);
    LabToLCh(L, a, b, L, C, h);
    measured[static_cast<std::size_t>(i)] = true;
    measure[static_cast<std::size_t>(i)] = byChroma ? C : L;
    extreme = byChroma ? std::max(extreme, C) : std::min(extreme, L);
  }
  const float paperL = lightnessOf(*paper);
  const float span = byChroma ? extreme : paperL - extreme;
  for (int i = 0; i < kSteps; ++i) {
    if (!measured[static_cast<std::size_t>(i)] || !(span > 0)) continue;
    const float value = measure[static_cast<std::size_t>(i)];
    relative[static_cast<std::size_t>(i)] = (byChroma ? value : paperL - value) * 100.0F / span;
  }

  if (maxStep != nullptr) {
    // The smallest step that still reaches full density.
    *maxStep = 100;
    for (int i = 0; i < kSteps; ++i)
      if (static_cast<int>(relative[static_cast<std::size_t>(i)] + 0.5F) == 100) *maxStep = stepPercent(i);
  }
  if (values.size() >= relative.size()) std::copy(relative.begin(), relative.end(), values.begin());
  return 1;
}

// ---- Smoothing -----------------------------------------------------------------------------

void KLT_CLASS_V600::SmoothValues(std::span<float> values) {
  const std::size_t count = std::min<std::size_t>(values.size(), kCurveLevels);
  for (int pass = 0; pass < 3; ++pass) {
    const std::vector<float> copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
    const std::size_t first = pass == 0 ? 0 : 2;
    const std::size_t last = pass == 0 ? count : count - 1;  // passes 2 and 3 end at count - 2
    for (std::size_t i = first; i < last && count >= 2; ++i) {
      // The value, up to two before it and the one after it; a following value below 0
      // (not measured) does not pull the mean down, the value counts twice instead.
      const std::size_t from = i >= 2 ? i - 2 : 0;
      float sum = std::accumulate(copy.begin() + static_cast<std::ptrdiff_t>(from),
                                  copy.begin() + static_cast<std::ptrdiff_t>(i + 1), 0.0F);
      sum += i + 2 <= count && copy[i + 1] >= 0 ? copy[i + 1] : copy[i];
      values[i] = sum / static_cast<float>(i - from + 2);
      if (i >= 1) values[i] = std::max(values[i], values[i - 1]);
    }
  }
}

void KLT_CLASS_V610::SmoothValues(std::span<float> values) {
  const std::size_t count = std::min<std::size_t>(values.size(), kCurveLevels);
  for (std::size_t i = 1; i + 1 < count; ++i) values[i] = std::max(values[i], values[i - 1]);
}

// ---- The linearisation curve -----------------------------------------------------------------

void KLT_CLASS_V600::GetInkLabCurve(int ink, std::span<float, kCurveLevels> curve) {
  MeasuredInkCurve(ink, curve, false);
}

void KLT_CLASS_V630::GetInkLabCurve(int ink, std::span<float, kCurveLevels> curve) {
  MeasuredInkCurve(ink, curve, true);
}

void KLT_CLASS_V600::MeasuredInkCurve(int ink, std::span<float, kCurveLevels> curve, bool carryLostInk) {
  if (ink < 0 || ink >= channelCount || !channels[static_cast<std::size_t>(ink)].measured) return;
  const PatchRecord* paper = densityTest.record(0, 0);
  if (paper == nullptr) return;
  std::array<float, kSteps + 1> lightness{};
  std::array<Spectrum, kSteps> spectra{};
  for (int i = 0; i < kSteps; ++i) {
    const PatchRecord* patch = densityTest.record(ink + 1, i + 1);
    if (patch == nullptr) return;
    lightness[static_cast<std::size_t>(i)] = lightnessOf(*patch);
    spectra[static_cast<std::size_t>(i)] = patch->spectrum();
  }
  const float paperL = lightnessOf(*paper);
  lightness[kSteps] = paperL;
  SmoothValues(lightness);

  const float reference = std::max(paperL, *std::max_element(lightness.begin(), lightness.begin() + kSteps));
  const int limitStep = std::clamp(GetDensityIndex(ink + 1), 0, kSteps - 1);
  const float range = reference - lightness[static_cast<std::size_t>(limitStep)];
  // An ink that darkens nothing has no density to even out.
  if (!(range > 0)) {
    CurveValues identity{};
    SetIdentityCurve(identity);
    std::copy(identity.begin(), identity.end(), curve.begin());
    return;
  }

  // density[j]: relative density of step 24 - j (density[0] the paper, 0), 100 at the
  // limit step.
  std::array<float, kSteps + 1> density{};
  for (int i = 0; i < kSteps; ++i)
    density[static_cast<std::size_t>(kSteps - i)] = (reference - lightness[static_cast<std::size_t>(i)]) * 100.0F / range;

  // Each segment between two steps spreads the ink difference of those steps evenly over
  // the levels its densities cover.
  const int segments = kSteps - limitStep;
  std::array<float, kSteps> knots{};
  int knotCount = 0;
  float accumulated = 0;
  float carried = 0;
  int x = 0;
  for (int i = 0; i < segments; ++i) {
    const int x0 = levelOfDensity(density[static_cast<std::size_t>(i)]);
    if (x0 >= kCurveLevels) break;
    const int x1 = std::clamp(levelOfDensity(density[static_cast<std::size_t>(i + 1)]), 0, kCurveLevels);
    const auto inkDifference = static_cast<float>(stepPercent(kSteps - 1 - i) - stepPercent(kSteps - i));
    knots[static_cast<std::size_t>(knotCount++)] = static_cast<float>(x1);
    if (x1 <= x0) {
      if (carryLostInk) carried += inkDifference;
      continue;
    }
    const float slope = (inkDifference + carried) / static_cast<float>(x1 - x0);
    carried = 0;
    for (x = std::max(x0, 0); x < x1; ++x) {
      curve[static_cast<std::size_t>(x)] = accumulated;
      accumulated += slope;
    }
  }
  curve[static_cast<std::size_t>(std::min(x, kCurveLevels - 1))] = accumulated + carried;

  // The spectra of the steps from 1 % upwards stand at the knots; every level between
  // two knots prints their mixture in K/S (the paper below the first knot).
  std::array<Spectrum, kSteps> knotSpectra{};
  for (int m = 0; m < knotCount; ++m)
    knotSpectra[static_cast<std::size_t>(m)] = spectra[static_cast<std::size_t>(kSteps - 1 - m)];
  auto& levels = levelSpectra[static_cast<std::size_t>(ink)];
  for (int level = 0; level < kCurveLevels; ++level)
    InterpolateStepSpectrum(static_cast<float>(level), paperSpectrum, knotSpectra.data(), knots.data(), knotCount,
                            levels[static_cast<std::size_t>(level)]);
}

// ---- What the curve dialogs draw ------------------------------------------------------------

namespace {

// `count` samples of a curve (percent) on 0..255 at evenly spaced levels.
void sampleCurve(std::span<const float, kCurveLevels> curve, int count, std::span<float> xs, std::span<float> ys) {
  const int n = std::min(count, static_cast<int>(ys.size()));
  for (int i = 0; i < n; ++i) {
    const int x = count > 1 ? i * 255 / (count - 1) : 0;
    if (static_cast<std::size_t>(i) < xs.size()) xs[static_cast<std::size_t>(i)] = static_cast<float>(x);
    ys[static_cast<std::size_t>(i)] = 255.0F * curve[static_cast<std::size_t>(x)] / 100.0F;
  }
}

}  // namespace

void KLT_CLASS_V600::GetInkCurveSamples(int ink, int count, std::span<float> xs, std::span<float> ys) {
  if (ink < 0 || ink >= channelCount) return;
  CurveValues curve{};
  SetIdentityCurve(curve);
  GetInkLabCurve(ink, curve);  // leaves the identity unless the ink is measured
  sampleCurve(curve, count, xs, ys);
}

void KLT_CLASS_V600::GetLinearCurveSamples(int ink, int count, std::span<float> xs, std::span<float> ys) {
  if (ink < 0 || ink >= channelCount) return;
  sampleCurve(channels[static_cast<std::size_t>(ink)].curve, count, xs, ys);
}

int KLT_CLASS_V600::GetInkDensityCurve(int ink, std::span<float, 25> xs, std::span<float, 25> ys) {
  for (int i = 0; i <= kSteps; ++i) xs[static_cast<std::size_t>(i)] = static_cast<float>(stepPercent(i) * 255 / 100);
  auto unmeasured = [&] {
    for (std::size_t i = 0; i < ys.size(); ++i) ys[i] = 255.0F - xs[i];
    return 0;
  };
  if (ink < 0 || ink >= channelCount || !channels[static_cast<std::size_t>(ink)].measured) return unmeasured();
  const PatchRecord* paper = densityTest.record(0, 0);
  if (paper == nullptr) return unmeasured();
  for (int i = 0; i < kSteps; ++i) {
    const PatchRecord* patch = densityTest.record(ink + 1, i + 1);
    if (patch == nullptr) return unmeasured();
    ys[static_cast<std::size_t>(i)] = lightnessOf(*patch);
  }
  ys[kSteps] = lightnessOf(*paper);
  const float darkest = *std::min_element(ys.begin(), ys.begin() + kSteps);
  const float lightest = *std::max_element(ys.begin(), ys.end());
  if (!(lightest > darkest)) return unmeasured();
  for (float& y : ys) y = (y - darkest) * 255.0F / (lightest - darkest);
  return kSteps + 1;
}
