/*
 * Splits a byte stream from the driver into commands, and the dot data that follows each QD, so
 * tests can check it against reference lines. Each command is two letters, a one-byte payload
 * length and the payload, and its length must match kRules. A QR 0 must come right before a QD,
 * whose payload gives the block's channel code, bits per pixel and the count of raw dot bytes that
 * follow. A block's line is the running total of QR 1 commands and QX counts. After QE only zero
 * bytes may follow, padding the stream to a whole 4-byte word.
 */
#include "tests/drivers/tundra_driver/stream_decoder.h"

#include <algorithm>

namespace tundra_test {
namespace {

// The two command letters plus the one-byte payload length.
constexpr std::size_t kHeadSize = 3;

struct Rule {
  const char* letters;
  int payload;  // -1: any length
};

// Payload lengths of the commands the driver sends.
constexpr Rule kRules[] = {
    {"QK", 7}, {"Q@", 0}, {"QP", 10}, {"QA", 3}, {"QC", 11}, {"QH", 1},
    {"PB", 1}, {"PO", 3}, {"QX", 5},  {"QR", 1}, {"QD", 7},  {"QE", 0},
};

platform::Error at(std::size_t offset, const std::string& what) {
  return platform::Error{"offset " + std::to_string(offset) + ": " + what};
}

}  // namespace

// Pixels are packed from the high bit down, so with 2 bits per pixel x = 5 starts at bit 10, in
// byte 1, shifted right by 8 - 2 - 2 = 4. Pixels before 0 or past the data read as level 0.
int ChannelBlock::level(int x) const {
  const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bitsPerPixel);
  if (x < 0 || bit / 8 >= dots.size()) return 0;
  const int shift = 8 - bitsPerPixel - static_cast<int>(bit % 8);
  return (dots[bit / 8] >> shift) & ((1 << bitsPerPixel) - 1);
}

// Every block with the code adds one count per pixel across the given width. Slot 0 is cleared
// because it also counts empty pixels and pixels past a short block.
std::array<std::int64_t, 4> DecodedStream::dotCounts(std::uint8_t code, int width) const {
  std::array<std::int64_t, 4> counts{};
  for (const ChannelBlock& block : blocks)
    if (block.code == code)
      for (int x = 0; x < width; ++x) ++counts[static_cast<std::size_t>(block.level(x))];
  counts[0] = 0;
  return counts;
}

// Returns the first block matching both line and code, or null when none does.
const ChannelBlock* DecodedStream::block(int line, std::uint8_t code) const {
  for (const ChannelBlock& candidate : blocks)
    if (candidate.line == line && candidate.code == code) return &candidate;
  return nullptr;
}

std::vector<StreamCommand> DecodedStream::all(const std::string& letters) const {
  std::vector<StreamCommand> found;
  for (const StreamCommand& command : commands)
    if (command.letters == letters) found.push_back(command);
  return found;
}

platform::Result<DecodedStream> DecodeStream(std::span<const std::uint8_t> bytes) {
  DecodedStream stream;
  bool blockOpen = false;  // a QR 0 waits for its QD
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    // After QE, any non-zero byte is an error and each zero byte counts as padding.
    if (stream.ended) {
      if (bytes[offset] != 0) return at(offset, "bytes after QE");
      ++stream.padding;
      ++offset;
      continue;
    }
    if (bytes.size() - offset < kHeadSize) return at(offset, "a command cut short");
    StreamCommand command;
    command.letters = {static_cast<char>(bytes[offset]), static_cast<char>(bytes[offset + 1])};
    // The length byte counts only the payload; the raw QD dot data after it is not included.
    const std::size_t length = bytes[offset + 2];
    const Rule* rule = std::find_if(std::begin(kRules), std::end(kRules),
                                    [&](const Rule& r) { return command.letters == r.letters; });
    if (rule == std::end(kRules)) return at(offset, "unknown command \"" + command.letters + "\"");
    if (rule->payload >= 0 && length != static_cast<std::size_t>(rule->payload))
      return at(offset, command.letters + " with a payload of " + std::to_string(length) + " bytes");
    if (bytes.size() - offset - kHeadSize < length) return at(offset, command.letters + " cut short");
    command.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset + kHeadSize),
                           bytes.begin() + static_cast<std::ptrdiff_t>(offset + kHeadSize + length));
    offset += kHeadSize + length;
    const std::vector<std::uint8_t>& p = command.payload;

    // Checked after the offset has moved past the command, so the error offset points just beyond
    // it.
    if (blockOpen && command.letters != "QD") return at(offset, "QR 0 not followed by QD");
    if (command.letters == "QR") {
      if (p[0] > 1) return at(offset, "QR " + std::to_string(p[0]));
      if (p[0] == 1) ++stream.pageLines;
      blockOpen = p[0] == 0;
    } else if (command.letters == "QX") {
      if (p[0] != 1) return at(offset, "QX without its leading 1");
      // The count after the leading 1 is a little-endian 32-bit value. The start's QX 0 adds
      // nothing.
      stream.pageLines += static_cast<int>(p[1] | p[2] << 8 | p[3] << 16 | static_cast<std::uint32_t>(p[4]) << 24);
    } else if (command.letters == "QD") {
      if (!blockOpen) return at(offset, "QD without QR 0");
      blockOpen = false;
      if (p[1] != 0 || p[5] != 1 || p[6] != 0) return at(offset, "QD with unexpected fixed bytes");
      ChannelBlock block;
      // The block is tied to the lines ended or fed so far, which is the page row it belongs to.
      block.line = stream.pageLines;
      block.code = p[0];
      block.bitsPerPixel = p[2];
      if (block.bitsPerPixel != 1 && block.bitsPerPixel != 2)
        return at(offset, "QD with " + std::to_string(block.bitsPerPixel) + " bits per pixel");
      // A little-endian 16-bit count, so one block holds at most 65535 bytes.
      const std::size_t dots = static_cast<std::size_t>(p[3] | p[4] << 8);
      if (bytes.size() - offset < dots) return at(offset, "QD data cut short");
      block.dots.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                        bytes.begin() + static_cast<std::ptrdiff_t>(offset + dots));
      offset += dots;
      stream.blocks.push_back(std::move(block));
    } else if (command.letters == "QE") {
      stream.ended = true;
    }
    stream.commands.push_back(std::move(command));
  }
  // A trailing QR 0, more than three padding bytes, or an ended stream whose size is not a
  // multiple of 4 makes the whole decode fail.
  if (blockOpen) return at(offset, "stream ends after QR 0");
  if (stream.ended && stream.padding > 3) return at(offset, "more padding than a word");
  if (stream.ended && bytes.size() % 4 != 0) return at(offset, "stream not padded to whole words");
  return stream;
}

// 64-bit FNV-1a over every byte, so any change to any byte or to the length changes the golden
// hashes.
std::uint64_t StreamHash(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace tundra_test
