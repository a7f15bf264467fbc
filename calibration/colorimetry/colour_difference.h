#pragma once
// Colour differences of two Lab colours: CIE 1976, CMC, CIE 1994 and CIEDE2000. CMC and
// CIE 1994 are asymmetric: the first colour is the reference (standard) colour.
//
// The calibration engine's own differences weigh lightness with the factor 2 (a lightness
// difference counts half); the namespace functions take the weights as arguments.

namespace colour_difference {

struct Lab {
  float L, a, b;
};

// Parametric factors: a difference in lightness, chroma or hue is divided by its factor.
struct Weights {
  double lightness = 1.0;
  double chroma = 1.0;
  double hue = 1.0;
};

// The factors of the engine's ColorDistanceCMC, ColorDistance94 and ColorDistance2000.
inline constexpr Weights kEngineWeights{2.0, 1.0, 1.0};

// CMC (l:c) with l = weights.lightness and c = weights.chroma (weights.hue is not part of
// the formula).
double Cmc(const Lab& reference, const Lab& sample, const Weights& weights) noexcept;

// CIE 1994 with the graphic-arts constants K1 = 0.045, K2 = 0.015.
double Cie94(const Lab& reference, const Lab& sample, const Weights& weights) noexcept;

// CIEDE2000.
double Ciede2000(const Lab& first, const Lab& second, const Weights& weights) noexcept;

}  // namespace colour_difference

// Delta E 1976: the Euclidean distance in Lab.
float ColorDistance(float L1, float a1, float b1, float L2, float a2, float b2) noexcept;

// CMC 2:1.
float ColorDistanceCMC(float L1, float a1, float b1, float L2, float a2, float b2) noexcept;

// CIE 1994 with kL = 2.
float ColorDistance94(float L1, float a1, float b1, float L2, float a2, float b2) noexcept;

// CIEDE2000 with kL = 2.
float ColorDistance2000(float L1, float a1, float b1, float L2, float a2, float b2) noexcept;
