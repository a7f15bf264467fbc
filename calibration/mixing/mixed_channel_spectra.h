#pragma once
// The state of a calibration's spectral ink mixing: per design channel its spectra at 256
// levels over the reference spectrum, whether it is skipped and its mixing weight, and
// while a colour map mixes inks, the ink vector already found for each channel mask.
//
// The colour-map builders size it to the image's design channels (AllocSpectrumCache) and
// fill it channel by channel (SetChannelSpectrum); it stays loaded for later conversions
// of the same image. The memo lives only while a map is built.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "calibration/object/calibration_types.h"
#include "foundation/colour/ink_channel_mix.h"

// Design channels the cache holds at most (as many as an image description may have).
inline constexpr int kMaxSpectrumChannels = 64;
// Channel masks are 32-bit: only the first 32 channels can be mixed by mask.
inline constexpr int kMaxMaskChannels = 32;
// A row of the single-channel ink table MixInks reads: one ink vector of the calibration's
// channels, then a flag byte.
inline constexpr std::size_t kChannelInkRowBytes = kChannelSlots + 1;

using InkVector = std::array<std::uint8_t, kChannelSlots>;

struct SpectrumCache {
  struct Channel {
    // The channel's spectrum equals the reference and it has no weight: it adds nothing.
    bool skip = false;
    std::int32_t weight = 0;  // see KLT_CLASS_V600::MixSpectraKubelkaMunk
  };

  SpectrumLevelTables tables;  // the reference is channel 0's spectrum
  std::vector<Channel> channels;
  // Ink vectors by channel mask, while a colour map mixes inks; absent otherwise (every
  // mask is then separated anew).
  std::optional<std::unordered_map<std::uint32_t, InkVector>> maskMemo;

  int Count() const { return tables.Count(); }
};

// The cache's operations, shared by every calibration class that mixes design channels
// spectrally (KLT_CLASS_V600's members of the same names and the legacy colour maps).
namespace spectral_mixing {

// Prepares the cache for `count` design channels, releasing earlier tables; 0, or a count
// beyond what it holds, leaves it empty (no channel then contributes).
void Prepare(SpectrumCache& cache, int count);

// Channel 0 sets the ground every other channel is blended from; another channel whose
// spectrum equals the ground's and has no weight adds nothing; any other gets its levels.
void SetChannel(SpectrumCache& cache, int channel, std::int32_t weight, SpectrumView spectrum);

// Two spectra mixed by Kubelka-Munk: weight 0 counts both fully, a negative weight keeps
// the first scaled by its percent, a positive one the second.
void MixWeighted(const Spectrum& first, const Spectrum& second, Spectrum& out, std::int32_t weight);

// The Lab of the channels from 1 on with a level, mixed at their levels; 0 when no channel
// took part.
int MixedLab(const SpectrumCache& cache, std::span<const std::uint8_t> levels, float& L, float& a, float& b);

}  // namespace spectral_mixing
