/*
 * Converts colours between spectra, XYZ, Lab, LCh, device RGB, HSV, HSL and YIQ. A spectrum is
 * weighted by the D65 table into XYZ, and XYZ goes to Lab through LabFromWhiteRatios and back
 * through LabToXYZFor, against kReferenceWhite or kD50White. Device output either passes Lab to
 * GamutLabToDevice or applies a fixed matrix limited by ToDeviceByte. HSV and HSL share
 * HueDegrees, and chromatic adaptation builds and applies 3x3 double matrices; nothing is kept
 * between calls.
 */
#include "foundation/colour/colour_space.h"

#include <algorithm>
#include <cmath>

#include "foundation/gamut/gamut_mapping.h"

namespace colour_space {

// Rows X, Y, Z, each over the 16 samples from 400 to 700 nm in the order of the column comments;
// the Z row is zero from 600 nm on, so long wavelengths add nothing to Z.
const SpectralWeights kD65Weights = {
    // 400     420      440      460      480      500      520      540
    //  560     580      600      620      640      660      680      700 nm
    {0.00251f, 0.03232f, 0.06679f, 0.06096f, 0.01721f, 0.00059f, 0.02184f, 0.0681f,  //
     0.12165f, 0.16467f, 0.17233f, 0.12894f, 0.06226f, 0.02111f, 0.00573f, 0.0012f},
    {0.00023f, 0.0033f, 0.01106f, 0.0262f, 0.04938f, 0.08668f, 0.13846f, 0.17355f,  //
     0.17157f, 0.14148f, 0.10105f, 0.0602f, 0.02587f, 0.00827f, 0.00222f, 0.00047f},
    {0.0109f, 0.15383f, 0.34376f, 0.35355f, 0.15897f, 0.03997f, 0.01046f, 0.00237f,  //
     0.00002f, -0.00002f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};

void WeightSpectrum(const SpectralWeights& weights, SpectrumView spectrum, float& X, float& Y, float& Z) noexcept {
  float sumX = 0.0f, sumY = 0.0f, sumZ = 0.0f;
  for (int i = 0; i < kSpectrumSamples; ++i) {
    sumX += weights.X[i] * spectrum[i];
    sumY += weights.Y[i] * spectrum[i];
    sumZ += weights.Z[i] * spectrum[i];
  }
  X = sumX;
  Y = sumY;
  Z = sumZ;
}

void LabFromWhiteRatios(double tx, double ty, double tz, double linearOffset, float& L, float& a,
                        float& b) noexcept {
  auto f = [linearOffset](double t) { return t > 0.008856 ? std::pow(t, 1.0 / 3.0) : 7.787 * t + linearOffset; };
  const double fx = f(tx), fy = f(ty), fz = f(tz);
  // Example: ratios all 1 (the white itself) give fx = fy = fz = 1, so L = 100 and a = b = 0.
  L = static_cast<float>(116.0 * fy - 16.0);
  a = static_cast<float>(500.0 * (fx - fy));
  b = static_cast<float>(200.0 * (fy - fz));
}

}  // namespace colour_space

namespace {

using colour_space::kDegreesPerRadian;
using colour_space::kLabLinearOffset;
using colour_space::Matrix3;
using colour_space::WhitePoint;

// Lab to XYZ for a white; only the linear branch differs between the white points.
template <class FromLinear>
void LabToXYZFor(const WhitePoint& white, FromLinear fromLinear, float L, float a, float b, float& X, float& Y,
                 float& Z) noexcept {
  // Inverts L = 116 fy - 16 and the a, b differences of LabFromWhiteRatios; for example L = 100, a
  // = b = 0 gives fx = fy = fz = 1, a cube of 1, and returns the white itself.
  const double fy = (static_cast<double>(L) + 16.0) / 116.0;
  const double fx = fy + a / 500.0;
  const double fz = fy - b / 200.0;
  auto inverse = [&](double f) {
    const double cube = f * f * f;
    // The cube is tested against the same 0.008856 as the forward direction; below it the caller's
    // fromLinear undoes the straight-line branch.
    return cube > 0.008856 ? cube : fromLinear(f);
  };
  X = static_cast<float>(white.X * inverse(fx));
  Y = static_cast<float>(white.Y * inverse(fy));
  Z = static_cast<float>(white.Z * inverse(fz));
}

// Limits to 0..255 and truncates; anything that is not a number gives 0.
int ToDeviceByte(double value) noexcept {
  if (!(value > 0.0)) return 0;
  if (value >= 255.0) return 255;
  return static_cast<int>(value);
}

// The hue of RGBToHSV in degrees (0..360) for a colour whose max and min differ.
float HueDegrees(float r, float g, float b, float max, float min) noexcept {
  // Callers never pass max == min (RGBToHSV computes the hue only when s != 0, RGBToHSL only after
  // its grey test), so range is never 0.
  const float range = max - min;
  const float rc = (max - r) / range;
  const float gc = (max - g) / range;
  const float bc = (max - b) / range;
  float h;
  // Red is tested first, so when red ties with another component for max, the red sector is used.
  // Example (1, 0.5, 0): bc = 1, gc = 0.5, h = 0.5, times 60 gives 30 degrees.
  if (r == max) {
    h = bc - gc;
  } else if (g == max) {
    h = 2.0f + rc - bc;
  } else {
    h = 4.0f + gc - rc;
  }
  h *= 60.0f;
  // Only the red sector can go below 0 (when blue exceeds green); the green sector lies in 1..3
  // and the blue in 3..5 before scaling.
  if (h < 0.0f) h += 360.0f;
  return h;
}

void Apply(const Matrix3& m, float X, float Y, float Z, float& outX, float& outY, float& outZ) noexcept {
  const double x = X, y = Y, z = Z;
  outX = static_cast<float>(m[0][0] * x + m[0][1] * y + m[0][2] * z);
  outY = static_cast<float>(m[1][0] * x + m[1][1] * y + m[1][2] * z);
  outZ = static_cast<float>(m[2][0] * x + m[2][1] * y + m[2][2] * z);
}

Matrix3 Multiply(const Matrix3& left, const Matrix3& right) noexcept {
  Matrix3 product{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) product[i][j] += left[i][k] * right[k][j];
  return product;
}

// Inverse by cofactors; only used on the (well conditioned) cone matrix.
Matrix3 Inverse(const Matrix3& m) noexcept {
  // c00, c01, c02 are the first row's cofactors and det expands along that row; the result is the
  // transposed cofactor matrix divided by det.
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  return {{{c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
           {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
           {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}}};
}

// The cone-response matrix AdaptationMatrixToD50 scales in; its inverse is computed by Inverse
// when needed.
constexpr Matrix3 kBradfordCone = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};

// Fixed matrices chosen by AdaptXYZ's kind, each multiplied onto the column (X, Y, Z).
constexpr Matrix3 kBradfordD65ToD50 = {
    {{1.0478, 0.0229, -0.0501}, {0.0295, 0.9905, -0.0171}, {-0.0092, 0.0150, 0.7521}}};
constexpr Matrix3 kBradfordD50ToD65 = {
    {{0.9556, -0.0230, 0.0632}, {-0.0283, 1.0099, 0.0210}, {0.0123, -0.0205, 1.3299}}};
constexpr Matrix3 kVonKriesD50ToD65 = {
    {{0.9845, -0.0546, 0.0676}, {-0.0060, 1.0048, 0.0012}, {0.0000, 0.0000, 1.3195}}};
constexpr Matrix3 kVonKriesD65ToD50 = {
    {{1.0161, 0.0552, -0.0521}, {0.0061, 0.9956, -0.0012}, {0.0000, 0.0000, 0.7579}}};

constexpr Matrix3 kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

}  // namespace

void LChToLab(float L, float C, float h, float& outL, float& a, float& b) noexcept {
  const double radians = h / kDegreesPerRadian;
  outL = L;
  a = static_cast<float>(C * std::cos(radians));
  b = static_cast<float>(C * std::sin(radians));
}

void LabToLCh(float L, float a, float b, float& outL, float& C, float& h) noexcept {
  const double da = a, db = b;
  C = static_cast<float>(std::sqrt(da * da + db * db));
  // Replacing a = 0 keeps atan2 away from its (0, 0) case; for example a = 0, b = -5 gives about
  // -90 degrees, raised to 270 below.
  float hue = static_cast<float>(std::atan2(db, a == 0.0f ? 0.0001 : da) * kDegreesPerRadian);
  if (hue < 0.0f) hue += 360.0f;
  outL = L;
  h = hue;
}

void LabToXYZ(float L, float a, float b, float& X, float& Y, float& Z) noexcept {
  LabToXYZFor(
      colour_space::kReferenceWhite, [](double f) { return (f - kLabLinearOffset) / 7.787; }, L, a, b, X, Y, Z);
}

void XYZToLab(float X, float Y, float Z, float& L, float& a, float& b) noexcept {
  const WhitePoint& white = colour_space::kReferenceWhite;
  const float tx = static_cast<float>(X / white.X);
  const float ty = static_cast<float>(Y / white.Y);
  const float tz = static_cast<float>(Z / white.Z);
  // X = Y = Z = 0 gives quotients of 0, the linear branch then gives f = 16/116 for all three, and
  // L = 0.
  colour_space::LabFromWhiteRatios(tx, ty, tz, kLabLinearOffset, L, a, b);
}

void SpectrumToXYZ(SpectrumView spectrum, float& X, float& Y, float& Z) noexcept {
  colour_space::WeightSpectrum(colour_space::kD65Weights, spectrum, X, Y, Z);
}

void SpectrumToLab(SpectrumView spectrum, float& L, float& a, float& b) noexcept {
  float X, Y, Z;
  SpectrumToXYZ(spectrum, X, Y, Z);
  XYZToLab(X, Y, Z, L, a, b);
}

int SpectrumToDevice(int gamutHandle, SpectrumView spectrum, int& R, int& G, int& B) noexcept {
  float L, a, b;
  SpectrumToLab(spectrum, L, a, b);
  return GamutLabToDevice(gamutHandle, L, a, b, R, G, B);
}

void XYZToRGB(float X, float Y, float Z, int& R, int& G, int& B) noexcept {
  const double x = X, y = Y, z = Z;
  // Each row is the fixed matrix applied in double, scaled by 255 and passed through ToDeviceByte,
  // so negative or NaN components become 0.
  R = ToDeviceByte(255.0 * (0.04518357 * x - 0.0192551 * y - 0.00681628 * z));
  G = ToDeviceByte(255.0 * (-0.0178783 * x + 0.03446328 * y + 0.0008896 * z));
  B = ToDeviceByte(255.0 * (0.00041209 * x - 0.00351143 * y + 0.01794533 * z));
}

void XYZToxyY(float X, float Y, float Z, float& x, float& y, float& outY) noexcept {
  const float sum = X + Y + Z;
  x = sum == 0.0f ? 0.0f : X / sum;
  y = sum == 0.0f ? 0.0f : Y / sum;
  outY = Y;
}

void HSVToRGB(float h, float s, float v, float& r, float& g, float& b) noexcept {
  if (s == 0.0f) {
    r = g = b = v;
    return;
  }
  float hue = h * 360.0f;
  if (hue == 360.0f) hue = 0.0f;
  hue /= 60.0f;
  if (!(hue >= 0.0f && hue < 6.0f)) return;  // no sector: outputs untouched
  const int sector = static_cast<int>(hue);
  // Example h = 0.5, s = 1, v = 1: hue 3.0, sector 3, f = 0, p = 0, q = 1, so (r, g, b) = (0, 1,
  // 1).
  const float f = hue - static_cast<float>(sector);
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - s * f);
  const float t = v * (1.0f - s * (1.0f - f));
  switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    // Only sector 5 reaches default, since the range check limits sector to 0..5.
    default: r = v, g = p, b = q; break;
  }
}

