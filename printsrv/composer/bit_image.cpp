#include "printsrv/composer/bit_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace composer {
namespace {

// A byte with its bits in the other order.
constexpr std::array<std::uint8_t, 256> kReversed = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    unsigned reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (value & (1u << bit)) reversed |= 0x80u >> bit;
    table[value] = static_cast<std::uint8_t>(reversed);
  }
  return table;
}();

// An 8 x 8 block of pixels, one byte a row, mirrored on its diagonal: out[k] is column k
// of the block, its most significant bit from row 0.
void transposeBlock(const std::uint8_t in[8], std::uint8_t out[8]) {
  std::uint64_t x = 0;
  for (int i = 0; i < 8; ++i) x |= static_cast<std::uint64_t>(in[i]) << (56 - 8 * i);
  // Three exchanges of ever larger sub-blocks across the diagonal.
  std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
  x ^= t ^ (t << 28);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(x >> (56 - 8 * i));
}

}  // namespace

BitImage::BitImage(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      rowBytes_((static_cast<std::size_t>(width_) + 7) / 8),
      bits_(rowBytes_ * static_cast<std::size_t>(height_), 0) {}

std::size_t BitImage::count() const {
  std::size_t total = 0;
  for (std::uint8_t byte : bits_) total += static_cast<std::size_t>(std::popcount(byte));
  return total;
}

BitImage BitImage::flippedVertically() const {
  BitImage flipped(width_, height_);
  for (int y = 0; y < height_; ++y) std::memcpy(flipped.rowData(height_ - 1 - y), row(y).data(), rowBytes_);
  return flipped;
}

BitImage BitImage::flippedHorizontally() const {
  BitImage flipped(width_, height_);
  // Reversing the bytes and each byte's bits puts the row's padding in front: the row then
  // moves left by the padding's width.
  const int padding = static_cast<int>(rowBytes_ * 8 - static_cast<std::size_t>(width_));
  std::vector<std::uint8_t> reversed(rowBytes_ + 1, 0);
  for (int y = 0; y < height_; ++y) {
    const std::span<const std::uint8_t> source = row(y);
    for (std::size_t j = 0; j < rowBytes_; ++j) reversed[j] = kReversed[source[rowBytes_ - 1 - j]];
    std::uint8_t* target = flipped.rowData(y);
    for (std::size_t j = 0; j < rowBytes_; ++j) {
      target[j] = padding == 0 ? reversed[j]
                               : static_cast<std::uint8_t>((reversed[j] << padding) | (reversed[j + 1] >> (8 - padding)));
    }
  }
  return flipped;
}

BitImage BitImage::transposed() const {
  BitImage result(height_, width_);
  std::uint8_t block[8];
  std::uint8_t columns[8];
  // Eight source rows at a time, one byte of each: eight rows of the result, one byte each.
  for (int top = 0; top < height_; top += 8) {
    const std::size_t targetByte = static_cast<std::size_t>(top / 8);
    for (std::size_t c = 0; c < rowBytes_; ++c) {
      bool any = false;
      for (int i = 0; i < 8; ++i) {
        block[i] = top + i < height_ ? bits_[static_cast<std::size_t>(top + i) * rowBytes_ + c] : 0;
        any = any || block[i] != 0;
      }
      if (!any) continue;
      transposeBlock(block, columns);
      for (int k = 0; k < 8; ++k) {
        const int x = static_cast<int>(c * 8) + k;
        if (x >= width_) break;
        result.rowData(x)[targetByte] = columns[k];
      }
    }
  }
  return result;
}

BitImage BitImage::turned(int quarter) const {
  switch (((quarter % 4) + 4) % 4) {
    case 0:
      return *this;
    case 1:  // (x, y) to (y, width - 1 - x)
      return transposed().flippedVertically();
    case 2:
      return flippedVertically().flippedHorizontally();
    default:  // (x, y) to (height - 1 - y, x)
      return transposed().flippedHorizontally();
  }
}

}  // namespace composer
