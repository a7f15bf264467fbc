#include "caltools/simulation/printer_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace simulation {
namespace {

// A film can only take light away; a darker-than-nothing ratio would make log(0).
constexpr double kMinTransmittance = 1e-6;
constexpr double kNoiseBound = 3.0;  // in sigmas

// SplitMix64: small, and the same numbers on every platform and library, unlike the
// standard distributions.
class NoiseSource {
 public:
  explicit NoiseSource(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  void Mix(std::uint64_t value) { state_ = Next() ^ value; }

  // A normal deviate by Box-Muller, cut at kNoiseBound.
  double Normal() {
    const double u1 = (static_cast<double>(Next() >> 11) + 1.0) / 9007199254740993.0;  // (0, 1]
    const double u2 = static_cast<double>(Next() >> 11) / 9007199254740992.0;          // [0, 1)
    const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    return std::clamp(z, -kNoiseBound, kNoiseBound);
  }

 private:
  std::uint64_t state_;
};

// The exponent of the spread law 1 - (1 - x)^(1 + gamma) that turns half coverage into
// 0.5 + gain.
double SpreadFor(double gain) { return std::log(0.5 - gain) / std::log(0.5) - 1.0; }

// One ink's share of the patch in each state, after its films spread.
struct InkStates {
  std::size_t ink = 0;
  double blank = 1.0;
  std::vector<std::pair<double, double>> drops;  // (area, film thickness) per level present
};

}  // namespace

platform::Result<PrinterModelParameters> SelectInks(const PrinterModelParameters& parameters,
                                                    std::span<const std::string> names) {
  PrinterModelParameters selected = parameters;
  selected.inks.clear();
  for (const std::string& name : names) {
    const auto found = std::find_if(parameters.inks.begin(), parameters.inks.end(),
                                    [&](const PrinterInk& ink) { return ink.name == name; });
    if (found == parameters.inks.end()) return platform::Error{"the printer has no ink \"" + name + "\""};
    selected.inks.push_back(*found);
  }
  return selected;
}

platform::Result<PrinterModel> PrinterModel::Make(const PrinterModelParameters& parameters, int dropLevels,
                                                  std::uint64_t noiseSeed) {
  std::vector<double> sizes;
  for (const std::vector<double>& mode : parameters.dropSizes)
    if (static_cast<int>(mode.size()) == dropLevels) sizes = mode;
  if (sizes.empty() && dropLevels == 1 && parameters.dropSizes.empty()) sizes = {1.0};
  if (sizes.empty()) {
    std::string modes;
    for (const std::vector<double>& mode : parameters.dropSizes)
      modes += (modes.empty() ? "" : ", ") + std::to_string(mode.size());
    return platform::Error{"the printer prints no mode of " + std::to_string(dropLevels) + " drop levels (it has " +
                           (modes.empty() ? std::string("1") : modes) + ")"};
  }

  PrinterModel model;
  model.paper_ = parameters.paper;
  model.yuleNielsen_ = std::clamp(parameters.yuleNielsen, kMinYuleNielsen, kMaxYuleNielsen);
  model.trapping_ = std::clamp(parameters.trapping, 0.0, 1.0);
  model.noiseSigma_ = std::clamp(parameters.noiseSigma, 0.0, kMaxNoiseSigma);
  model.noiseSeed_ = noiseSeed;
  for (std::size_t i = 0; i < kSpectrumSamples; ++i)
    model.paperRoot_[i] = std::pow(std::max(0.0, static_cast<double>(parameters.paper[i])), 1.0 / model.yuleNielsen_);
  for (double size : sizes) {
    const double s = std::clamp(size, 0.0, 1.0);
    model.dropArea_.push_back(std::cbrt(s) * std::cbrt(s));
    model.dropThickness_.push_back(std::cbrt(s));
  }
  for (const PrinterInk& source : parameters.inks) {
    Ink ink;
    for (std::size_t i = 0; i < kSpectrumSamples; ++i) {
      const double paper = parameters.paper[i];
      const double ratio = paper > 0 ? std::clamp(source.solid[i] / paper, kMinTransmittance, 1.0) : 1.0;
      ink.logTransmittance[i] = std::log(ratio) / model.yuleNielsen_;
    }
    // Bigger drops carry more ink into the paper's surface and spread further.
    const double gain = std::clamp(source.gain, 0.0, kMaxDotGain);
    for (double thickness : model.dropThickness_) ink.spread.push_back(SpreadFor(gain * thickness));
    model.inks_.push_back(std::move(ink));
  }
  return model;
}

Spectrum PrinterModel::Printed(const PatchCoverage& coverage) const {
  // Each ink's states: the nominal area of its drops, spread by the law of the drops
  // present in proportion to their area.
  std::vector<InkStates> states;
  const int levels = DropLevels();
  for (std::size_t i = 0; i < std::min(coverage.inks.size(), inks_.size()); ++i) {
    std::vector<double> nominal(static_cast<std::size_t>(levels));
    for (int level = 1; level < kDropLevels; ++level) {
      const double share = std::clamp(coverage.inks[i].dropShare[static_cast<std::size_t>(level)], 0.0, 1.0);
      nominal[static_cast<std::size_t>(std::min(level, levels) - 1)] += share;
    }
    double total = 0, spread = 0;
    for (std::size_t l = 0; l < nominal.size(); ++l) {
      nominal[l] *= dropArea_[l];
      total += nominal[l];
      spread += nominal[l] * inks_[i].spread[l];
    }
    if (!(total > 0)) continue;
    spread /= total;
    // Shares over 1 are a full patch of the same drops.
    if (total > 1.0) {
      for (double& area : nominal) area /= total;
      total = 1.0;
    }
    const double covered = 1.0 - std::pow(1.0 - total, 1.0 + spread);
    InkStates ink{i, 1.0 - covered, {}};
    for (std::size_t l = 0; l < nominal.size(); ++l)
      if (nominal[l] > 0) ink.drops.emplace_back(covered * nominal[l] / total, dropThickness_[l]);
    states.push_back(std::move(ink));
  }

  // The sum over every combination of states (one per ink) of its weight times its
  // transmittance in Yule-Nielsen space. A film's thickness depends only on whether some
  // ink lies below it, so the sum is kept in two parts, ink by ink in position order:
  // the combinations with no ink yet (the paper's weight alone) and those with some.
  double bare = 1.0;
  std::array<double, kSpectrumSamples> sum{};
  for (const InkStates& ink : states) {
    const Ink& source = inks_[ink.ink];
    std::array<double, kSpectrumSamples> onPaper{}, onInk{};
    for (const auto& [area, thickness] : ink.drops)
      for (std::size_t i = 0; i < kSpectrumSamples; ++i) {
        onPaper[i] += area * std::exp(source.logTransmittance[i] * thickness);
        onInk[i] += area * std::exp(source.logTransmittance[i] * thickness * trapping_);
      }
    for (std::size_t i = 0; i < kSpectrumSamples; ++i) sum[i] = sum[i] * (ink.blank + onInk[i]) + bare * onPaper[i];
    bare *= ink.blank;
  }
  for (double& value : sum) value += bare;

  Spectrum out{};
  for (std::size_t i = 0; i < kSpectrumSamples; ++i)
    out[i] = static_cast<float>(std::pow(paperRoot_[i] * sum[i], yuleNielsen_));
  return out;
}

Spectrum PrinterModel::Print(const PatchCoverage& coverage) const {
  Spectrum out = Printed(coverage);
  if (noiseSigma_ <= 0) return out;
  NoiseSource noise(noiseSeed_);
  for (const InkCoverage& ink : coverage.inks)
    for (double share : ink.dropShare) noise.Mix(std::bit_cast<std::uint64_t>(share));
  for (float& value : out)
    value = static_cast<float>(std::max(0.0, static_cast<double>(value) + noiseSigma_ * noise.Normal()));
  return out;
}

}  // namespace simulation