void RGBToHSV(float r, float g, float b, float& h, float& s, float& v) noexcept {
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  v = max;
  // s is 0 for black (max = 0) and for any grey (max = min); the hue is then not computed.
  s = max != 0.0f ? (max - min) / max : 0.0f;
  h = s == 0.0f ? -1.0f / 360.0f : HueDegrees(r, g, b, max, min) / 360.0f;
}

void LabToXYZD50(float L, float a, float b, float& X, float& Y, float& Z) noexcept {
  LabToXYZFor(
      colour_space::kD50White, [](double f) { return (f - kLabLinearOffset) * 0.12842; }, L, a, b, X, Y, Z);
}

void XYZToLabD50(float X, float Y, float Z, float& L, float& a, float& b) noexcept {
  const WhitePoint& white = colour_space::kD50White;
  const float tx = static_cast<float>(X / white.X);
  const float ty = static_cast<float>(Y / white.Y);
  const float tz = static_cast<float>(Z / white.Z);
  colour_space::LabFromWhiteRatios(tx, ty, tz, 0.13793, L, a, b);
  // With X = Y = Z = 0 the linear branch gives L = 116 x 0.13793 - 16 = -0.00012, which this line
  // lifts to 0.
  L = std::max(L, 0.0f);
}

void AdaptXYZ(int kind, const Matrix3* callerMatrix, float X, float Y, float Z, float& outX, float& outY,
              float& outZ) noexcept {
  const Matrix3* matrix;
  // Kinds 1, 2, 3 and 10 pick their matrix; every other value, 0 and negatives included, uses
  // Bradford D50 to D65.
  switch (kind) {
    case kAdaptBradfordD65ToD50: matrix = &kBradfordD65ToD50; break;
    case kAdaptVonKriesD50ToD65: matrix = &kVonKriesD50ToD65; break;
    case kAdaptVonKriesD65ToD50: matrix = &kVonKriesD65ToD50; break;
    case kAdaptCallerMatrix: matrix = callerMatrix != nullptr ? callerMatrix : &kIdentity; break;
    default: matrix = &kBradfordD50ToD65; break;
  }
  Apply(*matrix, X, Y, Z, outX, outY, outZ);
}

