/*
 * Pins the matrix-screening kernels HalftoneLine1Bit to HalftoneLine8Bit, and CountPackedLevels,
 * with hand-worked lines. Each case builds a one-ink record whose 16-bit or byte matrix cells
 * follow a simple formula, so a level item's threshold selects known columns. The ink values go
 * into byte 1 of three-byte pixels, and the kernel writes into a buffer of kUntouched with guard
 * bytes after it. The expected bytes, counts and result are worked from that formula. The other
 * pixel bytes print if read, and the untouched guards and counters show what a kernel must leave
 * alone.
 */
#include "foundation/halftone/halftone_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/foundation/halftone_test_data.h"

namespace {

using halftone_test::Separation;

using halftone_test::kUntouched;
using halftone_test::kCountUntouched;
constexpr std::size_t kGuardBytes = 4;  // after the line, must stay kUntouched
constexpr int kBytesPerPixel = 3;
constexpr int kInkByte = 1;  // ink 0 reads byte 1 of each pixel

using Kernel = int (*)(int, std::span<const std::uint8_t>, std::span<std::uint8_t>, int, const ColorSepData&, int,
                       LevelCounts&);

// Any depth other than 1, 2 or 4 runs the 8-bit kernel.
Kernel kernelFor(int bits) {
  switch (bits) {
    case 1: return HalftoneLine1Bit;
    case 2: return HalftoneLine2Bit;
    case 4: return HalftoneLine4Bit;
    default: return HalftoneLine8Bit;
  }
}

// 16-bit cells: 200 x + line, so a threshold t prints the columns with 200 x + line < t.
Separation wordSeparation() {
  Separation separation;
  separation.setWordMatrices(1, [](int, int y, int x) { return 200 * x + y; });
  separation.setLayout(kBytesPerPixel, {kInkByte});
  return separation;
}

// Byte cells: 20 x + 7 row + line (mod 256), with the rows a line has at that depth.
Separation byteSeparation(int bits) {
  Separation separation;
  // One row per line at 1 bit, 3 at 2 bits, and 5 at 4 and 8 bits; & 0xFF wraps cells such as 20 *
  // 255 into a byte.
  separation.setByteMatrices(1, bits == 1 ? 1 : bits == 2 ? 3 : 5,
                             [](int, int y, int r, int x) { return (20 * x + 7 * r + y) & 0xFF; });
  separation.setLayout(kBytesPerPixel, {kInkByte});
  return separation;
}

std::vector<std::uint8_t> repeated(std::uint8_t value, int width) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(width), value);
}

// The counters a kernel sets, the others untouched.
LevelCounts countsOf(std::initializer_list<std::int32_t> set) {
  // Counters not named hold kCountUntouched, so the 8-bit cases, which name none, check that the
  // kernel leaves every counter alone.
  LevelCounts counts;
  counts.fill(kCountUntouched);
  std::copy(set.begin(), set.end(), counts.begin());
  return counts;
}

// Ink values of ink 0 laid into a composed line; the other bytes of each pixel hold
// kOtherBytes, whose item prints everywhere, so reading the wrong byte shows.
constexpr std::uint8_t kOtherBytes = 255;
// Threshold 65535 is above every cell these records hold (at most 200 * 255 + 255 for words and
// 255 for bytes), so this item prints at every column.
constexpr LevelItem kPrintsEverywhere = {65535, 1, 1};

std::vector<std::uint8_t> composedLine(const std::vector<std::uint8_t>& values) {
  // Every byte starts as kOtherBytes, and only byte kInkByte of each pixel takes the ink value.
  std::vector<std::uint8_t> line(values.size() * kBytesPerPixel, kOtherBytes);
  for (std::size_t x = 0; x < values.size(); ++x) line[x * kBytesPerPixel + kInkByte] = values[x];
  return line;
}

// expected is the packed line, expectedCounts the counters after the call, and expectedResult the
// kernel's return.
struct KernelCase {
  const char* what;
  int bits;
  std::int32_t kind;
  int line;
  std::vector<std::uint8_t> values;  // ink 0 per pixel; the width is their count
  std::vector<std::pair<std::uint8_t, LevelItem>> items;  // of ink 0; the others stay {0, 0, 0}
  std::vector<std::uint8_t> expected;
  LevelCounts expectedCounts;
  int expectedResult;
};

