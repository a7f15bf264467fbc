/*
 * Builds a deterministic ColorSepData for tests: one kScreenSide-square matrix of hashed 16-bit
 * thresholds per ink, stored ink by ink, then row by row, in the cells vector, plus per-ink
 * channel and level tables. The record points into cells, so that vector must not be resized
 * afterwards.
 */
#include "tests/drivers/test_separation.h"

#include "foundation/halftone/halftone_kernels.h"

namespace driver_test {
namespace {

// A scrambled but fixed threshold per cell.
std::uint16_t cell(int ink, int y, int x) {
  // Each coordinate gets its own odd multiplier, and the shift-xor and multiply rounds then fold
  // the high bits into the 16 bits that are kept.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u ^
                    static_cast<std::uint32_t>(ink) * 2246822519u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return static_cast<std::uint16_t>(h);
}

}  // namespace

TestSeparation MakeSeparation(const std::vector<std::int32_t>& inkBytes, int bytesPerPixel) {
  TestSeparation separation;
  const int inks = static_cast<int>(inkBytes.size());
  separation.cells.resize(static_cast<std::size_t>(inks) * kScreenCells);
  for (int ink = 0; ink < inks; ++ink)
    for (int y = 0; y < kScreenSide; ++y)
      for (int x = 0; x < kScreenSide; ++x)
        separation.cells[static_cast<std::size_t>((ink * kScreenSide + y) * kScreenSide + x)] = cell(ink, y, x);
  ColorSepData& data = *separation.data;
  data.matrixKind = kWordMatrices;
  data.matrices = separation.cells.data();
  data.channelCount = bytesPerPixel;
  // Inks beyond the size of inkBytes stay marked as not printed.
  data.inkChannels.fill(kInkNotPrinted);
  for (int ink = 0; ink < inks; ++ink) {
    const auto i = static_cast<std::size_t>(ink);
    data.inkChannels[i] = inkBytes[i];
    for (int v = 0; v < kInkValues; ++v) {
      // Three drop levels over the ink range: the fraction of the level above is the threshold.
      const int amount = v * 3 * 65535 / 255;
      data.levelTable[i][static_cast<std::size_t>(v)] = v;
      data.levelItems[i][static_cast<std::size_t>(v)] = {static_cast<std::uint16_t>(amount % 65536),
                                                         static_cast<std::uint8_t>(amount / 65536 + 1),
                                                         static_cast<std::uint8_t>(amount / 65536)};
    }
  }
  return separation;
}

TestSeparation MakeSeparation(int inks) {
  std::vector<std::int32_t> bytes(static_cast<std::size_t>(inks));
  for (int ink = 0; ink < inks; ++ink) bytes[static_cast<std::size_t>(ink)] = ink;
  return MakeSeparation(bytes, inks);
}

}  // namespace driver_test
