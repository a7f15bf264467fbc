#include "foundation/halftone/halftone_kernels.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace {

using CellRules = std::array<ScreenCellRule, kInkValues>;

// Byte-matrix rows per line for each output depth.
constexpr int byteMatrixRows(int bits) { return bits == 1 ? 1 : bits == 2 ? 3 : 5; }

constexpr std::uint8_t highestLevel(int bits) { return static_cast<std::uint8_t>((1u << bits) - 1u); }

// The ink's byte within a pixel, or -1 when the channel yields no dots.
int inkByte(const ColorSepData& data, int channel) {
  if (channel < 0 || channel >= kColorSepInks || data.matrices == nullptr) return -1;
  const std::int32_t byte = data.inkChannels[static_cast<std::size_t>(channel)];
  return byte >= 0 && byte < data.channelCount ? byte : -1;
}

// The checks on the record's levels are made here, 256 times, so that the pixel loop is
// one lookup, one load and one compare.
void makeRules(const ColorSepData& data, int channel, int bits, CellRules& rules) {
  const auto& items = data.levelItems[static_cast<std::size_t>(channel)];
  const bool byteCells = data.matrixKind == kByteMatrices;
  const int rows = byteMatrixRows(bits);
  const std::uint8_t top = highestLevel(bits);
  for (std::size_t v = 0; v < rules.size(); ++v) {
    const LevelItem& item = items[v];
    ScreenCellRule& rule = rules[v];
    if (bits == 1) {
      rule = {item.threshold, 1, 0, 0};
    } else if (!byteCells) {
      rule = {item.threshold, std::min(item.upper, top), std::min(item.lower, top), 0};
    } else if (item.upper == 0) {
      rule = {0, 0, 0, 0};  // the threshold can never beat a cell: no drop
    } else {
      const int upper = std::min<int>(item.upper, rows);
      rule = {item.threshold, static_cast<std::uint8_t>(upper), static_cast<std::uint8_t>(upper - 1),
              static_cast<std::uint32_t>((rows - upper) * kScreenSide)};
    }
  }
}

// Two bits a pixel: the level bits of 32 pixels are split into a low and a high plane of
// a 64-bit word, whose population counts give levels 1, 2 and 3. Four bits: a histogram of
// bytes (two pixels each), four of them taken in turn so that runs of one level do not
// wait on each other's increments, folded into levels at the end.
template <int kBits>
[[gnu::always_inline]] inline void countPackedLevels(std::span<const std::uint8_t> packed, LevelCounts& counts) {
  if constexpr (kBits == 2) {
    constexpr std::uint64_t kLowBits = 0x5555555555555555u;
    std::int64_t ones = 0, twos = 0, threes = 0;
    const auto add = [&](std::uint64_t word) {
      const std::uint64_t low = word & kLowBits, high = (word >> 1) & kLowBits;
      ones += std::popcount(low & ~high);
      twos += std::popcount(high & ~low);
      threes += std::popcount(low & high);
    };
    std::size_t i = 0;
    for (; i + 8 <= packed.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, packed.data() + i, sizeof word);
      add(word);
    }
    if (i < packed.size()) {
      std::uint64_t rest = 0;
      std::memcpy(&rest, packed.data() + i, packed.size() - i);
      add(rest);
    }
    counts[1] = static_cast<std::int32_t>(ones);
    counts[2] = static_cast<std::int32_t>(twos);
    counts[3] = static_cast<std::int32_t>(threes);
  } else {
    std::array<std::array<std::int32_t, 256>, 4> perByte{};
    for (std::size_t i = 0; i < packed.size(); ++i) ++perByte[i & 3][packed[i]];
    std::array<std::int32_t, 16> perLevel{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
      const std::int32_t n = perByte[0][byte] + perByte[1][byte] + perByte[2][byte] + perByte[3][byte];
      perLevel[byte >> 4] += n;
      perLevel[byte & 15] += n;
    }
    std::copy(perLevel.begin() + 1, perLevel.end(), counts.begin() + 1);
  }
}

#if defined(__x86_64__)
// The population counts as one instruction each where the processor has it; built for
// any x86-64, std::popcount is a library call a word.
[[gnu::target("popcnt")]] void countTwoBitLevelsByInstruction(std::span<const std::uint8_t> packed,
                                                              LevelCounts& counts) {
  countPackedLevels<2>(packed, counts);
}
#endif