// For byte matrices, the item's second field u selects row rows - u. In "row 3 - u", u = 2 reads
// row 1, whose cells are 20x + 7 = 7, 27, 47, 67, 87, so threshold 50 gives level 2 to three
// pixels and 1 to two: 10 10 10 01 and 01, which is 0xA9 0x40.
std::vector<KernelCase> kernelCases() {
  // Eight pixels of 10, then 20, 20, 0, 20: twelve pixels, so the 1-bit line ends four bits into
  // its second byte.
  std::vector<std::uint8_t> mixed = repeated(10, 8);
  for (std::uint8_t v : {20, 20, 0, 20}) mixed.push_back(v);
  // First case: threshold 1000 prints columns 0 to 4 of the first eight (cells 0 to 800), giving
  // 0xF8. Pixels 8, 9 and 11 use threshold 65535 and print; pixel 10, value 0, has a zeroed item
  // and does not, giving 1101 in the top bits, 0xD0, and 8 dots. At 2 bits, {600, 3, 1} puts level
  // 3 on cells 0, 200 and 400 and level 1 on the rest: 0xFD 0x40.
  return {
      {"1 bit: dot where t > m; partial last byte in the top bits", 1, kWordMatrices, 0, mixed,
       {{10, {1000, 1, 0}}, {20, {65535, 1, 0}}}, {0xF8, 0xD0}, countsOf({0, 8}), 1},
      {"1 bit: the row is the line mod 256 and t = m is no dot", 1, kWordMatrices, 261, repeated(10, 8),
       {{10, {1005, 0, 0}}}, {0xF8}, countsOf({0, 5}), 1},
      {"1 bit: the previous row gives one more dot", 1, kWordMatrices, 260, repeated(10, 8), {{10, {1005, 0, 0}}},
       {0xFC}, countsOf({0, 6}), 1},
      {"1 bit: no dots", 1, kWordMatrices, 0, repeated(0, 9), {}, {0x00, 0x00}, countsOf({0, 0}), 0},
      {"2 bits: upper where t > m, else lower; width 5 fills two bytes", 2, kWordMatrices, 0, repeated(30, 5),
       {{30, {600, 3, 1}}}, {0xFD, 0x40}, countsOf({0, 2, 0, 3}), 1},
      {"2 bits: width 8 fills exactly two bytes", 2, kWordMatrices, 0, repeated(30, 8), {{30, {600, 3, 1}}},
       {0xFD, 0x55}, countsOf({0, 5, 0, 3}), 1},
      {"2 bits: level 0 is not counted", 2, kWordMatrices, 0, repeated(30, 5), {{30, {600, 2, 0}}}, {0xA8, 0x00},
       countsOf({0, 0, 3, 0}), 1},
      {"2 bits: a level beyond the depth is held at 3", 2, kWordMatrices, 0, repeated(30, 4), {{30, {65535, 9, 0}}},
       {0xFF}, countsOf({0, 0, 0, 4}), 1},
      {"2 bits: no dots", 2, kWordMatrices, 0, repeated(0, 3), {}, {0x00}, countsOf({0, 0, 0, 0}), 0},
      {"4 bits: odd width ends in the high nibble", 4, kWordMatrices, 0, repeated(40, 3), {{40, {300, 9, 4}}},
       {0x99, 0x40}, countsOf({0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}), 1},
      {"8 bits: one byte per pixel, counters untouched", 8, kWordMatrices, 0, repeated(40, 3), {{40, {300, 200, 7}}},
       {200, 200, 7}, countsOf({}), 1},
      {"8 bits: result nonzero without dots", 8, kWordMatrices, 0, repeated(0, 2), {}, {0, 0}, countsOf({}), 1},
      {"byte 1 bit: row 0 of the line", 1, kByteMatrices, 0, repeated(50, 10), {{50, {101, 0, 0}}}, {0xFC, 0x00},
       countsOf({0, 6}), 1},
      {"byte 1 bit: line 257 reads line 1", 1, kByteMatrices, 257, repeated(50, 10), {{50, {101, 0, 0}}},
       {0xF8, 0x00}, countsOf({0, 5}), 1},
      {"byte 2 bits: row 3 - u, level u or u - 1", 2, kByteMatrices, 0, repeated(50, 5), {{50, {50, 2, 0}}},
       {0xA9, 0x40}, countsOf({0, 2, 3, 0}), 1},
      {"byte 2 bits: u = 1 reads row 2", 2, kByteMatrices, 0, repeated(50, 4), {{50, {30, 1, 0}}}, {0x40},
       countsOf({0, 1, 0, 0}), 1},
      {"byte 2 bits: u = 0 prints nothing", 2, kByteMatrices, 0, repeated(50, 4), {{50, {255, 0, 0}}}, {0x00},
       countsOf({0, 0, 0, 0}), 0},
      {"byte 2 bits: u beyond the rows is held at the top row", 2, kByteMatrices, 0, repeated(50, 4),
       {{50, {255, 7, 0}}}, {0xFF}, countsOf({0, 0, 0, 4}), 1},
      {"byte 4 bits: row 5 - u", 4, kByteMatrices, 0, repeated(50, 3), {{50, {30, 4, 0}}}, {0x44, 0x30},
       countsOf({0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 1},
      {"byte 8 bits: row 5 - u", 8, kByteMatrices, 0, repeated(50, 2), {{50, {10, 5, 0}}}, {5, 4}, countsOf({}), 1},
  };
}

TEST(HalftoneKernels, ScreenByDepthAndMatrixKind) {
  for (const KernelCase& c : kernelCases()) {
    SCOPED_TRACE(c.what);
    Separation separation = c.kind == kByteMatrices ? byteSeparation(c.bits) : wordSeparation();
    // No case uses ink value 255, so its item is reached only if a kernel reads one of the other
    // pixel bytes.
    separation.data->levelItems[0][kOtherBytes] = kPrintsEverywhere;
    // Values without an item keep the zeroed {0, 0, 0}, which prints nothing.
    for (const auto& [value, item] : c.items) separation.data->levelItems[0][value] = item;
    const int width = static_cast<int>(c.values.size());
    // A case whose expected bytes disagree with HalftoneLineBytes stops here, before the kernel
    // runs.
    ASSERT_EQ(HalftoneLineBytes(width, c.bits), c.expected.size());

    const std::vector<std::uint8_t> line = composedLine(c.values);
    std::vector<std::uint8_t> output(c.expected.size() + kGuardBytes, kUntouched);
    LevelCounts counts = countsOf({});
    const int result = kernelFor(c.bits)(c.line, line, output, width, *separation.data, 0, counts);

    EXPECT_EQ(std::vector<std::uint8_t>(output.begin(), output.begin() + static_cast<long>(c.expected.size())),
              c.expected);
    // The kernel must write no byte past the line.
    EXPECT_TRUE(std::all_of(output.end() - kGuardBytes, output.end(), [](std::uint8_t b) { return b == kUntouched; }));
    EXPECT_EQ(counts, c.expectedCounts);
    EXPECT_EQ(result, c.expectedResult);
  }
}

TEST(HalftoneKernels, ColumnsWrapEvery256Pixels) {
  Separation separation = wordSeparation();
  separation.data->levelItems[0][10] = {1, 1, 0};  // prints only where the cell is 0: column 0
  const std::vector<std::uint8_t> line = composedLine(repeated(10, 300));
  std::vector<std::uint8_t> output(HalftoneLineBytes(300, 1), kUntouched);
  LevelCounts counts{};

  EXPECT_EQ(HalftoneLine1Bit(0, line, output, 300, *separation.data, 0, counts), 1);
  std::vector<std::uint8_t> expected(38, 0);
  expected[0] = 0x80;
  expected[32] = 0x80;  // pixel 256
  // The whole buffer began as kUntouched, so the kernel must have written every one of the 38
  // bytes.
  EXPECT_EQ(output, expected);
  EXPECT_EQ(counts[1], 2);
}

TEST(HalftoneKernels, InkWithoutPixelByteGivesAnEmptyLine) {
  struct Case {
    const char* what;
    std::int32_t inkByte;
    int channel;
    bool matrices;
  };
  const Case cases[] = {
      {"ink not printed", kInkNotPrinted, 0, true},
      {"byte outside the pixel", kBytesPerPixel, 0, true},
      {"channel beyond the record", kInkByte, kColorSepInks, true},
      {"no matrices", kInkByte, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Separation separation = wordSeparation();
    // Items that print level 3 everywhere, so any dot the kernel wrote would show.
    separation.data->levelItems[0].fill({65535, 3, 3});
    separation.data->inkChannels[0] = c.inkByte;
    if (!c.matrices) separation.data->matrices = nullptr;
    const std::vector<std::uint8_t> line = composedLine(repeated(200, 6));
    for (int bits : {1, 2, 4}) {
      std::vector<std::uint8_t> output(HalftoneLineBytes(6, bits), kUntouched);
      LevelCounts counts;
      counts.fill(kCountUntouched);
      // Each depth must return 0, clear its whole output and leave counts[1] at 0.
      EXPECT_EQ(kernelFor(bits)(0, line, output, 6, *separation.data, c.channel, counts), 0);
      EXPECT_EQ(output, std::vector<std::uint8_t>(output.size(), 0));
      EXPECT_EQ(counts[1], 0);
    }
  }
}

// The counts are taken from the packed bytes in words of eight: lines that end inside a word,
// on its edge and after it must count every pixel's level, and nothing else.
TEST(HalftoneKernels, PackedLevelsAreCountedPixelByPixel) {
  for (int bits : {2, 4}) {
    // Sizes of 0, 1, 7, 8, 9, 16 and 23 bytes end before, on and after eight-byte words.
    for (std::size_t bytes : {0u, 1u, 7u, 8u, 9u, 16u, 23u}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << bytes << " bytes");
      std::vector<std::uint8_t> packed(bytes);
      for (std::size_t i = 0; i < bytes; ++i) packed[i] = static_cast<std::uint8_t>((i * 151 + 29) ^ (i >> 2));
      LevelCounts expected;
      expected.fill(kCountUntouched);
      // Levels 1 to (1 << bits) - 1 are expected to be set; counts[0] and levels past the depth
      // stay kCountUntouched.
      for (int level = 1; level < (1 << bits); ++level) expected[static_cast<std::size_t>(level)] = 0;
      for (std::uint8_t byte : packed)
        for (int shift = 0; shift < 8; shift += bits) {
          const int level = (byte >> shift) & ((1 << bits) - 1);
          if (level != 0) ++expected[static_cast<std::size_t>(level)];
        }
      LevelCounts counts;
      counts.fill(kCountUntouched);
      CountPackedLevels(bits, packed, counts);
      EXPECT_EQ(counts, expected);
    }
  }
}

}  // namespace
