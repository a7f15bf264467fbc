/*
 * Converts reflectance spectra into tristimulus values and the colour spaces built on them, and
 * mixes spectra in Kubelka-Munk terms. Every colorimetric path starts from a weighted sum of the
 * samples (the D65 table of SpectrumToXYZ, or the D50 table below). It then hands XYZ to the
 * colour_space helpers for Lab, xyY or device RGB. Mixing works sample by sample: each reflectance
 * becomes its absorption-to-scattering ratio, the ratios are added or interpolated linearly, and
 * the result is turned back into reflectance.
 */
#include "calibration/colorimetry/reflectance_helpers.h"

#include <algorithm>
#include <cmath>

namespace {

// The D50 weighting table of SpectrumToXyzD50; no conversion of the engine uses it.
const colour_space::SpectralWeights kD50Weights = {
    // 400    420     440     460     480     500     520     540
    //  560    580     600     620     640     660     680     700 nm
    {0.0013f, 0.0153f, 0.0495f, 0.05f, 0.0173f, 0.0009f, 0.0117f, 0.0555f,  //
     0.1128f, 0.172f, 0.1969f, 0.1606f, 0.084f, 0.0307f, 0.0088f, 0.002f},
    {0.0f, 0.0005f, 0.0033f, 0.0103f, 0.0251f, 0.0587f, 0.1309f, 0.1824f,  //
     0.1888f, 0.1633f, 0.117f, 0.0716f, 0.0328f, 0.0114f, 0.0032f, 0.0007f},
    {0.0063f, 0.0736f, 0.2481f, 0.287f, 0.1467f, 0.0494f, 0.0144f, 0.0039f,  //
     0.0007f, 0.0003f, 0.0001f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};

}  // namespace

using kubelka_munk::RatioOfReflectance;
using kubelka_munk::ReflectanceOfRatio;

// Takes x >= 0; std::pow gives NaN for a negative base with a fractional exponent.
double CubeRoot(double x) noexcept { return std::pow(x, 1.0 / 3.0); }

void XyzToLabD65(float X, float Y, float Z, float& L, float& a, float& b) noexcept {
  const colour_space::WhitePoint& white = colour_space::kReferenceWhite;
  // Each component is divided by the white's, so the reference white itself gives the ratios 1, 1,
  // 1.
  colour_space::LabFromWhiteRatios(X / white.X, Y / white.Y, Z / white.Z, colour_space::kLabLinearOffset, L, a, b);
}

void SpectrumToXyzD65(SpectrumView spectrum, float& X, float& Y, float& Z) noexcept {
  SpectrumToXYZ(spectrum, X, Y, Z);
}

void SpectrumToXyzD50(SpectrumView spectrum, float& X, float& Y, float& Z) noexcept {
  colour_space::WeightSpectrum(kD50Weights, spectrum, X, Y, Z);
}

void PatchSpectrumToLab(SpectrumView spectrum, float& L, float& a, float& b) noexcept {
  float X, Y, Z;
  SpectrumToXyzD65(spectrum, X, Y, Z);
  XyzToLabD65(X, Y, Z, L, a, b);
}

void SpectrumToYxy(SpectrumView spectrum, float& Y, float& x, float& y) noexcept {
  float X, luminance, Z;
  SpectrumToXyzD65(spectrum, X, luminance, Z);
  // XYZToxyY writes its outputs in the order x, y, Y, so the luminance lands in this function's Y.
  XYZToxyY(X, luminance, Z, x, y, Y);
}

kubelka_munk::Ratios SpectrumToKS(SpectrumView spectrum) noexcept {
  kubelka_munk::Ratios ratios;
  for (int i = 0; i < kSpectrumSamples; ++i) ratios[i] = RatioOfReflectance(spectrum[i]);
  return ratios;
}

void SpectrumToRgb(SpectrumView spectrum, int& R, int& G, int& B) noexcept {
  float X, Y, Z;
  SpectrumToXyzD65(spectrum, X, Y, Z);
  XYZToRGB(X, Y, Z, R, G, B);
}

Spectrum MixSpectraOverPaper(SpectrumView first, SpectrumView second, SpectrumView paper) noexcept {
  Spectrum mixed;
  for (int i = 0; i < kSpectrumSamples; ++i) {
    // Each ink's measured ratio already contains the paper's, so subtracting it once keeps the mix
    // from holding the paper twice.
    const double k = RatioOfReflectance(first[i]) + RatioOfReflectance(second[i]) - RatioOfReflectance(paper[i]);
    mixed[i] = static_cast<float>(ReflectanceOfRatio(k));
  }
  return mixed;
}

Spectrum KSPairToSpectrum(kubelka_munk::RatiosView first, kubelka_munk::RatiosView second) noexcept {
  Spectrum spectrum;
  // The ratios add with no paper term, unlike MixSpectraOverPaper.
  for (int i = 0; i < kSpectrumSamples; ++i) spectrum[i] = static_cast<float>(ReflectanceOfRatio(first[i] + second[i]));
  return spectrum;
}

int InterpolateStepSpectrum(float level, SpectrumView paper, const Spectrum* stepSpectra, const float* stepLevels,
                            int stepCount, Spectrum& out) noexcept {
  // A stepCount of 0 or less also returns 0, because the search below finds no step.
  if (stepSpectra == nullptr || stepLevels == nullptr) return 0;
  int step = 0;
  while (step < stepCount && !(stepLevels[step] >= level)) ++step;
  if (step >= stepCount) return 0;

  // Below the first step the lower bound is the paper at level 0.
  const double lowLevel = step == 0 ? 0.0 : stepLevels[step - 1];
  const SpectrumView low = step == 0 ? paper : SpectrumView(stepSpectra[step - 1]);
  const double highLevel = stepLevels[step];
  const Spectrum& high = stepSpectra[step];
  for (int i = 0; i < kSpectrumSamples; ++i) {
    const double kLow = RatioOfReflectance(low[i]);
    const double kHigh = RatioOfReflectance(high[i]);
    // A first step at level 0 leaves no interval below it: the step itself is the answer.
    const double k =
        lowLevel == highLevel ? kHigh : kLow - (kLow - kHigh) / (lowLevel - highLevel) * (lowLevel - level);
    out[i] = static_cast<float>(ReflectanceOfRatio(k));
  }
  return 1;
}

void YxyToRgb(float x, float y, float Y, int& R, int& G, int& B) noexcept {
  // Guards the division by y below.
  if (y == 0.0f) {
    XYZToRGB(0.0f, 0.0f, 0.0f, R, G, B);
    return;
  }
  XYZToRGB(Y * x / y, Y, (1.0f - x - y) * Y / y, R, G, B);
}
