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

class KLT_CLASS;

// Design channels the cache holds at most (as many as an image description may have).
inline constexpr int kMaxSpectrumChannels = 64;
// Channel masks are 32-bit: only the first 32 channels can be mixed by mask.
inline constexpr int kMaxMaskChannels = 32;
// A row of the single-channel ink table MixInks reads: one ink vector of the calibration's
// channels, then a flag byte.
inline constexpr std::size_t kChannelInkRowBytes = kChannelSlots + 1;
// Flags of a channel's row in that table.
inline constexpr std::uint8_t kChannelEmpty = 1;      // mixes nothing
inline constexpr std::uint8_t kChannelFeedsSpot = 2;  // prints spot inks by its tint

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

// The number of the only set bit of a mask, else -1.
int SingleBitIndex(std::int32_t mask);

// Splits channel amounts into stacked layers: each layer the set of channels still holding
// an amount, at the smallest of them, taken off until nothing is left. Returns the number
// of layers written (one empty layer for no amount at all).
int SplitInkLayers(int count, std::span<const std::uint8_t> inks, std::span<InkLayer> layers);

// The channels of the mask (from channel 0) mixed at their full level and separated
// through the calibration's LabToInks; 0, with `inks` untouched, when none took part.
int MaskToInks(const SpectrumCache& cache, KLT_CLASS& calibration, std::int32_t mask, std::span<std::uint8_t> inks);

// The ink vector of a stack of layers (channelCount bytes of `inks`): each layer's set of
// channels separated (through the cache's mask memo when it has one; there a channel alone
// takes its row of `singleChannelInks` from version 420 on), scaled by the layer's amount
// and added, limited to 255.
void MixInks(SpectrumCache& cache, KLT_CLASS& calibration, int layerCount, std::span<const InkLayer> layers,
             std::span<std::uint8_t> inks, std::span<const std::uint8_t> singleChannelInks);

// The memo of mixed channel sets lives while a map is built, whatever way the build ends.
class MaskMemoScope {
 public:
  explicit MaskMemoScope(SpectrumCache& cache) : cache_(cache) { cache_.maskMemo.emplace(); }
  ~MaskMemoScope() { cache_.maskMemo.reset(); }
  MaskMemoScope(const MaskMemoScope&) = delete;
  MaskMemoScope& operator=(const MaskMemoScope&) = delete;

 private:
  SpectrumCache& cache_;
};

}  // namespace spectral_mixing
