#pragma once
// A picture of one bit a pixel: a glyph of a text as the print server keeps it. Rows are
// top first; the most significant bit of a byte is the leftmost pixel, as FreeType lays
// out its monochrome glyphs, so a glyph row is copied a byte at a time. The bits past the
// width in a row's last byte always stay clear.
//
// Turning works eight rows and eight columns at a time: a glyph may be ten thousand pixels
// high, and a layout from another computer decides that.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace composer {

class BitImage {
 public:
  BitImage() = default;
  // A clear picture; negative sizes count as 0.
  BitImage(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t rowBytes() const { return rowBytes_; }
  std::size_t byteSize() const { return bits_.size(); }

  // 0 <= x < width, 0 <= y < height.
  bool get(int x, int y) const {
    return (bits_[static_cast<std::size_t>(y) * rowBytes_ + static_cast<std::size_t>(x >> 3)] >> (7 - (x & 7))) & 1;
  }
  void set(int x, int y) {
    bits_[static_cast<std::size_t>(y) * rowBytes_ + static_cast<std::size_t>(x >> 3)] |=
        static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
  // Row y (0 <= y < height), rowBytes() bytes. Whoever writes a row keeps the bits past
  // the width clear.
  std::span<const std::uint8_t> row(int y) const {
    return {bits_.data() + static_cast<std::size_t>(y) * rowBytes_, rowBytes_};
  }
  std::span<std::uint8_t> row(int y) { return {rowData(y), rowBytes_}; }

  // The picture turned by `quarter` quarter turns counterclockwise (0 to 3): a quarter
  // turn puts the top edge on the left.
  BitImage turned(int quarter) const;

  // The number of set pixels.
  std::size_t count() const;

 private:
  std::uint8_t* rowData(int y) { return bits_.data() + static_cast<std::size_t>(y) * rowBytes_; }
  // Rows swapped top to bottom; pixels of every row swapped left to right.
  BitImage flippedVertically() const;
  BitImage flippedHorizontally() const;
  // Pixel (x, y) moved to (y, x).
  BitImage transposed() const;

  int width_ = 0;
  int height_ = 0;
  std::size_t rowBytes_ = 0;
  std::vector<std::uint8_t> bits_;
};

}  // namespace composer
