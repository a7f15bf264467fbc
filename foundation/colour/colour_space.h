#pragma once
// Conversions between the colour spaces the system works in: reflectance spectra, CIE XYZ,
// Lab and LCh against the system's reference white, device RGB, HSV, HSL and YIQ.
//
// The conversions run per pixel and per measured patch: they are pure, never allocate,
// never throw and may be called from any thread. Values are single precision unless a
// comment says otherwise; results go to the out-parameters in the order of the names.
// Out-of-range inputs give out-of-range results: nothing is clamped unless said.

#include <array>
#include <span>

// A reflectance spectrum: percent (0..100) at 400, 420, ..., 700 nm.
inline constexpr int kSpectrumSamples = 16;
using Spectrum = std::array<float, kSpectrumSamples>;
using SpectrumView = std::span<const float, kSpectrumSamples>;

namespace colour_space {

// Degrees per radian as the system's colour code has always used it.
inline constexpr double kDegreesPerRadian = 57.29578;

struct WhitePoint {
  double X, Y, Z;
};
// Every Lab of the system is relative to this white (D65, 10-degree observer, the white of
// the weighting table below).
inline constexpr WhitePoint kReferenceWhite{94.81, 100.0, 107.33};
inline constexpr WhitePoint kD50White{96.422, 100.0, 82.521};

// 16/116, the offset of the linear branch of the Lab function.
inline constexpr double kLabLinearOffset = 0.13793103448275862;

// Illuminant times observer at the spectrum's samples: XYZ = sum of weight x reflectance.
struct SpectralWeights {
  std::array<float, kSpectrumSamples> X, Y, Z;
};
// D65, 10-degree observer; a flat 100 % spectrum gives (94.821, 99.999, 107.381).
extern const SpectralWeights kD65Weights;

// Weighted sums, accumulated in single precision in sample order.
void WeightSpectrum(const SpectralWeights& weights, SpectrumView spectrum, float& X, float& Y, float& Z) noexcept;

// Lab from the quotients X / Xn, Y / Yn, Z / Zn: f(t) = t^(1/3) above 0.008856, else
// 7.787 t + linearOffset. Shared by every XYZ-to-Lab variant, which differ only in how
// they form the quotients and in the offset.
void LabFromWhiteRatios(double tx, double ty, double tz, double linearOffset, float& L, float& a,
                        float& b) noexcept;

using Matrix3 = std::array<std::array<double, 3>, 3>;

}  // namespace colour_space

// --- The conversions the rest of the system calls -------------------------------------

// a = C cos h, b = C sin h (h in degrees); L unchanged.
void LChToLab(float L, float C, float h, float& outL, float& a, float& b) noexcept;

// C = sqrt(a^2 + b^2) (double); h = atan2(b, a) in degrees, 0..360, with a = 0 taken as
// 0.0001 so that a neutral axis still has a defined hue.
void LabToLCh(float L, float a, float b, float& outL, float& C, float& h) noexcept;

// Against the reference white, in double precision.
void LabToXYZ(float L, float a, float b, float& X, float& Y, float& Z) noexcept;

// Against the reference white; the quotients X / Xn ... are rounded to single precision.
// L is not clamped.
void XYZToLab(float X, float Y, float Z, float& L, float& a, float& b) noexcept;

// D65 weighting table; Y = 100 for a perfect white.
void SpectrumToXYZ(SpectrumView spectrum, float& X, float& Y, float& Z) noexcept;
void SpectrumToLab(SpectrumView spectrum, float& L, float& a, float& b) noexcept;

// SpectrumToLab, then Lab to device RGB 0..255 through a gamut handle (GamutLabToDevice):
// 1 when the colour lay outside the gamut and was mapped onto it, else 0. R, G, B are
// always set. Safe from any thread as far as the handle's gamut is.
int SpectrumToDevice(int gamutHandle, SpectrumView spectrum, int& R, int& G, int& B) noexcept;

// Linear device RGB (no gamma) by the system's fixed matrix, in double precision; each
// component limited to 0..255 and truncated.
void XYZToRGB(float X, float Y, float Z, int& R, int& G, int& B) noexcept;

// x = X / (X + Y + Z), y = Y / (X + Y + Z), Y unchanged; X + Y + Z = 0 gives x = y = 0,
// which the xyY-to-XYZ direction turns back into black.
void XYZToxyY(float X, float Y, float Z, float& x, float& y, float& outY) noexcept;

// h a fraction of the circle (0..1; 1 counts as 0), s 0..1, v on any scale. s = 0 gives
// (v, v, v). A hue outside 0..1 leaves the outputs untouched.
void HSVToRGB(float h, float s, float v, float& r, float& g, float& b) noexcept;

// v = max(r, g, b), s = (max - min) / max (0 for black). A colour without hue (s = 0)
// gets h = -1/360: callers test for a negative hue.
void RGBToHSV(float r, float g, float b, float& h, float& s, float& v) noexcept;

// --- Further members of the module ----------------------------------------------------

// As LabToXYZ / XYZToLab for the D50 white (96.422, 100, 82.521); XYZToLabD50 limits L
// to 0 and above.
void LabToXYZD50(float L, float a, float b, float& X, float& Y, float& Z) noexcept;
void XYZToLabD50(float X, float Y, float Z, float& L, float& a, float& b) noexcept;

// Chromatic adaptation kinds of AdaptXYZ (the published matrices to four decimals).
enum AdaptationKind : int {
  kAdaptBradfordD65ToD50 = 1,
  kAdaptVonKriesD50ToD65 = 2,
  kAdaptVonKriesD65ToD50 = 3,
  kAdaptCallerMatrix = 10,  // any other kind: Bradford D50 to D65
};

// (X', Y', Z') = M (X, Y, Z) with the matrix of that kind; kAdaptCallerMatrix uses
// callerMatrix (no matrix given: the colour passes unchanged).
void AdaptXYZ(int kind, const colour_space::Matrix3* callerMatrix, float X, float Y, float Z, float& outX,
              float& outY, float& outZ) noexcept;

// The Bradford matrix that adapts colours seen under the given white to D50. The whites
// are compared by chromaticity (each divided by its Y), so the white may be on any scale;
// a white the cone responses cannot divide by (Y or a response not above 0) gives the
// identity.
colour_space::Matrix3 AdaptationMatrixToD50(float whiteX, float whiteY, float whiteZ) noexcept;

// Hue a fraction of the circle (0..1), lightness and saturation 0..1; s = 0 gives grey.
void HSLToRGB(float hue, float lightness, float saturation, float& r, float& g, float& b) noexcept;
// r, g, b 0..1; a grey gives hue 0 and saturation 0.
void RGBToHSL(float r, float g, float b, float& hue, float& lightness, float& saturation) noexcept;

void RGBToYIQ(float R, float G, float B, float& Y, float& I, float& Q) noexcept;
void YIQToRGB(float Y, float I, float Q, float& R, float& G, float& B) noexcept;
