/*
 * Checks the error-diffusion kernels DiffuseLine2Bit and DiffuseLine4Bit, first through
 * QuantizeDiffusion's worked values and then against ReferenceDiffusion, a whole-row version
 * written with bounds tests. The fast run and the reference each begin right after
 * platform::resetRandomGeneratorForTesting, so the noise they draw matches draw for draw, and each
 * run resets the generator again when done so later tests start from the built-in state. For each
 * page line, resetLine (or reset for the reference) comes first, then one call per channel. A
 * channel's next line reads the error rows that channel pushed below on the line before. Further
 * cases pin pixel packing in both scan directions, the no-ink and no-noise rules, and the setups
 * that setUp refuses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/halftone/error_diffusion.h"
#include "foundation/random/portable_random.h"
#include "tests/foundation/halftone_test_data.h"

namespace {

using halftone_test::Separation;

using halftone_test::kUntouched;
// Bytes placed after a kernel's output line and filled with kUntouched; a kernel that writes past
// HalftoneLineBytes changes them and fails the check in diffusePage.
constexpr std::size_t kLineGuardBytes = 3;

// QuantizeDiffusion rounds the sum to a level of 65536 units and splits the signed remainder into
// 7, 3, 5 and 1 sixteenths by right shifts, which floor toward minus infinity, so negative shares
// round away from zero.
TEST(HalftoneDiffusion, QuantizesAndSpreadsWithArithmeticShifts) {
  struct Case {
    std::int32_t sum;
    DiffusionStep expected;
  };
  // For 0x18000 = 98304, s >> 16 is 1 and bit 15 is set, so the level is 2 and the remainder is
  // 98304 - 131072 = -32768, giving 7 * -32768 >> 4 = -14336. For 3 * 65535 = 196605, the level is
  // 2 + 1 = 3 and the remainder is -3, giving -21 >> 4 = -2 and -1 for the other three shares.
  const Case cases[] = {
      {0x18000, {2, -14336, -6144, -10240, -2048}},  // a half rounds up
      {0x17FFF, {1, 14335, 6143, 10239, 2047}},
      {65535, {1, -1, -1, -1, -1}},  // an error of -1 passes -1 in every share
      {3 * 65535, {3, -2, -1, -1, -1}},
      {0, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sum);
    // The shares line up with the reference below: toNext goes to the next pixel of this row, and
    // behind, below and ahead go to the row passed to the next line.
    const DiffusionStep step = QuantizeDiffusion(c.sum);
    EXPECT_EQ(step.level, c.expected.level);
    EXPECT_EQ(step.toNext, c.expected.toNext);
    EXPECT_EQ(step.behind, c.expected.behind);
    EXPECT_EQ(step.below, c.expected.below);
    EXPECT_EQ(step.ahead, c.expected.ahead);
  }
}

// The algorithm as plainly as it can be written: whole rows, bounds tested, levels
// packed after the scan. The tests hold the fast kernels against it.
class ReferenceDiffusion {
 public:
  // next_ starts as a copy of current_, so both begin as zeroed rows of width cells for each
  // channel; noise_ holds one value per column.
  ReferenceDiffusion(int width, int channels, int highestLevel, int amplitude, const ColorSepData& data)
      : width_(width), highestLevel_(highestLevel), amplitude_(amplitude), data_(data),
        current_(static_cast<std::size_t>(channels), std::vector<std::int64_t>(static_cast<std::size_t>(width))),
        next_(current_), noise_(static_cast<std::size_t>(width)) {}

  // Called once per page line, before any channel of that line; the noise drawn here serves every
  // channel of the line.
  void reset(int line) {
    // On a page's first line the current rows take draws that the first diffusion clears.
    if (line == 0)
      for (auto& row : current_)
        for (auto& cell : row) cell = RandomNext() & 0xFFF;
    // With amplitude 40000, a nonnegative draw gives noise from -20000 to 19999; an amplitude of
    // zero or less draws nothing for the noise.
    for (auto& value : noise_) value = amplitude_ > 0 ? RandomNext() % amplitude_ - amplitude_ / 2 : 0;
  }

  // Diffuses one channel of one line and returns it packed at bits per pixel. counts ends up
  // holding how many pixels took each level, level 0 included, and result holds the OR of the
  // packed bytes.
  std::vector<std::uint8_t> diffuse(int line, int channel, const std::vector<std::uint8_t>& composed, int bits,
                                    LevelCounts& counts, int& result) {
    auto& current = current_[static_cast<std::size_t>(channel)];
    auto& next = next_[static_cast<std::size_t>(channel)];
    // The row pushed below on the channel's previous line becomes the one read now, and the old
    // row is cleared to take this line's shares; swapping per channel keeps the channels' errors
    // apart.
    std::swap(current, next);
    std::fill(next.begin(), next.end(), 0);
    counts.fill(0);
    std::vector<int> levels(static_cast<std::size_t>(width_));
    // Serpentine scan: even lines run left to right and odd lines right to left, and the shares
    // follow the direction through step.
    const int step = line % 2 == 0 ? 1 : -1;
    const int first = step == 1 ? 0 : width_ - 1;
    auto inside = [&](int x) { return x >= 0 && x < width_; };
    // Shares that fall outside the row are dropped, so at either end part of the error is lost.
    auto add = [&](std::vector<std::int64_t>& row, int x, std::int64_t share) {
      if (inside(x)) row[static_cast<std::size_t>(x)] += share;
    };
    // The byte of each composed pixel that this channel reads; with twoInkSeparation, channel 0
    // reads byte 1 and channel 1 reads byte 0.
    const int inkByte = data_.inkChannels[static_cast<std::size_t>(channel)];
    for (int x = first; inside(x); x += step) {
      const std::uint8_t v = composed[static_cast<std::size_t>(x * data_.channelCount + inkByte)];
      // Scaling by highestLevel * 257 maps 255 to highestLevel * 65535, the top of the range; for
      // example, 85 at highestLevel 3 gives 65535, one unit under level 1.
      std::int64_t s = current[static_cast<std::size_t>(x)] +
                       std::int64_t{data_.levelTable[static_cast<std::size_t>(channel)][v]} * highestLevel_ * 257;
      // Noise reaches only pixels with a nonzero ink value, so a blank pixel gets none.
      if (v != 0) s += noise_[static_cast<std::size_t>(x)];
      // Clamping keeps the level within 0 to highestLevel and the remainder within half a level.
      s = std::clamp<std::int64_t>(s, 0, highestLevel_ * 65535);
      // Rounds half up by adding bit 15: 98304 gives 1 + 1 = 2, and 98303 gives 1 + 0 = 1.
      const int level = static_cast<int>((s >> 16) + ((s >> 15) & 1));
      ++counts[static_cast<std::size_t>(level)];
      levels[static_cast<std::size_t>(x)] = level;
      const std::int64_t r = s - level * 65536;
      add(current, x + step, (7 * r) >> 4);
      add(next, x - step, (3 * r) >> 4);
      add(next, x, (5 * r) >> 4);
      add(next, x + step, r >> 4);
    }
    // Clears the cell where the next line, scanning the other way, starts, so that line's first
    // pixel gets nothing from this row.
    next[static_cast<std::size_t>(step == 1 ? width_ - 1 : 0)] = 0;

    // Room for width * bits bits rounded up to whole bytes: width 5 at 2 bits needs 10 bits, so 2
    // bytes.
    std::vector<std::uint8_t> packed((static_cast<std::size_t>(width_) * static_cast<std::size_t>(bits) + 7) / 8);
    const int perByte = 8 / bits;
    // The first pixel of a byte takes its top bits: at 2 bits, pixel x sits at shift 6 - 2 * (x %
    // 4), and unused low bits of the last byte stay zero.
    for (int x = 0; x < width_; ++x)
      packed[static_cast<std::size_t>(x / perByte)] |=
          static_cast<std::uint8_t>(levels[static_cast<std::size_t>(x)] << (8 - bits * (x % perByte + 1)));
    // Nonzero exactly when some pixel got a level above 0.
    result = 0;
    for (std::uint8_t byte : packed) result |= byte;
    return packed;
  }

 private:
  int width_;
  int highestLevel_;
  int amplitude_;
  const ColorSepData& data_;
  std::vector<std::vector<std::int64_t>> current_;
  std::vector<std::vector<std::int64_t>> next_;
  std::vector<std::int32_t> noise_;
};

// The defaulted == compares bytes, counts and result together, so one EXPECT_EQ over vectors of
// lines checks all three.
struct LineResult {
  std::vector<std::uint8_t> bytes;
  LevelCounts counts;
  int result;
  bool operator==(const LineResult&) const = default;
};

// Two inks, so each composed pixel is two bytes.
constexpr int kDiffusionChannels = 2;

// Ink 0 reads byte 1 and ink 1 reads byte 0, so mixing up ink and byte changes the output; the
// identity levelTable passes ink values through unchanged.
Separation twoInkSeparation() {
  Separation separation;
  separation.setLayout(kDiffusionChannels, {1, 0});
  for (auto& table : separation.data->levelTable)
    for (int v = 0; v < kInkValues; ++v) table[static_cast<std::size_t>(v)] = v;
  return separation;
}

// Line y is seeded with y, so the same width and line count always give the same page.
std::vector<std::vector<std::uint8_t>> randomPage(int width, int lines) {
  std::vector<std::vector<std::uint8_t>> page;
  for (int y = 0; y < lines; ++y)
    page.push_back(halftone_test::randomLine(static_cast<std::size_t>(width * kDiffusionChannels), static_cast<std::uint32_t>(y)));
  return page;
}

// Every line of every channel through the kernels, from the generator's built-in state.
std::vector<LineResult> diffusePage(const ColorSepData& data, int bits, int highestLevel, int amplitude,
                                    const std::vector<std::vector<std::uint8_t>>& page, int width) {
  // The reference, constructed right after its own reset, draws the same values from this starting
  // state.
  platform::resetRandomGeneratorForTesting();
  ErrorDiffusionState state;
  EXPECT_TRUE(state.setUp(highestLevel, amplitude, kDiffusionChannels, width, data).ok());
  std::vector<LineResult> results;
  for (int y = 0; y < static_cast<int>(page.size()); ++y) {
    state.resetLine(y);
    for (int channel = 0; channel < kDiffusionChannels; ++channel) {
      // The guard bytes are checked and then trimmed, so the comparison sees only the line.
      LineResult line{std::vector<std::uint8_t>(HalftoneLineBytes(width, bits) + kLineGuardBytes, kUntouched), {}, 0};
      line.result = (bits == 2 ? DiffuseLine2Bit : DiffuseLine4Bit)(state, y, page[static_cast<std::size_t>(y)],
                                                                     line.bytes, channel, line.counts);
      EXPECT_TRUE(std::all_of(line.bytes.end() - kLineGuardBytes, line.bytes.end(),
                              [](std::uint8_t b) { return b == kUntouched; }));
      line.bytes.resize(line.bytes.size() - kLineGuardBytes);
      results.push_back(line);
    }
  }
  platform::resetRandomGeneratorForTesting();
  return results;
}

TEST(HalftoneDiffusion, MatchesThePlainAlgorithmLineByLine) {
  Separation separation = twoInkSeparation();
  for (int bits : {2, 4}) {
    // The top level that fits the depth: 3 in 2 bits, 15 in 4.
    const int highestLevel = bits == 2 ? 3 : 15;
    // Widths 1 and 2 push most shares outside the row; 5 and 37 end inside a byte at both depths,
    // and 8 fills whole bytes.
    for (int width : {1, 2, 5, 8, 37}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, width " << width);
      const auto page = randomPage(width, 6);
      const std::vector<LineResult> fast = diffusePage(*separation.data, bits, highestLevel, 40000, page, width);

      platform::resetRandomGeneratorForTesting();
      ReferenceDiffusion reference(width, kDiffusionChannels, highestLevel, 40000, *separation.data);
      std::vector<LineResult> plain;
      for (int y = 0; y < static_cast<int>(page.size()); ++y) {
        reference.reset(y);
        for (int channel = 0; channel < kDiffusionChannels; ++channel) {
          LineResult line;
          line.bytes = reference.diffuse(y, channel, page[static_cast<std::size_t>(y)], bits, line.counts, line.result);
          plain.push_back(line);
        }
      }
      // Resets again so the reference's draws do not carry into the next width.
      platform::resetRandomGeneratorForTesting();
      EXPECT_EQ(fast, plain);
    }
  }
}

TEST(HalftoneDiffusion, RunsFromTheBuiltInRandomStateAreIdentical) {
  Separation separation = twoInkSeparation();
  const auto page = randomPage(45, 4);
  const std::vector<LineResult> first = diffusePage(*separation.data, 2, 3, 40000, page, 45);
  EXPECT_EQ(diffusePage(*separation.data, 2, 3, 40000, page, 45), first);
  EXPECT_NE(diffusePage(*separation.data, 2, 3, 0, page, 45), first) << "the noise has no effect";
}

// Ink values whose scaled amounts are whole levels less one unit: the small errors never
// change a level, so the lines show where each pixel is packed in either direction.
TEST(HalftoneDiffusion, PacksPixelsInPlaceOnEvenAndOddLines) {
  struct Case {
    int bits;
    int highestLevel;
    std::vector<std::uint8_t> values;
    std::vector<std::uint8_t> expected;
    LevelCounts counts;
  };
  // At highestLevel 3, the values 0, 85, 170, 255, 85 give levels 0, 1, 2, 3, 1, packed as 00 01
  // 10 11 = 0x1B and then 01 = 0x40, and counts[0] tallies the one pixel left at level 0. At 4
  // bits, 17, 34, 255 and 136 give levels 1, 2, 15 and 8, packed as the nibbles 0x01, 0x2F, 0x80.
  const Case cases[] = {
      {2, 3, {0, 85, 170, 255, 85}, {0x1B, 0x40}, {1, 2, 1, 1}},
      {2, 3, {255, 255, 255, 255, 255, 255, 255, 255}, {0xFF, 0xFF}, {0, 0, 0, 8}},
      {4, 15, {0, 17, 34, 255, 136}, {0x01, 0x2F, 0x80}, {1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    const int width = static_cast<int>(c.values.size());
    Separation separation = twoInkSeparation();
    std::vector<std::uint8_t> composed(c.values.size() * kDiffusionChannels, 0);
    // Byte 0 of each pixel, which channel 1 reads under the {1, 0} layout.
    for (std::size_t x = 0; x < c.values.size(); ++x) composed[x * kDiffusionChannels] = c.values[x];  // ink 1
    ErrorDiffusionState state;
    // Amplitude 0, so no noise can move a level.
    ASSERT_TRUE(state.setUp(c.highestLevel, 0, kDiffusionChannels, width, *separation.data).ok());
    // Four lines give two scans in each direction; the packed bytes must not change with the
    // direction.
    for (int line = 0; line < 4; ++line) {
      SCOPED_TRACE(testing::Message() << c.bits << " bits, width " << width << ", line " << line);
      state.resetLine(line);
      std::vector<std::uint8_t> output(c.expected.size() + kLineGuardBytes, kUntouched);
      LevelCounts counts;
      const int result = (c.bits == 2 ? DiffuseLine2Bit : DiffuseLine4Bit)(state, line, composed, output, 1, counts);
      std::vector<std::uint8_t> expected = c.expected;
      expected.insert(expected.end(), kLineGuardBytes, kUntouched);
      EXPECT_EQ(output, expected);
      EXPECT_EQ(counts, c.counts);
      EXPECT_NE(result, 0);
    }
  }
}

TEST(HalftoneDiffusion, NoInkPrintsNothingDespiteNoise) {
  Separation separation = twoInkSeparation();
  const std::vector<std::uint8_t> blank(2 * 30, 0);
  ErrorDiffusionState state;
  // Amplitude 200000, far above one level's 65536 units, would print blank pixels if noise reached
  // them.
  ASSERT_TRUE(state.setUp(3, 200000, kDiffusionChannels, 30, *separation.data).ok());
  for (int line = 0; line < 3; ++line) {
    state.resetLine(line);
    std::vector<std::uint8_t> output(HalftoneLineBytes(30, 2), kUntouched);
    LevelCounts counts;
    EXPECT_EQ(DiffuseLine2Bit(state, line, blank, output, 0, counts), 0);
    EXPECT_EQ(output, std::vector<std::uint8_t>(output.size(), 0));
    EXPECT_EQ(counts[0], 30);
  }
  // resetLine drew from the generator; the reset keeps those draws out of later tests.
  platform::resetRandomGeneratorForTesting();
}

TEST(HalftoneDiffusion, NoiseAmplitudeOfZeroOrLessMeansNoNoise) {
  Separation separation = twoInkSeparation();
  const auto page = randomPage(21, 3);
  // An amplitude of -5 must give the same lines as 0.
  EXPECT_EQ(diffusePage(*separation.data, 2, 3, -5, page, 21), diffusePage(*separation.data, 2, 3, 0, page, 21));
}

TEST(HalftoneDiffusion, RefusesWhatItCannotDiffuse) {
  Separation separation = twoInkSeparation();
  struct Case {
    int highestLevel, channels, width;
  };
  // setUp refuses highestLevel 0 or 256, 0 or 17 channels, and width 0.
  for (const Case& c : {Case{0, 2, 10}, Case{256, 2, 10}, Case{3, 0, 10}, Case{3, 17, 10}, Case{3, 2, 0}}) {
    ErrorDiffusionState state;
    EXPECT_FALSE(state.setUp(c.highestLevel, 100, c.channels, c.width, *separation.data).ok())
        << c.highestLevel << " " << c.channels << " " << c.width;
  }
}

}  // namespace
