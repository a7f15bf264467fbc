#pragma once
// Kubelka-Munk mixing of reflectance spectra: each sample's reflectance becomes an
// absorption-to-scattering ratio K/S, ratios of inks printed together add, and the sum
// turns back into a reflectance. Every spectral mix of the system (the calibration's ink
// mixing, the colour module's spectral mixer, the measured-patch helpers) goes through
// these functions. Pure; no allocation.
//
// K/S divides by the reflectance: a sample of 0 % (or below) is taken as
// kMinimumReflectance, so black ink and noisy readings give finite ratios and the mix
// stays a number (a near-zero reflectance) instead of NaN.

#include <array>
#include <span>

#include "foundation/colour/colour_space.h"

namespace kubelka_munk {

// One absorption-to-scattering ratio per sample of a spectrum.
using Ratios = std::array<double, kSpectrumSamples>;
using RatiosView = std::span<const double, kSpectrumSamples>;

// Reflectances (percent) at or below 0 are raised to this before their ratio is taken.
inline constexpr double kMinimumReflectance = 1e-6;

// KS(R) = (100 - R)^2 / (200 R), R in percent.
double RatioOfReflectance(double reflectance) noexcept;

// The inverse: R = 100 (1 + k - sqrt((1 + k)^2 - 1)), with k first limited to 0 and above.
double ReflectanceOfRatio(double ratio) noexcept;

// Per sample the reflectance of KS(first) x firstWeight + KS(second) x secondWeight.
// `out` may be the storage of `first` or `second`: each sample is read before it is
// written.
void MixSpectra(SpectrumView first, SpectrumView second, double firstWeight, double secondWeight,
                Spectrum& out) noexcept;

}  // namespace kubelka_munk
