/*
 * Sizes one 256-level table per channel, stores the paper as the reference (channel 0) or fills an
 * ink's table over the current reference, and mixes an ink vector from channel 1 up. Each nonzero
 * level's spectrum is mixed into the running result with kubelka_munk::MixSpectra. Channel 0 must
 * be set before the inks, because Fill reads the reference at the time it runs.
 */
#include "foundation/colour/ink_channel_mix.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/colour/kubelka_munk.h"

bool SpectrumLevelTables::Allocate(int count, int maxChannels) {
  levels_.clear();
  // shrink_to_fit releases the old memory before the new request, so a failed request leaves no
  // tables.
  levels_.shrink_to_fit();
  count_ = 0;
  if (count <= 0 || count > maxChannels) return count == 0;
  try {
    levels_.assign(static_cast<std::size_t>(count) * kSpectrumLevels, Spectrum{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  count_ = count;
  return true;
}

void SpectrumLevelTables::SetReference(SpectrumView spectrum) {
  std::copy(spectrum.begin(), spectrum.end(), reference_.begin());
}

void SpectrumLevelTables::Fill(int channel, SpectrumView full) {
  if (channel < 0 || channel >= count_) return;
  Spectrum* table = &levels_[static_cast<std::size_t>(channel) * kSpectrumLevels];
  for (int j = 0; j < kSpectrumLevels; ++j) {
    // The square root lets the first levels move fastest, as the first drops do on paper.
    const float x = std::sqrt(static_cast<float>(j) / 255.0F);
    for (int k = 0; k < kSpectrumSamples; ++k) table[j][k] = full[k] * x + (1.0F - x) * reference_[k];
  }
}

bool InkChannelMixer::Allocate(int count) { return tables_.Allocate(count, kMaxChannels); }

void InkChannelMixer::SetChannel(int channel, SpectrumView spectrum) {
  if (channel == 0)
    tables_.SetReference(spectrum);
  else
    tables_.Fill(channel, spectrum);
}

double InkChannelMixer::MixFactor(int inksBefore) {
  // 1.0, 0.998175, 0.996299, ...: each further ink a little less taken up than the last.
  const double n = std::max(inksBefore - 1, 0);
  return 1.0 - 0.0017995 * n - 0.0000255 * n * n;
}

int InkChannelMixer::Mix(std::span<const std::uint8_t> inks, Spectrum& mixed) const {
  if (ChannelCount() < 2) return 0;
  const int last = std::min(ChannelCount(), static_cast<int>(inks.size()));
  int mixedInks = 0;
  for (int c = 1; c < last; ++c) {
    const std::uint8_t level = inks[static_cast<std::size_t>(c)];
    if (level == 0) continue;
    const Spectrum& ink = tables_.Level(c, level);
    if (mixedInks == 0) {
      mixed = ink;
    } else {
      // For the third ink mixedInks = 2, so n = 1 and the factor is 0.998175; the running mix is
      // both input and output of MixSpectra.
      const double factor = MixFactor(mixedInks);
      kubelka_munk::MixSpectra(mixed, ink, factor, factor, mixed);
    }
    ++mixedInks;
  }
  return mixedInks > 0 ? 1 : 0;
}

int InkChannelMixer::MixToLab(std::span<const std::uint8_t> inks, float& L, float& a, float& b) const {
  Spectrum mixed{};
  if (Mix(inks, mixed) == 0) return 0;
  SpectrumToLab(mixed, L, a, b);
  return 1;
}

int InkChannelMixer::MixToDevice(std::span<const std::uint8_t> inks, int gamutHandle, int& R, int& G, int& B) const {
  Spectrum mixed{};
  if (Mix(inks, mixed) == 0) return 0;
  SpectrumToDevice(gamutHandle, mixed, R, G, B);
  return 1;
}
