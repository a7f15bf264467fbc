/*
 * Computes colour differences between two Lab colours: plain Euclidean distance, CMC, CIE94 and
 * CIEDE2000, each in double, with float wrappers that apply colour_difference::kEngineWeights. CMC
 * and CIE94 take their scaling factors from the reference colour alone, so swapping the arguments
 * changes their result. CIEDE2000 works from mean values and gives the same result either way. The
 * helpers in the anonymous namespace supply chroma, hue angles, a non-negative hue difference and
 * trigonometry in degrees.
 */
#include "calibration/colorimetry/colour_difference.h"

#include <algorithm>
#include <cmath>

#include "foundation/colour/colour_space.h"

namespace {

using colour_space::kDegreesPerRadian;

double Square(double x) noexcept { return x * x; }

double Chroma(double a, double b) noexcept { return std::sqrt(a * a + b * b); }

// The metric hue difference squared, dH^2 = da^2 + db^2 - dC^2, in the form
// 2 (C1 C2 - a1 a2 - b1 b2); rounding can leave it just below 0.
double HueDifferenceSquared(const colour_difference::Lab& one, const colour_difference::Lab& two) noexcept {
  const double a1 = one.a, b1 = one.b, a2 = two.a, b2 = two.b;
  // For a1=3, b1=4 and a2=4, b2=3 both chromas are 5, giving 2 × (25 − 12 − 12) = 2, the same as
  // da² + db² − dC² = 1 + 1 − 0.
  return std::max(0.0, 2.0 * (Chroma(a1, b1) * Chroma(a2, b2) - a1 * a2 - b1 * b2));
}

// The hue angle (degrees) of the reference colour as the engine computes it everywhere.
double HueDegrees(const colour_difference::Lab& colour) noexcept {
  // The hue comes back through LabToLCh's float output, so it carries only single precision.
  float L, C, h;
  LabToLCh(colour.L, colour.a, colour.b, L, C, h);
  return h;
}

// atan2 in degrees, 0..360; a colour without chroma has hue 0.
double HueAngle(double a, double b) noexcept {
  // For a=0, b=−1 atan2 gives −90 degrees, which is returned as 270.
  if (a == 0.0 && b == 0.0) return 0.0;
  const double h = std::atan2(b, a) * kDegreesPerRadian;
  return h < 0.0 ? h + 360.0 : h;
}

double CosDegrees(double degrees) noexcept { return std::cos(degrees / kDegreesPerRadian); }
double SinDegrees(double degrees) noexcept { return std::sin(degrees / kDegreesPerRadian); }

}  // namespace

