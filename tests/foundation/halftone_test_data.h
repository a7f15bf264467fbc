#pragma once
// Separation records and composed lines for the halftoner tests. A ColorSepData is large
// and points at its matrices, so both live together here.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "foundation/records/color_sep_data.h"

namespace halftone_test {

// What an output holds before a kernel writes it, so the bytes and counts it must leave
// alone can be told.
inline constexpr std::uint8_t kUntouched = 0xAA;
inline constexpr std::int32_t kCountUntouched = 77;

struct Separation {
  std::unique_ptr<ColorSepData> data = std::make_unique<ColorSepData>();  // zeroed
  std::vector<std::uint16_t> wordCells;
  std::vector<std::uint8_t> byteCells;

  // 16-bit matrices for `inks` inks, cell (ink, line, x) from `cell`.
  template <class Cell>
  void setWordMatrices(int inks, Cell cell) {
    wordCells.assign(static_cast<std::size_t>(inks) * kScreenCells, 0);
    for (int ink = 0; ink < inks; ++ink)
      for (int y = 0; y < kScreenSide; ++y)
        for (int x = 0; x < kScreenSide; ++x)
          wordCells[static_cast<std::size_t>((ink * kScreenSide + y) * kScreenSide + x)] =
              static_cast<std::uint16_t>(cell(ink, y, x));
    data->matrixKind = kWordMatrices;
    data->matrices = wordCells.data();
  }

  // Byte matrices with `rows` rows per line, cell (ink, line, row, x) from `cell`.
  template <class Cell>
  void setByteMatrices(int inks, int rows, Cell cell) {
    byteCells.assign(static_cast<std::size_t>(inks) * kScreenCells * static_cast<std::size_t>(rows), 0);
    for (int ink = 0; ink < inks; ++ink)
      for (int y = 0; y < kScreenSide; ++y)
        for (int r = 0; r < rows; ++r)
          for (int x = 0; x < kScreenSide; ++x)
            byteCells[static_cast<std::size_t>(((ink * kScreenSide + y) * rows + r) * kScreenSide + x)] =
                static_cast<std::uint8_t>(cell(ink, y, r, x));
    data->matrixKind = kByteMatrices;
    data->matrices = byteCells.data();
  }

  void setLayout(int bytesPerPixel, std::initializer_list<std::int32_t> channels) {
    data->channelCount = bytesPerPixel;
    data->inkChannels.fill(kInkNotPrinted);
    int ink = 0;
    for (std::int32_t channel : channels) data->inkChannels[static_cast<std::size_t>(ink++)] = channel;
  }
};

// Random ink lines, matrices and level items for comparing two ways of halftoning.
inline Separation randomSeparation(int inks, std::int32_t kind, int byteRows, std::uint32_t seed) {
  std::mt19937 random(seed);
  Separation separation;
  if (kind == kByteMatrices)
    separation.setByteMatrices(inks, byteRows, [&](int, int, int, int) { return random() & 0xFF; });
  else
    separation.setWordMatrices(inks, [&](int, int, int) { return random() & 0xFFFF; });
  separation.data->channelCount = inks;
  separation.data->inkChannels.fill(kInkNotPrinted);
  for (int ink = 0; ink < inks; ++ink) {
    // Reversed, so that ink and pixel byte differ.
    separation.data->inkChannels[static_cast<std::size_t>(ink)] = inks - 1 - ink;
    for (int v = 0; v < kInkValues; ++v) {
      separation.data->levelTable[static_cast<std::size_t>(ink)][static_cast<std::size_t>(v)] = v;
      const auto threshold = static_cast<std::uint16_t>(random());
      const auto upper = static_cast<std::uint8_t>(1 + random() % (kind == kByteMatrices ? byteRows : 15));
      separation.data->levelItems[static_cast<std::size_t>(ink)][static_cast<std::size_t>(v)] = {
          threshold, upper, static_cast<std::uint8_t>(upper - 1)};
    }
  }
  return separation;
}

inline std::vector<std::uint8_t> randomLine(std::size_t bytes, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> line(bytes);
  for (std::uint8_t& value : line) value = static_cast<std::uint8_t>(random());
  return line;
}

}  // namespace halftone_test