// Screens one channel with cells of type Cell at `bits` per pixel; the matrix rows of the
// line start at `cells`.
template <class Cell, int kBits>
int screenLine(const Cell* cells, const CellRules& rules, const std::uint8_t* pixel, std::size_t stride, int width,
               std::uint8_t* output, LevelCounts& counts) {
  constexpr int kPerByte = 8 / kBits;
  std::uint8_t* out = output;
  std::int32_t dots = 0;
  const auto levelOf = [&](int x, std::uint8_t value) {
    const ScreenCellRule& rule = rules[value];
    const Cell cell = cells[rule.rowOffset + static_cast<std::uint32_t>(x & (kScreenSide - 1))];
    // Selected by mask: the compare follows random matrix cells, so a branch would
    // mispredict on every other pixel.
    const std::uint32_t choose = 0u - static_cast<std::uint32_t>(rule.threshold > cell);
    const std::uint32_t level = (rule.upper & choose) | (rule.lower & ~choose);
    // A dot is level 1, so adding the levels counts them.
    if constexpr (kBits == 1) dots += static_cast<std::int32_t>(level);
    return level;
  };
  if constexpr (kBits == 8) {
    // The level written as it is made. Spelt out rather than through levelOf: so the
    // compiler inlines the 8-bit screening into its callers, a sixth faster here.
    for (int x = 0; x < width; ++x, pixel += stride) {
      const ScreenCellRule& rule = rules[*pixel];
      const Cell cell = cells[rule.rowOffset + static_cast<std::uint32_t>(x & (kScreenSide - 1))];
      const std::uint32_t choose = 0u - static_cast<std::uint32_t>(rule.threshold > cell);
      *out++ = static_cast<std::uint8_t>((rule.upper & choose) | (rule.lower & ~choose));
    }
    return 1;
  } else {
    // A whole output byte at a time, its pixels in straight-line code.
    int x = 0;
    for (; x + kPerByte <= width; x += kPerByte, pixel += kPerByte * stride) {
      std::uint32_t packed = 0;
      for (int i = 0; i < kPerByte; ++i)
        packed = (packed << kBits) | levelOf(x + i, pixel[static_cast<std::size_t>(i) * stride]);
      *out++ = static_cast<std::uint8_t>(packed);
    }
    // The pixels of a last, part-filled byte, packed from its top.
    std::uint32_t packed = 0;
    int filled = 0;
    for (; x < width; ++x, ++filled, pixel += stride) packed = (packed << kBits) | levelOf(x, *pixel);
    if (filled != 0) *out++ = static_cast<std::uint8_t>(packed << (kBits * (kPerByte - filled)));
    if constexpr (kBits == 1) {
      counts[0] = 0;
      counts[1] = dots;
      return dots != 0 ? 1 : 0;
    } else {
      // Counted from the packed line afterwards, where the bytes no longer wait on the
      // screening: the padding of the last byte is level 0, which is not counted.
      counts[0] = 0;
      CountPackedLevels(kBits, std::span<const std::uint8_t>(output, out), counts);
      bool anyDot = false;
      for (int level = 1; level < (1 << kBits); ++level) anyDot = anyDot || counts[static_cast<std::size_t>(level)] != 0;
      return anyDot ? 1 : 0;
    }
  }
}

template <int kBits>
int screenChannelLine(const ChannelScreen& screen, int lineIndex, std::span<const std::uint8_t> input,
                      std::span<std::uint8_t> output, int width, LevelCounts& counts) {
  const std::size_t lineBytes = HalftoneLineBytes(width, kBits);
  assert(output.size() >= lineBytes);
  if (width <= 0 || screen.inkByte < 0) {
    std::fill_n(output.begin(), lineBytes, std::uint8_t{0});
    if constexpr (kBits == 8) {
      return 1;
    } else {
      std::fill_n(counts.begin(), kBits == 1 ? 2 : 1 << kBits, 0);
      return 0;
    }
  }
  assert(input.size() >= static_cast<std::size_t>(width) * screen.pixelBytes);

  const auto row = static_cast<std::size_t>(static_cast<unsigned>(lineIndex) % kScreenSide);
  const std::uint8_t* pixel = input.data() + screen.inkByte;
  if (screen.byteCells) {
    const auto rows = static_cast<std::size_t>(byteMatrixRows(kBits));
    const auto* cells = static_cast<const std::uint8_t*>(screen.cells) + row * rows * kScreenSide;
    return screenLine<std::uint8_t, kBits>(cells, screen.rules, pixel, screen.pixelBytes, width, output.data(),
                                           counts);
  }
  const auto* cells = static_cast<const std::uint16_t*>(screen.cells) + row * kScreenSide;
  return screenLine<std::uint16_t, kBits>(cells, screen.rules, pixel, screen.pixelBytes, width, output.data(), counts);
}

