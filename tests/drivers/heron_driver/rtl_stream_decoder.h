#pragma once
// Reads heron_driver's job stream back: the PJL header's settings, the raster start, each
// line's planes (PackBits planes unpacked and checked against the row length) and the page
// end, so that tests compare dots rather than bytes.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace heron_test {

struct DecodedLine {
  bool blank = false;  // the blank-line command
  // One entry per plane in plane order: its unpacked row, empty for a plane without data.
  std::vector<std::vector<std::uint8_t>> planes;
};

enum class PageEnd { kNone, kReset, kMoveBack };

struct DecodedStream {
  std::vector<std::string> pjlLines;        // every "@PJL ..." line after the reset
  std::map<std::string, std::string> set;   // "@PJL SET NAME=VALUE"
  int width = 0;
  int compression = -1;
  int planes = 0;
  std::vector<DecodedLine> lines;
  bool rasterEnded = false;
  PageEnd end = PageEnd::kNone;

  int bitsPerPixel() const;
  std::size_t rowLength() const;
};

platform::Result<DecodedStream> DecodeStream(std::span<const std::uint8_t> bytes);

// Unpacks a PackBits plane; refused when it would not give exactly `rowLength` bytes.
platform::Result<std::vector<std::uint8_t>> UnpackBits(std::span<const std::uint8_t> packed, std::size_t rowLength);

// The level of each of `width` pixels of a row of 1 or 2 bits per pixel.
std::vector<int> PixelLevels(std::span<const std::uint8_t> row, int width, int bitsPerPixel);

}  // namespace heron_test