Matrix3 AdaptationMatrixToD50(float whiteX, float whiteY, float whiteZ) noexcept {
  if (!(whiteY > 0.0f)) return kIdentity;
  const WhitePoint& d50 = colour_space::kD50White;
  // Both whites are scaled to Y = 1, so (0.9642, 1, 0.8252) and (96.42, 100, 82.52) yield the same
  // matrix.
  const double source[3] = {whiteX / static_cast<double>(whiteY), 1.0, whiteZ / static_cast<double>(whiteY)};
  const double target[3] = {d50.X / d50.Y, 1.0, d50.Z / d50.Y};
  Matrix3 gains{};
  for (int i = 0; i < 3; ++i) {
    double sourceCone = 0.0, targetCone = 0.0;
    for (int k = 0; k < 3; ++k) {
      sourceCone += kBradfordCone[i][k] * source[k];
      targetCone += kBradfordCone[i][k] * target[k];
    }
    if (!(sourceCone > 0.0)) return kIdentity;
    gains[i][i] = targetCone / sourceCone;
  }
  // Into cone space, scale by the gains, back to XYZ; a source white equal to D50 gives gains of 1
  // and so the identity, up to rounding.
  return Multiply(Inverse(kBradfordCone), Multiply(gains, kBradfordCone));
}

