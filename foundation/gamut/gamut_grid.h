#pragma once
// Gamut grids: a gamut computed once into a fixed Lab lattice (21 x 25 x 25 points), each
// point holding the device value that prints it, so that a later conversion is one
// trilinear lookup; the hull test that tells whether a Lab value lies among the measured
// samples; and the channel gamuts, whose samples are pairs of adjacent ink channels over
// the first channel.
//
// ComputeGamut runs for a long time (the calibration engine runs it on a worker thread).
// It may spread its work over several threads; progress is still reported on the
// calling thread, in rising order, exactly as a single thread would report it, and the
// result does not depend on the number of threads. A gamut computed in memory converts
// through its grid at once, without being written and read back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "foundation/gamut/gamut_mapping.h"
#include "foundation/gamut/gamut_record.h"
#include "foundation/gamut/lab_index.h"

// Called with rising percentages; returning 0 cancels the computation.
using GamutProgress = std::function<int(int percent)>;

// The eight samples around a device colour (GetGamutCell).
struct GamutCell {
  std::array<float, 8> L{}, a{}, b{};
  std::array<std::int32_t, 8> R{}, G{}, B{};
};

// Computes the grid of a sample gamut (which becomes a computed gamut) or of a channel
// gamut. `threads` 0 uses every processor, 1 only the calling thread. 1 done; -1
// cancelled (the kind stays as it was, the grid keeps what was filled, and it is not
// converted through); 0 for a handle that names no gamut record or when the memory for
// the computation cannot be had.
//
// Sample gamut: progress 0, then 50 R / 256 after each of the 256 device planes of the
// scan, then L / 2 + 50 after each of the 21 L planes of the grid (50, 52, 55 ... 100).
int ComputeGamut(int handle, const GamutProgress& progress = {}, int threads = 0);

// Channel gamut: a grid point counts as outside only when the hull test says so and no
// combination of the scan prints it to within 2. Progress 0, then 10 x entries / all entries after each step of the
// scan, then 10 + 56250 x planes / 13125 after each of the 21 L planes (14 ... 100).
int ComputeChannelGamut(int handle, const GamutProgress& progress = {}, int threads = 0);

// 1 when the colour lies outside the samples' hull (three slab tests), 0 inside; 0 for a
// handle that names no gamut record.
int IsOutOfGamut(int handle, float L, float a, float b);

// 1 when each of the eight octants around the point holds a sample within a distance of
// sqrt(1000); else 0, also for a handle that names no gamut record.
int GamutSurroundsPoint(int handle, float L, float a, float b);

// The Lab of channel levels (channelCount values, channel 0 first) through a channel
// gamut: the pair of the first nonzero channel among 1.. (none: the pair 1, 2) over
// channel 0. 0, outputs untouched, when more than two of channels 1.. are nonzero, for
// other handles or too few levels; else 1.
int GamutChannelsToLab(int handle, std::span<const std::uint8_t> levels, float& L, float& a, float& b);

// The first min(levels.size(), 8) levels of a channel gamut with a grid, each byte written
// once, straight into the caller's vector; zero for other handles and beyond the gamut's
// channels. Always 0.
int GamutLabToChannels(int handle, float L, float a, float b, std::span<std::uint8_t> levels);

// GamutLabToChannels for a run of Lab colours with the gamut looked up once: colour i's
// first min(perColour, 8) levels go to levels + i x stride.
void GamutLabsToChannels(int handle, std::span<const std::array<float, 3>> labs, std::uint8_t* levels,
                         std::size_t stride, std::size_t perColour);

// The eight samples of the cell around device colour (R, G, B): (r + 1, g, b), (r, g,
// b), (r + 1, g + 1, b), (r, g + 1, b), then the same with b + 1. 1; 0 for a handle that
// names no gamut record.
int GetGamutCell(int handle, std::uint8_t R, std::uint8_t G, std::uint8_t B, GamutCell& cell);

// The Lab of a channel sample (axisChannel, channelA, channelB and levels) by trilinear
// interpolation in the block of channelA; (0, 0, 0) for a sample that names no block.
void InterpolateChannelLab(const GamutRecord& record, const GamutSample& sample, GamutVector& lab) noexcept;

// Device RGB (not yet truncated) of a Lab value through the grid of a computed gamut,
// clamped to the grid's span; (0, 0, 0) for a record without grid axes.
void GridLabToDevice(const GamutRecord& record, const GamutVector& lab, GamutVector& rgb) noexcept;

// Channel levels of a run of Lab colours through the grid of a channel gamut, each
// interpolated along L, then a, then b, truncating after each axis, into the first
// min(perColour, 8) bytes at levels + i x stride; zero for a record without grid axes and
// beyond its channels.
void GridLabsToChannels(const GamutRecord& record, std::span<const std::array<float, 3>> labs, std::uint8_t* levels,
                        std::size_t stride, std::size_t perColour) noexcept;

namespace gamut {

int IsOutsideSamples(const GamutRecord& record, const GamutVector& lab) noexcept;
int SurroundsPoint(const GamutRecord& record, const GamutVector& lab) noexcept;

int ComputeSampleGamutGrid(GamutRecord& record, const GamutProgress& progress, int threads);
int ComputeChannelGamutGrid(GamutRecord& record, const GamutProgress& progress, int threads);

// The dense scan of a channel gamut: for each pair c = 1..channelCount-1 and levels
// i, j, k = 0..steps-1 of channel 0, c and the pair's second channel, the entry
// (c - 1) steps^3 + i steps^2 + j steps + k with levels trunc(255 i / (steps - 1)) ... and
// its Lab. nearestEntry gives what a scan of all entries in order gives.
class ChannelScanTable {
 public:
  ChannelScanTable(const GamutRecord& record, int steps);

  std::size_t entryCount() const { return entryCount_; }
  // The scan works in slabs of steps^2 entries (one pair c and one level i); slabs may be
  // scanned on several threads at once, then index() is called once.
  std::size_t slabCount() const { return entryCount_ / slabSize_; }
  void scanSlab(std::size_t slab);
  void index() {
    index_.build([this](std::size_t entry) { return entryLab(entry); });
  }

  GamutSample entrySample(std::size_t entry) const;
  GamutVector entryLab(std::size_t entry) const;

  // The first entry (in entry order) nearer than 1.0 to `lab`; when there is none, the
  // nearest entry nearer than 100 (the first of equals); nothing when none is that near.
  std::optional<std::size_t> nearestEntry(const GamutVector& lab) const;
  // Whether some entry lies nearer than `distance` to `lab`.
  bool reaches(const GamutVector& lab, double distance) const;

 private:
  const GamutRecord& record_;
  int steps_;
  std::size_t slabSize_;
  std::size_t entryCount_;
  LabIndex index_;
};

}  // namespace gamut
