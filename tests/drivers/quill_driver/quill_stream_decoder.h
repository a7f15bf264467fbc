#pragma once
// Reads a quill_driver device stream back: the start commands, each line's channel
// blocks with their codes, depth and bytes, and the job's end (0x0C and the zero bytes
// that pad the last write to whole words). Anything else is an error naming its offset.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"
#include "tests/drivers/dot_levels.h"

namespace quill_test {

struct DecodedStart {
  int verticalDpi = 0;
  int horizontalDpi = 0;
  int extended = 0;
  int passCode = 0;
  int unidirectional = 0;
  int inkLayers = 0;
  int dotCode = 0;
  bool tx3Commands = false;  // AA, AD and BA followed MB
};

struct DecodedBlock {
  int code = 0;
  int bitsPerPixel = 0;
  std::vector<std::uint8_t> bytes;
};

struct DecodedStream {
  DecodedStart start;
  std::vector<std::vector<DecodedBlock>> lines;
  bool ended = false;
};

platform::Result<DecodedStream> DecodeStream(std::span<const std::uint8_t> stream);

// The drop level of each pixel of a block (0 none).
inline std::vector<int> BlockLevels(const DecodedBlock& block, int width) {
  return driver_test::DotLevels(block.bytes, block.bitsPerPixel, width);
}

}  // namespace quill_test