void HSLToRGB(float hue, float lightness, float saturation, float& r, float& g, float& b) noexcept {
  if (saturation == 0.0f) {
    r = g = b = lightness;
    return;
  }
  // m2 is the top of the component range and m1 = 2L - m2 the bottom; for example L = 0.5, s = 1
  // gives m2 = 1, m1 = 0.
  const float m2 = lightness <= 0.5f ? lightness * (1.0f + saturation)
                                     : lightness + saturation - lightness * saturation;
  const float m1 = 2.0f * lightness - m2;
  auto component = [m1, m2](float degrees) {
    // A single wrap each way is enough for a hue in 0..1, where the shifted angles lie in
    // -120..480.
    if (degrees > 360.0f) degrees -= 360.0f;
    if (degrees < 0.0f) degrees += 360.0f;
    if (degrees < 60.0f) return m1 + (m2 - m1) * degrees / 60.0f;
    if (degrees < 180.0f) return m2;
    if (degrees < 240.0f) return m1 + (m2 - m1) * (240.0f - degrees) / 60.0f;
    return m1;
  };
  const float degrees = hue * 360.0f;
  // Example hue 0, m1 = 0, m2 = 1: red at 120 gives 1, green at 0 gives 0, blue at -120 wraps to
  // 240 and gives 0.
  r = component(degrees + 120.0f);
  g = component(degrees);
  b = component(degrees - 120.0f);
}

void RGBToHSL(float r, float g, float b, float& hue, float& lightness, float& saturation) noexcept {
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  lightness = (max + min) / 2.0f;
  if (max == min) {
    hue = 0.0f;
    saturation = 0.0f;
    return;
  }
  // The two forms agree at lightness 0.5, where max + min = 1 and 2 - max - min = 1.
  saturation = lightness <= 0.5f ? (max - min) / (max + min) : (max - min) / (2.0f - max - min);
  hue = HueDegrees(r, g, b, max, min) / 360.0f;
}

void RGBToYIQ(float R, float G, float B, float& Y, float& I, float& Q) noexcept {
  Y = 0.3f * R + 0.59f * G + 0.11f * B;
  I = 0.6f * R - 0.28f * G - 0.32f * B;
  Q = 0.21f * R - 0.52f * G + 0.31f * B;
}

void YIQToRGB(float Y, float I, float Q, float& R, float& G, float& B) noexcept {
  R = Y + 0.948262f * I + 0.624013f * Q;
  G = Y - 0.276066f * I - 0.63981f * Q;
  B = Y - 1.10545f * I + 1.72986f * Q;
}
