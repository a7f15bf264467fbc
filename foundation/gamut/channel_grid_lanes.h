#pragma once
// The channel gamut's grid lookup in lanes of doubles, for GridLabsToChannels (which picks
// the register width the processor has) and for tests that hold each width to the same
// levels.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/gamut/gamut_mapping.h"
#include "foundation/gamut/gamut_record.h"

namespace gamut {

// The grid cell below a Lab value and the fractions into it, after clamping to the span.
struct GridCell {
  int l, a, b;
  double tl, ta, tb;
};

inline double clampedTo(double value, std::int32_t low, std::int32_t high) {
  if (!(value >= low)) return low;  // NaN gives the low end
  return value > high ? high : value;
}

// Inlined into each caller: the wide lookup must not call into code built without AVX.
[[gnu::always_inline]] inline GridCell gridCell(const GamutRecord& record, const GamutVector& lab) {
  const auto axis = [](double value, std::int32_t low, std::int32_t high, const std::vector<double>& coordinates,
                       const std::array<std::int32_t, kMaxGridSpan>& index, int& cell, double& t) {
    const double v = clampedTo(value, low, high);
    cell = index[static_cast<std::size_t>(v - low)];
    const double c0 = coordinates[static_cast<std::size_t>(cell)];
    const double c1 = coordinates[static_cast<std::size_t>(cell) + 1];
    t = (v - c0) / (c1 - c0);
  };
  GridCell g{};
  axis(lab[0], record.gridMinL, record.gridMaxL, record.gridAxisL, record.gridIndexL, g.l, g.tl);
  axis(lab[1], record.gridMinA, record.gridMaxA, record.gridAxisA, record.gridIndexA, g.a, g.ta);
  axis(lab[2], record.gridMinB, record.gridMaxB, record.gridAxisB, record.gridIndexB, g.b, g.tb);
  return g;
}

// Levels of kLanes channels as lanes of doubles, loaded from a grid point's floats and
// truncated toward zero: two channels in one SSE2 register, four in one AVX register
// where the processor has AVX2.
template <int kLanes>
struct ChannelLanes;

template <>
struct ChannelLanes<2> {
  typedef double Doubles __attribute__((vector_size(16)));
  typedef std::int32_t Ints __attribute__((vector_size(8)));
  typedef float Floats __attribute__((vector_size(8)));
  [[gnu::always_inline]] static void load(const float* levels, Doubles& lanes) noexcept {
    Floats loaded;
    std::memcpy(&loaded, levels, sizeof loaded);
    lanes = __builtin_convertvector(loaded, Doubles);
  }
  // Through 32-bit integers, which is std::trunc for the levels' range in two packed
  // instructions where std::trunc takes a dozen a value without SSE4.1.
  [[gnu::always_inline]] static void truncate(Doubles& lanes) noexcept {
    lanes = __builtin_convertvector(__builtin_convertvector(lanes, Ints), Doubles);
  }
};

#if defined(__x86_64__)
// Only ever reached from code built for AVX2, after the processor was asked. Each step is
// its one instruction through an intrinsic (GCC 12 widens four floats to doubles in two
// halves), in a function that carries the AVX2 target itself: both compilers accept it in
// the shared lane code, built without AVX, and inline it once that code is inlined into
// an AVX2 caller. The lanes pass by reference, so no call passes an AVX value.
template <>
struct ChannelLanes<4> {
  typedef double Doubles __attribute__((vector_size(32)));
  typedef std::int32_t Ints __attribute__((vector_size(16)));
  [[gnu::target("avx2")]] static void load(const float* levels, Doubles& lanes) noexcept {
    lanes = _mm256_cvtps_pd(_mm_loadu_ps(levels));
  }
  // Rounding toward zero gives what the round trip through integers gives (bar the sign
  // of a zero, which no later step can see).
  [[gnu::target("avx2")]] static void truncate(Doubles& lanes) noexcept {
    lanes = _mm256_round_pd(lanes, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
};
#endif

// The levels of kColours Lab colours, kLanes channels at a time, each lane the very steps
// one channel of one colour alone takes: (1 - t) v0 + t v1 along L, then a, then b,
// truncated after each axis. The colours go through each step side by side: one colour's
// steps wait on each other, and the processor fills the waits with the other's.
template <int kLanes, int kColours>
[[gnu::always_inline]] inline void gridColoursToChannels(const GamutRecord& record, const GridCell* g, int channels,
                                                         std::uint8_t* const* levels) noexcept {
  using Lanes = ChannelLanes<kLanes>;
  using Doubles = typename Lanes::Doubles;
  using Ints = typename Lanes::Ints;
  using Row = std::array<float, kMaxGamutChannels>;
  const std::size_t stepA = static_cast<std::size_t>(record.gridCountB);
  const std::size_t stepL = static_cast<std::size_t>(record.gridCountA) * stepA;
  // 1 - t and t in every lane, for each axis, and the grid point below each colour. Plain
  // expressions, no helper calls: a function that passed AVX values without AVX enabled
  // would change the calling ABI.
  Doubles keepL[kColours], takeL[kColours], keepA[kColours], takeA[kColours], keepB[kColours], takeB[kColours];
  const Row* corner[kColours];
  for (int i = 0; i < kColours; ++i) {
    keepL[i] = Doubles{} + (1.0 - g[i].tl);
    takeL[i] = Doubles{} + g[i].tl;
    keepA[i] = Doubles{} + (1.0 - g[i].ta);
    takeA[i] = Doubles{} + g[i].ta;
    keepB[i] = Doubles{} + (1.0 - g[i].tb);
    takeB[i] = Doubles{} + g[i].tb;
    corner[i] = &record.gridLevels[(static_cast<std::size_t>(g[i].l) * static_cast<std::size_t>(record.gridCountA) +
                                    static_cast<std::size_t>(g[i].a)) *
                                       stepA +
                                   static_cast<std::size_t>(g[i].b)];
  }
  for (int first = 0; first < channels; first += kLanes) {
    Doubles alongL[kColours][2][2];
    for (int i = 0; i < kColours; ++i)
      for (std::size_t j = 0; j < 2; ++j)
        for (std::size_t k = 0; k < 2; ++k) {
          Doubles low, high;
          Lanes::load(corner[i][j * stepA + k].data() + first, low);
          Lanes::load(corner[i][stepL + j * stepA + k].data() + first, high);
          alongL[i][j][k] = keepL[i] * low + takeL[i] * high;
          Lanes::truncate(alongL[i][j][k]);
        }
    Doubles alongA[kColours][2];
    for (int i = 0; i < kColours; ++i)
      for (std::size_t k = 0; k < 2; ++k) {
        alongA[i][k] = keepA[i] * alongL[i][0][k] + takeA[i] * alongL[i][1][k];
        Lanes::truncate(alongA[i][k]);
      }
    for (int i = 0; i < kColours; ++i) {
      Ints found = __builtin_convertvector(keepB[i] * alongA[i][0] + takeB[i] * alongA[i][1], Ints);
      // As a byte: an integer outside 0..255 (or the conversion's INT_MIN) clamps as deviceByte does.
      found = found < 0 ? 0 : found;
      found = found > 255 ? 255 : found;
      for (int c = 0; c < kLanes && first + c < channels; ++c)
        levels[i][first + c] = static_cast<std::uint8_t>(found[c]);
    }
  }
}

// The channel levels of a run of Lab colours through the grid, kLanes channels at a
// time: GridLabsToChannels for one register width. Only inlined, into code built for the
// width's instructions.
template <int kLanes>
[[gnu::always_inline]] inline void GridLabsToChannelsLanes(const GamutRecord& record,
                                                           std::span<const std::array<float, 3>> labs,
                                                           std::uint8_t* levels, std::size_t stride,
                                                           std::size_t perColour) noexcept {
  const std::size_t written = std::min<std::size_t>(perColour, kMaxGamutChannels);
  // The levels are read from gridLevels, which the axes are made with.
  const bool gridded = record.hasGridAxes() && record.gridLevels.size() == record.grid.size();
  const int channels = gridded ? std::clamp(record.channelCount, 0, static_cast<int>(written)) : 0;
  const auto cellOf = [&](std::size_t i) { return gridCell(record, {labs[i][0], labs[i][1], labs[i][2]}); };
  const auto colourAt = [&](std::size_t i) {
    std::uint8_t* colour = levels + i * stride;
    std::fill(colour + channels, colour + written, std::uint8_t{0});
    return colour;
  };
  if (channels == 0) {
    for (std::size_t i = 0; i < labs.size(); ++i) colourAt(i);
    return;
  }
  std::size_t i = 0;
  for (; i + 2 <= labs.size(); i += 2) {
    const GridCell cells[2] = {cellOf(i), cellOf(i + 1)};
    std::uint8_t* const colours[2] = {colourAt(i), colourAt(i + 1)};
    gridColoursToChannels<kLanes, 2>(record, cells, channels, colours);
  }
  if (i < labs.size()) {
    const GridCell cell = cellOf(i);
    std::uint8_t* const colour = colourAt(i);
    gridColoursToChannels<kLanes, 1>(record, &cell, channels, &colour);
  }
}

}  // namespace gamut