namespace colour_difference {

// CMC with weights.lightness as l and weights.chroma as c; weights.hue is not used. dL and dC are
// reference minus sample, and only their squares count.
double Cmc(const Lab& reference, const Lab& sample, const Weights& weights) noexcept {
  const double L1 = reference.L;
  const double C1 = Chroma(reference.a, reference.b);
  const double h1 = HueDegrees(reference);
  const double dL = L1 - sample.L;
  const double dC = C1 - Chroma(sample.a, sample.b);

  // Below L=16 SL is the constant 0.511; at L=50 it is 0.040975 × 50 / 1.8825 ≈ 1.088.
  const double SL = L1 < 16.0 ? 0.511 : 0.040975 * L1 / (1.0 + 0.01765 * L1);
  const double SC = 0.0638 * C1 / (1.0 + 0.0131 * C1) + 0.638;
  // Reference hues from 164 to 345 degrees, both included, take the first formula; every other hue
  // takes the second.
  const double T = (h1 >= 164.0 && h1 <= 345.0) ? 0.56 + std::abs(0.2 * CosDegrees(h1 + 168.0))
                                                 : 0.36 + std::abs(0.4 * CosDegrees(h1 + 35.0));
  const double C1to4 = Square(Square(C1));
  // F is 0 at zero chroma and approaches 1 as chroma grows; at C1=0, SH therefore equals SC =
  // 0.638.
  const double F = std::sqrt(C1to4 / (C1to4 + 1900.0));
  const double SH = SC * (F * T + 1.0 - F);

  return std::sqrt(Square(dL / (weights.lightness * SL)) + Square(dC / (weights.chroma * SC)) +
                   HueDifferenceSquared(reference, sample) / Square(SH));
}

double Cie94(const Lab& reference, const Lab& sample, const Weights& weights) noexcept {
  const double C1 = Chroma(reference.a, reference.b);
  const double dL = static_cast<double>(reference.L) - sample.L;
  const double dC = C1 - Chroma(sample.a, sample.b);
  // Both factors grow with the reference chroma: at C1=20, SC=1.9 and SH=1.3. The lightness term
  // is divided by weights.lightness alone.
  const double SC = 1.0 + 0.045 * C1;
  const double SH = 1.0 + 0.015 * C1;
  return std::sqrt(Square(dL / weights.lightness) + Square(dC / (weights.chroma * SC)) +
                   HueDifferenceSquared(reference, sample) / Square(weights.hue * SH));
}

double Ciede2000(const Lab& first, const Lab& second, const Weights& weights) noexcept {
  const double meanChroma = (Chroma(first.a, first.b) + Chroma(second.a, second.b)) / 2.0;
  const double meanChroma7 = std::pow(meanChroma, 7.0);
  // G stretches the a axis most at low mean chroma: it is 0.5 at mean chroma 0 and 0.5 × (1 −
  // √0.5) ≈ 0.146 at 25.
  const double G = 0.5 * (1.0 - std::sqrt(meanChroma7 / (meanChroma7 + std::pow(25.0, 7.0))));

  const double a1 = (1.0 + G) * first.a, a2 = (1.0 + G) * second.a;
  const double C1 = Chroma(a1, first.b), C2 = Chroma(a2, second.b);
  const double h1 = HueAngle(a1, first.b), h2 = HueAngle(a2, second.b);

  // Signed differences, second minus first; the hue difference is taken the short way
  // round the circle, and is 0 when either colour has no hue.
  const double dL = static_cast<double>(second.L) - first.L;
  const double dC = C2 - C1;
  double dh = 0.0;
  if (C1 * C2 != 0.0) {
    // For h1=350 and h2=10 the raw difference is −340; adding 360 gives 20, the short way round.
    dh = h2 - h1;
    if (dh > 180.0) {
      dh -= 360.0;
    } else if (dh < -180.0) {
      dh += 360.0;
    }
  }
  // The half-angle sine is scaled by the geometric mean chroma, so dH is 0 whenever either chroma
  // is.
  const double dH = 2.0 * std::sqrt(C1 * C2) * SinDegrees(dh / 2.0);

  // The mean hue lies between the two hues on the short arc.
  double meanHue = h1 + h2;
  // With either chroma at 0 the mean hue stays the plain sum h1+h2. For h1=350, h2=10 the hues are
  // 340 apart and sum to 360, so the last branch gives 0, the midpoint on the short arc.
  if (C1 * C2 != 0.0) {
    if (std::abs(h1 - h2) <= 180.0) {
      meanHue = (h1 + h2) / 2.0;
    } else if (h1 + h2 < 360.0) {
      meanHue = (h1 + h2 + 360.0) / 2.0;
    } else {
      meanHue = (h1 + h2 - 360.0) / 2.0;
    }
  }

  const double meanL = (static_cast<double>(first.L) + second.L) / 2.0;
  const double meanC = (C1 + C2) / 2.0;
  const double T = 1.0 - 0.17 * CosDegrees(meanHue - 30.0) + 0.24 * CosDegrees(2.0 * meanHue) +
                   0.32 * CosDegrees(3.0 * meanHue + 6.0) - 0.2 * CosDegrees(4.0 * meanHue - 63.0);
  // The three weighting factors are narrowed to float before they divide the differences.
  const float SL = static_cast<float>(1.0 + 0.015 * Square(meanL - 50.0) / std::sqrt(20.0 + Square(meanL - 50.0)));
  const float SC = static_cast<float>(1.0 + 0.045 * meanC);
  const float SH = static_cast<float>(1.0 + 0.015 * meanC * T);
  const double meanC7 = std::pow(meanC, 7.0);
  // The sine's angle is 60 degrees at a mean hue of 275 and falls off on either side with a width
  // of 25 degrees.
  const double RT = -2.0 * std::sqrt(meanC7 / (meanC7 + std::pow(25.0, 7.0))) *
                    SinDegrees(60.0 * std::exp(-Square((meanHue - 275.0) / 25.0)));

  const double lightnessTerm = dL / (weights.lightness * SL);
  const double chromaTerm = dC / (weights.chroma * SC);
  const double hueTerm = dH / (weights.hue * SH);
  // Swapping the colours flips the sign of all three differences; the squares and the product in
  // the RT term keep their values.
  return std::sqrt(Square(lightnessTerm) + Square(chromaTerm) + Square(hueTerm) + RT * chromaTerm * hueTerm);
}

}  // namespace colour_difference

// Plain Euclidean distance in Lab, computed in double and rounded to float.
float ColorDistance(float L1, float a1, float b1, float L2, float a2, float b2) noexcept {
  const double dL = static_cast<double>(L1) - L2;
  const double da = static_cast<double>(a1) - a2;
  const double db = static_cast<double>(b1) - b2;
  return static_cast<float>(std::sqrt(dL * dL + da * da + db * db));
}

// The first colour is the reference that sets the CMC weighting, so the argument order matters.
float ColorDistanceCMC(float L1, float a1, float b1, float L2, float a2, float b2) noexcept {
  return static_cast<float>(colour_difference::Cmc({L1, a1, b1}, {L2, a2, b2}, colour_difference::kEngineWeights));
}

float ColorDistance94(float L1, float a1, float b1, float L2, float a2, float b2) noexcept {
  return static_cast<float>(colour_difference::Cie94({L1, a1, b1}, {L2, a2, b2}, colour_difference::kEngineWeights));
}

float ColorDistance2000(float L1, float a1, float b1, float L2, float a2, float b2) noexcept {
  return static_cast<float>(
      colour_difference::Ciede2000({L1, a1, b1}, {L2, a2, b2}, colour_difference::kEngineWeights));
}
