#pragma once
// "Unprint": turns a tundra_driver command stream back into its commands and the dots of
// each channel block. The driver's tests compare what it sent with a page halftoned by
// other means, and a simulated instrument reads a sheet rendered from what the driver
// wrote. The decoder trusts nothing in the stream: every length is checked against what
// is left, and anything that breaks the command grammar is an error. What it keeps is
// bounded by the stream's own size (each block holds the bytes it was read from).
//
// Grammar: commands of two letters, a length byte and that many payload bytes; a QD head
// is preceded by QR 0 and followed by its bytes-per-line bytes of dots; QR 1 ends a page
// line and QX n feeds n lines; a line holds at most one block of each colour code, and
// the page position stays a line number an int holds; QE ends the job, after which only
// the zero padding to a multiple of 4 bytes may follow.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace tundra_stream {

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

// What the stream's QP says of the print: its resolution, and the drop of each level
// (index = level, 0 unused) as a share of the largest drop (0 for levels the dot size
// does not print).
struct PrintMode {
  int horizontalDpi = 0;
  int verticalDpi = 0;
  std::array<double, 4> dropShare{};
};

// The mode of the stream's one QP; an error when it has none, more than one, a resolution
// of 0 or a dot size code the device does not know.
platform::Result<PrintMode> PrintModeOf(const DecodedStream& stream);

// The head position (0..7) whose blocks carry a colour code on a printer of
// `channelCount` channels (8 channels code their positions otherwise than fewer do), or
// -1 when no position of such a printer has the code.
int HeadPositionOfCode(std::uint8_t code, int channelCount);

// 64-bit FNV-1a of a stream, for the golden table.
std::uint64_t StreamHash(std::span<const std::uint8_t> bytes);

}  // namespace tundra_stream
