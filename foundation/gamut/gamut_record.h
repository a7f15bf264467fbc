#pragma once
// The gamut record: what an output device can print, as a cube of measured device samples
// (device RGB, or pairs of ink channels over the first channel) with their CIELAB, and
// optionally a precomputed Lab grid of device values. Callers hold records through gamut
// handles (gamut_handles.h); the mapping and grid code works on the record itself.
//
// Sample s of a sample or computed gamut is the device point (r, g, b) with
// s = r n^2 + g n + b. A channel gamut holds channelCount - 1 blocks of n^3 samples, block
// c - 1 for the channel pair (c, NextGamutChannel(c)); within a block s = i n^2 + j n + k
// with i the level of channel 0, j that of channel c and k that of the pair's second
// channel. The grid is stored L-major: cell (iL, ia, ib) is iL gridCountA gridCountB +
// ia gridCountB + ib.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

// Gamut kinds (GamutRecord::kind).
inline constexpr std::int32_t kSampleListGamut = 0;  // read from a sample-list file
inline constexpr std::int32_t kSampleGamut = 1;      // made by CreateGamut from RGB measurements
inline constexpr std::int32_t kComputedGamut = 2;    // a sample gamut with its Lab grid of device RGB
inline constexpr std::int32_t kChannelGamut = 3;     // channel-pair samples and a Lab grid of channel levels

inline constexpr int kMaxGamutChannels = 8;
inline constexpr std::size_t kMaxGamutDescription = 199;  // bytes
// Samples per side of the device cube. Calibrations measure 4 to 17 per side; the upper
// limit keeps a file's declared counts from claiming unbounded memory.
inline constexpr int kMinSamplesPerSide = 2;
inline constexpr int kMaxSamplesPerSide = 64;
// Grid points per axis of a gridded gamut, and the most integers one axis may span.
inline constexpr int kMaxGridCount = 256;
inline constexpr int kMaxGridSpan = 256;

// The lattice that ComputeGamut fills.
inline constexpr int kGridCountL = 21;
inline constexpr int kGridCountA = 25;
inline constexpr int kGridCountB = 25;

// The start values of the Lab bounds before any sample is seen.
inline constexpr double kNoLowerBound = 1.7e300;
inline constexpr double kNoUpperBound = -1.7e300;

// One entry of a record's samples or grid.
struct GamutSample {
  std::int32_t R = 0, G = 0, B = 0;  // device values 0..255 (zero in channel gamuts)
  double L = 0, a = 0, b = 0;
  std::uint8_t axisChannel = 0;  // channel on the first axis of a channel-pair block
  std::uint8_t channelA = 0, channelB = 0;
  std::array<std::uint8_t, kMaxGamutChannels> levels{};  // indexed by channel number
};

// The caller's record for creating a gamut from measurements.
struct GamutMeasurement {
  float L = 0, a = 0, b = 0;
  std::uint8_t R = 0, G = 0, B = 0;
  std::uint8_t axisChannel = 0, channelA = 0, channelB = 0;  // in a block's first record only
  std::array<std::uint8_t, kMaxGamutChannels> levels{};
};

struct GamutRecord {
  std::int32_t kind = kSampleListGamut;
  std::int64_t createdAt = 0;  // seconds since 1970, UTC
  std::string description;     // at most kMaxGamutDescription bytes
  std::int32_t samplesPerSide = 0;
  std::int32_t samplesPerPlane = 0;
  std::int32_t cubeSize = 0;
  std::int32_t channelCount = 1;
  std::int32_t sampleCount = 0;
  std::vector<GamutSample> samples;
  std::vector<GamutSample> grid;  // empty until computed or read with a grid

  double minL = kNoLowerBound, minA = kNoLowerBound, minB = kNoLowerBound;
  double maxL = kNoUpperBound, maxA = kNoUpperBound, maxB = kNoUpperBound;

  std::vector<double> positions;                // sample k sits at device position k / (n - 1)
  std::array<std::int32_t, 256> positionIndex{};  // 8-bit device value -> cell below it

  std::uint8_t rayTracing = 0;  // map colours outside a sample gamut toward mid-grey first
  std::uint8_t hullCheck = 0;   // a computed gamut reports colours outside its samples

  std::int32_t gridCountL = 0, gridCountA = 0, gridCountB = 0;
  std::int32_t gridMinL = 0, gridMaxL = 0, gridMinA = 0, gridMaxA = 0, gridMinB = 0, gridMaxB = 0;
  std::vector<double> gridAxisL, gridAxisA, gridAxisB;
  std::array<std::int32_t, kMaxGridSpan> gridIndexL{}, gridIndexA{}, gridIndexB{};
  // A channel gamut's grid levels again as floats, one row of eight a grid point, made
  // with the axes: the lookups load a point's levels straight into vector lanes.
  std::vector<std::array<float, kMaxGamutChannels>> gridLevels;

  bool isSampleGamut() const { return kind == kSampleListGamut || kind == kSampleGamut; }
  bool hasGridAxes() const { return !gridAxisL.empty(); }
  std::size_t gridCellCount() const;
};

// The second channel of the pair that starts at channel c: c + 1, or 1 after the last.
int NextGamutChannel(int channel, int channelCount);

// Sets samplesPerSide, samplesPerPlane and cubeSize for n.
void SetGamutCubeSize(GamutRecord& record, int n);

// positions[k] = k / (n - 1) and positionIndex: for each value v the k - 1 of the first
// k in 1..n-1 with v / 255 <= positions[k], n - 2 when there is none. Needs n >= 2.
void BuildGamutPositions(GamutRecord& record);

// Lowers and raises the Lab bounds over the record's samples.
void UpdateGamutBounds(GamutRecord& record);

// Derives the grid spans, axis coordinates and index tables (and a channel gamut's
// gridLevels) from the grid cells: each
// axis spans the integer parts of its cell coordinates, and axis point i lies at
// (max - min) i / (count - 1) + min. Refuses grids whose counts do not match the cells,
// with fewer than two points on an axis, or whose span on an axis is empty or wider than
// kMaxGridSpan integers.
platform::Status BuildGamutGridAxes(GamutRecord& record);

// The description as stored: at most kMaxGamutDescription bytes, cut at a character
// boundary.
std::string GamutDescriptionText(std::string_view text);
