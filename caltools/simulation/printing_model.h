#pragma once
// A small printing model for synthetic calibration data and simulated instruments: every ink is a set of Gaussian
// absorption bands (K/S per wavelength) over a paper spectrum, and inks printed together
// add their K/S (Kubelka-Munk). Spectra have the system's 16 samples, 400 to 700 nm in
// 20 nm steps, in percent.
//
// The bands follow the ink table: an ink absorbs where its display colour lacks light
// (red near 610 nm, green near 540 nm, blue near 450 nm); black absorbs everywhere; a light
// ink is a third as strong as its dark ink; each spot ink gets a band of its own;
// transparent, white, glossy and engraving inks hardly absorb.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/colour/colour_space.h"

namespace simulation {

class PrintingModel {
 public:
  // One ink id (a row of the ink table) per ink position.
  explicit PrintingModel(std::vector<std::uint8_t> inkIds);

  const Spectrum& Paper() const { return paper_; }

  // The spectrum printed with one amount (0..255) per ink position; missing positions
  // print nothing.
  Spectrum Print(std::span<const std::uint8_t> amounts) const;

  // The spectrum of one ink position alone at an amount.
  Spectrum PrintInk(int position, std::uint8_t amount) const;

  // Wavelength of sample i (nm).
  static double Wavelength(int sample) { return 400.0 + 20.0 * sample; }

 private:
  std::vector<std::uint8_t> inkIds_;
  Spectrum paper_{};
  std::array<double, kSpectrumSamples> paperRatios_{};
  std::vector<std::array<double, kSpectrumSamples>> inkRatios_;  // per position, at full amount
};

}  // namespace simulation
