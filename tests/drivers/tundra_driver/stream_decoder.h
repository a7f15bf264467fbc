#pragma once
// "Unprint": turns a tundra_driver command stream back into its commands and the dots of
// each channel block, so tests compare what the driver sent with a page halftoned by
// other means. The decoder trusts nothing in the stream: every length is checked against
// what is left, and anything that breaks the command grammar is an error.
//
// Grammar: commands of two letters, a length byte and that many payload bytes; a QD head
// is preceded by QR 0 and followed by its bytes-per-line bytes of dots; QR 1 ends a page
// line and QX n feeds n lines; QE ends the job, after which only the zero padding to a
// multiple of 4 bytes may follow.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace tundra_test {

struct StreamCommand {
  std::string letters;  // two characters
  std::vector<std::uint8_t> payload;
};

struct ChannelBlock {
  int line = 0;  // page line: lines ended plus lines fed before it
  std::uint8_t code = 0;
  int bitsPerPixel = 0;
  std::vector<std::uint8_t> dots;

  // The level of pixel x (0 when x lies beyond the block).
  int level(int x) const;
};

struct DecodedStream {
  std::vector<StreamCommand> commands;  // in order; a QD's dot bytes are in its block
  std::vector<ChannelBlock> blocks;
  int pageLines = 0;  // the page position after the last command
  bool ended = false;
  std::size_t padding = 0;

  // Dots per level (index = level, 0 unused) of the blocks of one channel code over
  // `width` pixels.
  std::array<std::int64_t, 4> dotCounts(std::uint8_t code, int width) const;
  // The block of a code on a page line, or null.
  const ChannelBlock* block(int line, std::uint8_t code) const;
  // The commands whose letters are `letters`.
  std::vector<StreamCommand> all(const std::string& letters) const;
};

platform::Result<DecodedStream> DecodeStream(std::span<const std::uint8_t> bytes);

// 64-bit FNV-1a of a stream, for the golden table.
std::uint64_t StreamHash(std::span<const std::uint8_t> bytes);

}  // namespace tundra_test
