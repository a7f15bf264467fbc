/*
 * Prints patches with a simple Kubelka-Munk model. The constructor builds a fixed paper spectrum
 * and, for each ink id found in the ink table, a K/S curve shaped by the ink's kind and its
 * display colour. Print adds each ink's curve, scaled by its amount from 0 to 255, to the paper's
 * K/S and turns the sum back into reflectance one sample at a time. PrintInk prints one ink alone.
 */
#include "caltools/simulation/printing_model.h"

#include <cmath>

#include "foundation/colour/kubelka_munk.h"
#include "foundation/inks/ink_table.h"

namespace simulation {
namespace {

constexpr double kFullInkStrength = 4.0;  // peak K/S of a full colour ink
constexpr double kLightInkFactor = 1.0 / 3.0;
constexpr double kBlackBase = 6.0;

double gaussian(double wavelength, double centre, double width) {
  double x = (wavelength - centre) / width;
  return std::exp(-x * x);
}

// Peak K/S per band from the display colour: the less of a primary the ink shows, the
// more of it the ink absorbs.
std::array<double, kSpectrumSamples> inkBands(const InkTableRow& ink, int spotIndex) {
  std::array<double, kSpectrumSamples> ratios{};
  for (int i = 0; i < kSpectrumSamples; ++i) {
    double w = PrintingModel::Wavelength(i);
    double k = 0;
    switch (ink.kind) {
      case InkKind::Black:
      case InkKind::GreyOrLight:
      case InkKind::Colour:
        if (ink.hue == kHueAchromatic) {
          // Achromatic inks get a flat K/S from the red channel: red 0 gives 6.5, red 255 gives
          // 0.5.
          k = kBlackBase * (1.0 - ink.red() / 255.0) + 0.5;
        } else {
          k = kFullInkStrength *
              ((1.0 - ink.red() / 255.0) * gaussian(w, 610, 45) + (1.0 - ink.green() / 255.0) * gaussian(w, 540, 40) +
               (1.0 - ink.blue() / 255.0) * gaussian(w, 450, 40));
        }
        // Light chromatic inks absorb a third as strongly; light achromatic inks are weakened only
        // through their colour.
        if (ink.isLight() && ink.hue != kHueAchromatic) k *= kLightInkFactor;
        break;
      case InkKind::Spot:
        // Each further spot ink's band is centred 35 nm later: the first lies at 470 nm, the
        // second at 505 nm.
        k = kFullInkStrength * gaussian(w, 470.0 + 35.0 * spotIndex, 35);
        break;
      default:  // transparent, white, glossy, engraving
        k = 0.02;
        break;
    }
    ratios[static_cast<std::size_t>(i)] = k;
  }
  return ratios;
}

}  // namespace

PrintingModel::PrintingModel(std::vector<std::uint8_t> inkIds) : inkIds_(std::move(inkIds)) {
  // A bright paper that absorbs a little in the blue.
  for (int i = 0; i < kSpectrumSamples; ++i) {
    double w = Wavelength(i);
    paper_[static_cast<std::size_t>(i)] = static_cast<float>(89.0 - 9.0 * gaussian(w, 400, 45));
    paperRatios_[static_cast<std::size_t>(i)] = kubelka_munk::RatioOfReflectance(paper_[static_cast<std::size_t>(i)]);
  }
  int spots = 0;
  for (std::uint8_t id : inkIds_) {
    const InkTableRow* ink = FindInk(id);
    // Only spot inks found in the table advance the count, in position order; an id missing from
    // the table gets an all-zero curve.
    inkRatios_.push_back(ink ? inkBands(*ink, ink->kind == InkKind::Spot ? spots++ : 0)
                             : std::array<double, kSpectrumSamples>{});
  }
}

Spectrum PrintingModel::Print(std::span<const std::uint8_t> amounts) const {
  Spectrum out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    double k = paperRatios_[i];
    for (std::size_t position = 0; position < amounts.size() && position < inkRatios_.size(); ++position)
      k += amounts[position] / 255.0 * inkRatios_[position][i];
    out[i] = static_cast<float>(kubelka_munk::ReflectanceOfRatio(k));
  }
  return out;
}

Spectrum PrintingModel::PrintInk(int position, std::uint8_t amount) const {
  std::vector<std::uint8_t> amounts(inkIds_.size());
  // A position out of range leaves every amount at zero, so the result is the paper alone.
  if (position >= 0 && static_cast<std::size_t>(position) < amounts.size())
    amounts[static_cast<std::size_t>(position)] = amount;
  return Print(amounts);
}

}  // namespace simulation
