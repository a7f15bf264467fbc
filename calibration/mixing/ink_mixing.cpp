// Spectral ink mixing, shared by the calibration classes of versions 600 to 700 (their
// members of the same names) and the legacy colour maps: the colour of a
// set of design channels printed together, predicted from their spectra by Kubelka-Munk
// mixing, and the ink vector of an ink combination found layer by layer (each layer a
// set of channels at one amount) from the separations of the layers' mixed colours.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/object/klt_v600.h"
#include "foundation/colour/kubelka_munk.h"

namespace {

// Version from which a channel alone takes its ink vector from the caller's table.
constexpr std::int32_t kFirstVersionWithChannelTable = 420;

std::size_t inkCount(const KLT_CLASS& calibration, std::size_t size) {
  return static_cast<std::size_t>(
      std::clamp(calibration.channelCount, 0, static_cast<int>(std::min(size, kChannelSlots))));
}

}  // namespace

namespace spectral_mixing {

int SingleBitIndex(std::int32_t mask) {
  const auto bits = static_cast<std::uint32_t>(mask);
  return std::has_single_bit(bits) ? std::countr_zero(bits) : -1;
}

int SplitInkLayers(int count, std::span<const std::uint8_t> inks, std::span<InkLayer> layers) {
  if (layers.empty()) return 0;
  const int n = std::clamp(count, 0, static_cast<int>(std::min<std::size_t>(inks.size(), kMaxMaskChannels)));
  std::array<std::uint8_t, kMaxMaskChannels> left{};
  std::copy_n(inks.begin(), n, left.begin());
  // Every layer empties at least one channel, so there are at most n layers; a vector
  // without ink is one empty layer.
  std::size_t made = 0;
  while (made < layers.size()) {
    std::uint32_t mask = 0;
    int amount = 256;
    for (int c = 0; c < n; ++c) {
      const std::uint8_t value = left[static_cast<std::size_t>(c)];
      if (value == 0) continue;
      mask |= std::uint32_t{1} << c;
      amount = std::min<int>(amount, value);
    }
    if (mask == 0) {
      if (made == 0) layers[made++] = InkLayer{0, 0};
      break;
    }
    layers[made++] = InkLayer{static_cast<std::int32_t>(mask), static_cast<std::uint8_t>(amount)};
    for (int c = 0; c < n; ++c)
      if (left[static_cast<std::size_t>(c)] != 0) left[static_cast<std::size_t>(c)] -= static_cast<std::uint8_t>(amount);
  }
  return static_cast<int>(made);
}

void MixInks(SpectrumCache& cache, KLT_CLASS& calibration, int layerCount, std::span<const InkLayer> layers,
             std::span<std::uint8_t> inks, std::span<const std::uint8_t> singleChannelInks) {
  const std::size_t n = inkCount(calibration, inks.size());
  std::fill_n(inks.begin(), n, std::uint8_t{0});
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(layerCount, 0)), layers.size());
  for (std::size_t i = 0; i < count; ++i) {
    const InkLayer& layer = layers[i];
    const auto mask = static_cast<std::uint32_t>(layer.mask);
    // A mask that mixes nothing adds no ink.
    InkVector layerInks{};
    if (!cache.maskMemo) {
      MaskToInks(cache, calibration, layer.mask, std::span(layerInks).first(n));
    } else if (auto known = cache.maskMemo->find(mask); known != cache.maskMemo->end()) {
      layerInks = known->second;
    } else {
      // A channel alone prints its own ink vector, not a separation of its colour.
      const int single = SingleBitIndex(layer.mask);
      const std::size_t rowStart = static_cast<std::size_t>(single) * kChannelInkRowBytes;
      if (single >= 0 && calibration.version >= kFirstVersionWithChannelTable && rowStart + n <= singleChannelInks.size())
        std::copy_n(singleChannelInks.begin() + static_cast<std::ptrdiff_t>(rowStart), n, layerInks.begin());
      else
        MaskToInks(cache, calibration, layer.mask, std::span(layerInks).first(n));
      cache.maskMemo->emplace(mask, layerInks);
    }
    const float share = static_cast<float>(layer.amount) / 255.0F;
    for (std::size_t j = 0; j < n; ++j) {
      const float added = static_cast<float>(layerInks[j]) * share;
      inks[j] = inks[j] + added > 255.0F ? 255 : static_cast<std::uint8_t>(inks[j] + static_cast<int>(added));
    }
  }
}


void MixWeighted(const Spectrum& first, const Spectrum& second, Spectrum& out, std::int32_t weight) {
  // No weight: both inks count fully. A weight keeps one of them, scaled by its percent:
  // negative the first, positive the second.
  double firstWeight = 1.0, secondWeight = 1.0;
  if (weight < 0) {
    firstWeight = -static_cast<double>(weight) / 100.0;
    secondWeight = 0.0;
  } else if (weight > 0) {
    firstWeight = 0.0;
    secondWeight = weight / 100.0;
  }
  kubelka_munk::MixSpectra(first, second, firstWeight, secondWeight, out);
}

