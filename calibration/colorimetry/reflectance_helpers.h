#pragma once
// The calibration engine's conversions of measured patches: 16-sample reflectance spectra
// to XYZ, Lab, Yxy and device RGB, and Kubelka-Munk mixing of spectra through their
// absorption-to-scattering ratios (foundation/colour/kubelka_munk.h). Pure functions; no
// allocation.

#include <array>
#include <span>

#include "foundation/colour/colour_space.h"
#include "foundation/colour/kubelka_munk.h"

// pow(x, 1/3).
double CubeRoot(double x) noexcept;

// Against the reference white, with the quotients in double precision.
void XyzToLabD65(float X, float Y, float Z, float& L, float& a, float& b) noexcept;

// Weighted sums with the D65 table of SpectrumToXYZ, and with a second (D50) table.
void SpectrumToXyzD65(SpectrumView spectrum, float& X, float& Y, float& Z) noexcept;
void SpectrumToXyzD50(SpectrumView spectrum, float& X, float& Y, float& Z) noexcept;

// The Lab of every measured patch of the engine: SpectrumToXyzD65, then XyzToLabD65.
void PatchSpectrumToLab(SpectrumView spectrum, float& L, float& a, float& b) noexcept;

// Y and the chromaticity x, y; a black spectrum (X + Y + Z = 0) gives x = y = 0.
void SpectrumToYxy(SpectrumView spectrum, float& Y, float& x, float& y) noexcept;

// The absorption-to-scattering ratio of each sample.
kubelka_munk::Ratios SpectrumToKS(SpectrumView spectrum) noexcept;

// SpectrumToXyzD65, then XYZToRGB.
void SpectrumToRgb(SpectrumView spectrum, int& R, int& G, int& B) noexcept;

// Two inks printed over the same paper: per sample the ratios of both add and the paper's
// counts once, KS(first) + KS(second) - KS(paper).
Spectrum MixSpectraOverPaper(SpectrumView first, SpectrumView second, SpectrumView paper) noexcept;

// Per sample the reflectance of the sum of the two ratios.
Spectrum KSPairToSpectrum(kubelka_munk::RatiosView first, kubelka_munk::RatiosView second) noexcept;

// An ink's spectrum at `level` between measured steps (levels ascending, stepCount of
// them; below the first step the paper spectrum stands at level 0), interpolated
// linearly in K/S. 1 with the spectrum in out; 0 (out untouched) when the level lies
// above the last step.
int InterpolateStepSpectrum(float level, SpectrumView paper, const Spectrum* stepSpectra, const float* stepLevels,
                            int stepCount, Spectrum& out) noexcept;

// X = Y x / y, Z = (1 - x - y) Y / y, then XYZToRGB; y = 0 gives black.
void YxyToRgb(float x, float y, float Y, int& R, int& G, int& B) noexcept;
