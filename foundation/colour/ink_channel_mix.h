#pragma once
// Spectra of ink channels at 256 levels, and an ink channel mixer over them that predicts the
// colour of an ink vector by Kubelka-Munk mixing.
//
// A channel's table blends the reference spectrum (the paper, or the ground a design
// channel lies on) into the channel's full spectrum as the level rises, by the square root
// of the level: level j holds S x sqrt(j / 255) + reference x (1 - sqrt(j / 255)). The
// calibration's ink mixing keeps its spectra in such tables too; both mix them with
// kubelka_munk::MixSpectra.
//
// Each object keeps its own tables: two mixers (or a mixer and a calibration) never share
// state. One thread at a time per object.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/colour/colour_space.h"

inline constexpr int kSpectrumLevels = 256;

class SpectrumLevelTables {
 public:
  // Zeroed tables for `count` channels; 0 releases them. False, with no tables left, when
  // count lies outside 0..maxChannels or the memory cannot be had.
  bool Allocate(int count, int maxChannels);
  int Count() const { return count_; }

  const Spectrum& Reference() const { return reference_; }
  void SetReference(SpectrumView spectrum);

  // Fills the table of channel c (0 <= c < Count()) from its full spectrum over the
  // current reference; nothing for any other c.
  void Fill(int channel, SpectrumView full);

  // Channel c (0 <= c < Count()) at a level 0..255.
  const Spectrum& Level(int channel, int level) const {
    return levels_[static_cast<std::size_t>(channel) * kSpectrumLevels + static_cast<std::size_t>(level)];
  }

 private:
  int count_ = 0;
  Spectrum reference_{};
  std::vector<Spectrum> levels_;  // kSpectrumLevels per channel
};

// The colour module's mixer: channel 0 is the reference (the paper), channels 1 and up
// are inks. An ink vector's levels are mixed one channel after the other; each mix adds
// the two absorption-to-scattering ratios scaled by a factor that falls slowly with the
// number of inks already laid down (1.0 for the second ink), since a layer takes up less
// of the inks printed after it.
class InkChannelMixer {
 public:
  static constexpr int kMaxChannels = 64;

  // Tables for `count` channels (the reference included); 0 frees them. False when count
  // lies outside 0..kMaxChannels (the mixer is then empty).
  bool Allocate(int count);
  int ChannelCount() const { return tables_.Count(); }

  // Channel 0 sets the reference spectrum; channels 1 .. ChannelCount() - 1 their table
  // from the current reference. Any other channel is ignored.
  void SetChannel(int channel, SpectrumView spectrum);

  // The Lab (reference white of the colour module) of the mix of inks[1 ..] (at most
  // ChannelCount() - 1 of them). 1 when mixed; 0, outputs untouched, when fewer than two
  // channels are allocated or no ink is set.
  int MixToLab(std::span<const std::uint8_t> inks, float& L, float& a, float& b) const;

  // MixToLab, then device RGB through a gamut handle (GamutLabToDevice). 1 when mixed;
  // 0, outputs untouched, as MixToLab.
  int MixToDevice(std::span<const std::uint8_t> inks, int gamutHandle, int& R, int& G, int& B) const;

  // The factor of the mix that adds the (inksBefore + 1)-th ink to a mix of inksBefore
  // inks (inksBefore >= 1); 1.0 for the second ink, falling slowly after.
  static double MixFactor(int inksBefore);

 private:
  int Mix(std::span<const std::uint8_t> inks, Spectrum& mixed) const;

  SpectrumLevelTables tables_;
};