void Prepare(SpectrumCache& cache, int count) {
  cache.channels.clear();
  if (count > 0 && cache.tables.Allocate(count, kMaxSpectrumChannels))
    cache.channels.assign(static_cast<std::size_t>(count), SpectrumCache::Channel{});
  else
    cache.tables.Allocate(0, kMaxSpectrumChannels);
}

void SetChannel(SpectrumCache& cache, int channel, std::int32_t weight, SpectrumView spectrum) {
  if (channel == 0) {
    // Channel 0 is the ground every other channel is blended from; it is never mixed
    // itself.
    cache.tables.SetReference(spectrum);
    if (cache.Count() > 0) cache.channels[0].skip = true;
    return;
  }
  if (channel < 0 || channel >= cache.Count()) return;
  SpectrumCache::Channel& entry = cache.channels[static_cast<std::size_t>(channel)];
  const Spectrum& reference = cache.tables.Reference();
  if (weight == 0 && std::equal(spectrum.begin(), spectrum.end(), reference.begin())) {
    entry.skip = true;
    return;
  }
  entry.skip = false;
  entry.weight = weight;
  cache.tables.Fill(channel, spectrum);
}

int MixedLab(const SpectrumCache& cache, std::span<const std::uint8_t> levels, float& L, float& a, float& b) {
  const int last =
      std::min(cache.Count(), static_cast<int>(std::min<std::size_t>(levels.size(), kMaxSpectrumChannels)));
  Spectrum mixed{};
  bool any = false;
  for (int c = 1; c < last; ++c) {
    const std::uint8_t level = levels[static_cast<std::size_t>(c)];
    const SpectrumCache::Channel& channel = cache.channels[static_cast<std::size_t>(c)];
    if (level == 0 || channel.skip) continue;
    if (!any)
      mixed = cache.tables.Level(c, level);
    else
      MixWeighted(mixed, cache.tables.Level(c, level), mixed, channel.weight);
    any = true;
  }
  if (!any) return 0;
  PatchSpectrumToLab(mixed, L, a, b);
  return 1;
}

int MaskToInks(const SpectrumCache& cache, KLT_CLASS& calibration, std::int32_t mask, std::span<std::uint8_t> inks) {
  const auto bits = static_cast<std::uint32_t>(mask);
  const int last = std::min(cache.Count(), kMaxMaskChannels);
  Spectrum mixed{};
  bool any = false;
  for (int c = 0; c < last; ++c) {
    const SpectrumCache::Channel& channel = cache.channels[static_cast<std::size_t>(c)];
    if ((bits & (std::uint32_t{1} << c)) == 0 || channel.skip) continue;
    const Spectrum& full = cache.tables.Level(c, kSpectrumLevels - 1);
    if (!any)
      mixed = full;
    else
      MixWeighted(mixed, full, mixed, channel.weight);
    any = true;
  }
  if (!any) return 0;
  float L = 0, a = 0, b = 0;
  PatchSpectrumToLab(mixed, L, a, b);
  calibration.LabToInks(L, a, b, inks);
  return 1;
}

}  // namespace spectral_mixing

void KLT_CLASS_V600::MixSpectraKubelkaMunk(const Spectrum& first, const Spectrum& second, Spectrum& out,
                                           std::int32_t weight) {
  spectral_mixing::MixWeighted(first, second, out, weight);
}

void KLT_CLASS_V600::AllocSpectrumCache(int count, int) { spectral_mixing::Prepare(spectrumCache, count); }

void KLT_CLASS_V600::SetChannelSpectrum(int channel, std::int32_t weight, SpectrumView spectrum) {
  spectral_mixing::SetChannel(spectrumCache, channel, weight, spectrum);
}

int KLT_CLASS_V600::InksToSpectralLab(std::span<const std::uint8_t> inks, float& L, float& a, float& b) {
  return spectral_mixing::MixedLab(spectrumCache, inks, L, a, b);
}

int KLT_CLASS_V600::MaskToInks(std::int32_t mask, std::span<std::uint8_t> inks) {
  return spectral_mixing::MaskToInks(spectrumCache, *this, mask, inks);
}

int KLT_CLASS_V600::SingleBitIndex(std::int32_t mask) { return spectral_mixing::SingleBitIndex(mask); }

int KLT_CLASS_V600::SplitInkLayers(int count, std::span<const std::uint8_t> inks, std::span<InkLayer> layers) {
  return spectral_mixing::SplitInkLayers(count, inks, layers);
}

void KLT_CLASS_V600::MixInks(int layerCount, std::span<const InkLayer> layers, std::span<std::uint8_t> inks,
                             std::span<const std::uint8_t> singleChannelInks) {
  spectral_mixing::MixInks(spectrumCache, *this, layerCount, layers, inks, singleChannelInks);
}
