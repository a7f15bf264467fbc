#pragma once
// Reads linden_driver's ESC/P2 stream back: the job's start commands, every raster block
// with its vertical position, colour code, depth and bytes, and the job's end (form feed
// and reset). Anything else is an error naming its offset.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/result.h"
#include "tests/drivers/dot_levels.h"

namespace linden_test {

struct DecodedStart {
  int verticalUnits = 0;    // 2880 / vertical dpi, as ESC ( U and ESC ( D give it
  int horizontalUnits = 0;  // 2880 / horizontal dpi
  int unidirectional = 0;
  int dotSizeCode = 0;
};

struct DecodedBlock {
  std::int32_t position = 0;
  int code = 0;
  int bitsPerPixel = 0;
  std::vector<std::uint8_t> bytes;
};

struct DecodedStream {
  DecodedStart start;
  std::vector<DecodedBlock> blocks;
  bool ended = false;
};

platform::Result<DecodedStream> DecodeStream(std::span<const std::uint8_t> stream);

// The drop level of each pixel of a block (0 none).
inline std::vector<int> BlockLevels(const DecodedBlock& block, int width) {
  return driver_test::DotLevels(block.bytes, block.bitsPerPixel, width);
}

}  // namespace linden_test
