#pragma once
// The threshold-matrix line kernels: one ink channel of a composed raster line screened
// into device dot data of 1, 2, 4 or 8 bits per pixel, with a count of the dots per drop
// level. The drivers call them directly on their line thread or through the worker pool
// (halftoner_pool.h); they keep no state and allocate nothing.
//
// Input: `width` pixels of data.channelCount bytes each; the ink's byte within a pixel is
// data.inkChannels[channel]. Ink value v selects the ink's LevelItem {t, u, w}; the matrix
// cell m of the ink at (line mod 256, x mod 256) decides between the levels, compared
// unsigned:
//   16-bit matrices: level u where t > m, else w.
//   byte matrices:   each line has R rows (R = 1, 3, 5 for 1, 2, 4/8 bits); the cell is
//                    taken from row R - u, and the level is u where t > m, else u - 1.
//                    An item whose u is 0 gives level 0.
// 1 bit per pixel prints a dot where t > m (byte matrices: row 0), whatever the levels.
//
// Output: 1 bit per pixel, 8 pixels per byte with the first in bit 7; 2 bits, 4 per byte
// from bits 7-6; 4 bits, 2 per byte from the high nibble; 8 bits, one byte per pixel
// holding the level. A partial last byte is left-aligned and padded with zero bits, and
// nothing is written beyond HalftoneLineBytes(width, bits). Levels above what the depth
// holds are limited to its highest value, and byte-matrix rows outside the line's R rows
// are never read.
//
// An ink that is not printed (its channel is kInkNotPrinted or outside the pixel), a
// channel outside 0..15 or a record without matrices gives a line without dots.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/records/color_sep_data.h"

inline constexpr int kLevelCounters = 16;

// Dots of one line per drop level, index = level.
using LevelCounts = std::array<std::int32_t, kLevelCounters>;

// Bytes of one output line: ceil(width x bits / 8); 0 for a width of 0 or less.
std::size_t HalftoneLineBytes(int width, int bitsPerPixel);

// Bytes a composed line of `width` pixels must hold for `data`.
std::size_t ComposedLineBytes(int width, const ColorSepData& data);

// The pixels of each drop level in a packed line of 2 or 4 bits a pixel (padding bits 0):
// counts[1 .. 2^bits - 1] are set; counts[0] and the counters beyond the depth's levels are
// left as they are. Counted once the line is packed, the kernels' pixel loops carry no
// increment of a counter in memory.
void CountPackedLevels(int bitsPerPixel, std::span<const std::uint8_t> packed, LevelCounts& counts);

// Each kernel needs `input` of ComposedLineBytes(width, data) bytes and `output` of
// HalftoneLineBytes(width, bits) bytes (asserted).
//
// 1 bit: counts[0] and counts[1] are set (counts[1] = dots); 1 when any dot was set.
int HalftoneLine1Bit(int lineIndex, std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int width,
                     const ColorSepData& data, int channel, LevelCounts& counts);
// 2 bits: counts[0..3] are set, counts[0] = 0; 1 when any pixel has a level above 0.
int HalftoneLine2Bit(int lineIndex, std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int width,
                     const ColorSepData& data, int channel, LevelCounts& counts);
// 4 bits: counts[0..15] are set, counts[0] = 0; 1 when any pixel has a level above 0.
int HalftoneLine4Bit(int lineIndex, std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int width,
                     const ColorSepData& data, int channel, LevelCounts& counts);
// 8 bits: the counts are not touched and the result is always 1.
int HalftoneLine8Bit(int lineIndex, std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int width,
                     const ColorSepData& data, int channel, LevelCounts& counts);

// What one ink value does on a line: compare its threshold with the cell at rowOffset +
// (x mod 256) of the line's matrix rows and take upper or lower.
struct ScreenCellRule {
  std::uint16_t threshold;
  std::uint8_t upper;
  std::uint8_t lower;
  std::uint32_t rowOffset;
};

// One channel's screening at one depth, prepared from the record once: its ink's byte, its
// matrix and the rule of each of the 256 ink values. Lines of a page screen with it from
// any number of threads at once, as they only read it. It points into the record's
// matrices, so it is valid while they are and must be made again when the record changes.
struct ChannelScreen {
  int bitsPerPixel = 1;        // 1, 2, 4 or 8
  int inkByte = -1;            // within a pixel; -1: the channel yields no dots
  std::size_t pixelBytes = 0;  // bytes of one composed pixel
  const void* cells = nullptr; // the channel's matrix: uint8 rows for byte matrices, else uint16
  bool byteCells = false;
  std::array<ScreenCellRule, kInkValues> rules{};
};

// The screening of `channel` at `bitsPerPixel` (1, 2, 4 or 8, asserted); a channel that
// yields no dots (see above) gives a screen whose lines have none.
ChannelScreen MakeChannelScreen(const ColorSepData& data, int channel, int bitsPerPixel);

// The line of HalftoneLine<bits>Bit for the screen's channel and depth, with the same
// buffers, counts and result; `input` holds width x screen.pixelBytes bytes at least.
int ScreenChannelLine(const ChannelScreen& screen, int lineIndex, std::span<const std::uint8_t> input,
                      std::span<std::uint8_t> output, int width, LevelCounts& counts);