// The direct kernels prepare the channel's screen for the one line they are asked for.
template <int kBits>
int halftoneLine(int lineIndex, std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int width,
                 const ColorSepData& data, int channel, LevelCounts& counts) {
  const ChannelScreen screen = MakeChannelScreen(data, channel, kBits);
  return screenChannelLine<kBits>(screen, lineIndex, input, output, width, counts);
}

}  // namespace

std::size_t HalftoneLineBytes(int width, int bitsPerPixel) {
  if (width <= 0) return 0;
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 7) / 8;
}

std::size_t ComposedLineBytes(int width, const ColorSepData& data) {
  if (width <= 0 || data.channelCount <= 0) return 0;
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(data.channelCount);
}

void CountPackedLevels(int bitsPerPixel, std::span<const std::uint8_t> packed, LevelCounts& counts) {
  assert(bitsPerPixel == 2 || bitsPerPixel == 4);
  if (bitsPerPixel == 4) return countPackedLevels<4>(packed, counts);
#if defined(__x86_64__)
  static const bool byInstruction = __builtin_cpu_supports("popcnt");
  if (byInstruction) return countTwoBitLevelsByInstruction(packed, counts);
#endif
  countPackedLevels<2>(packed, counts);
}

int HalftoneLine1Bit(int lineIndex, std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int width,
                     const ColorSepData& data, int channel, LevelCounts& counts) {
  return halftoneLine<1>(lineIndex, input, output, width, data, channel, counts);
}

int HalftoneLine2Bit(int lineIndex, std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int width,
                     const ColorSepData& data, int channel, LevelCounts& counts) {
  return halftoneLine<2>(lineIndex, input, output, width, data, channel, counts);
}

int HalftoneLine4Bit(int lineIndex, std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int width,
                     const ColorSepData& data, int channel, LevelCounts& counts) {
  return halftoneLine<4>(lineIndex, input, output, width, data, channel, counts);
}

int HalftoneLine8Bit(int lineIndex, std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int width,
                     const ColorSepData& data, int channel, LevelCounts& counts) {
  return halftoneLine<8>(lineIndex, input, output, width, data, channel, counts);
}

ChannelScreen MakeChannelScreen(const ColorSepData& data, int channel, int bitsPerPixel) {
  assert(bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 || bitsPerPixel == 8);
  ChannelScreen screen;
  screen.bitsPerPixel = bitsPerPixel;
  screen.inkByte = inkByte(data, channel);
  if (screen.inkByte < 0) return screen;
  screen.pixelBytes = static_cast<std::size_t>(data.channelCount);
  screen.byteCells = data.matrixKind == kByteMatrices;
  const auto ink = static_cast<std::size_t>(channel);
  if (screen.byteCells)
    screen.cells = static_cast<const std::uint8_t*>(data.matrices) +
                   ink * kScreenCells * static_cast<std::size_t>(byteMatrixRows(bitsPerPixel));
  else
    screen.cells = static_cast<const std::uint16_t*>(data.matrices) + ink * kScreenCells;
  makeRules(data, channel, bitsPerPixel, screen.rules);
  return screen;
}

int ScreenChannelLine(const ChannelScreen& screen, int lineIndex, std::span<const std::uint8_t> input,
                      std::span<std::uint8_t> output, int width, LevelCounts& counts) {
  switch (screen.bitsPerPixel) {
    case 1: return screenChannelLine<1>(screen, lineIndex, input, output, width, counts);
    case 2: return screenChannelLine<2>(screen, lineIndex, input, output, width, counts);
    case 4: return screenChannelLine<4>(screen, lineIndex, input, output, width, counts);
    default: return screenChannelLine<8>(screen, lineIndex, input, output, width, counts);
  }
}
