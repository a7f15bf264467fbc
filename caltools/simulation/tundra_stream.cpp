/*
 * Parses a printer command stream into its commands and dot blocks in one forward pass, and
 * answers queries on the result. DecodeStream looks up each two-letter command in a table of
 * payload lengths and checks every length against the bytes left. It keeps a page line position
 * that QR 1 and QX advance. A QR 0 must be followed directly by QD, whose dots become a
 * ChannelBlock tagged with the current line, and after QE only zero padding may follow.
 * PrintModeOf, dotCounts, block and all read the decoded stream; HeadPositionOfCode maps colour
 * codes to head positions, and StreamHash fingerprints raw bytes.
 */
#include "caltools/simulation/tundra_stream.h"

#include <algorithm>
#include <bitset>
#include <limits>

namespace tundra_stream {
namespace {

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

// The colour code of each head position: one row for 8 channels, one for every other count.
constexpr std::array<std::uint8_t, 8> kCodesFewChannels{0x00, 0x01, 0x02, 0x04, 0x11, 0x12, 0xFD, 0xFF};
constexpr std::array<std::uint8_t, 8> kCodesEightChannels{0x01, 0x02, 0x04, 0x00, 0xFF, 0xFE, 0xFD, 0xFC};

// The dot size codes of QP and the drop sizes (picolitres) of their levels 1..3.
struct DotSizeRule {
  std::uint8_t code;
  std::array<int, 3> drops;
};
// PrintModeOf divides by the largest of the three drops, so a fixed dot size gives share 1 to
// level 1 and 0 to levels 2 and 3.
constexpr DotSizeRule kDotSizes[] = {
    {0x10, {21, 0, 0}},  // large
    {0x11, {14, 0, 0}},  // middle
    {0x12, {7, 0, 0}},   // small
    {0x01, {7, 14, 21}}, // variable: small, medium and large
};

// Offsets from checks made before a payload is taken point at the command's start; later checks
// report the offset just past its payload.
platform::Error at(std::size_t offset, const std::string& what) {
  return platform::Error{"offset " + std::to_string(offset) + ": " + what};
}

// The largest page line; feed refuses any move that would pass it.
constexpr int kLastLine = std::numeric_limits<int>::max();

}  // namespace

int ChannelBlock::level(int x) const {
  // Pixels are packed from the most significant bit: with 2 bits, pixel 1 is bits 5..4 of byte 0
  // (shift 8-2-2 = 4). Because 1 and 2 both divide 8, a pixel never straddles two bytes.
  const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bitsPerPixel);
  if (x < 0 || bit / 8 >= dots.size()) return 0;
  const int shift = 8 - bitsPerPixel - static_cast<int>(bit % 8);
  return (dots[bit / 8] >> shift) & ((1 << bitsPerPixel) - 1);
}

std::array<std::int64_t, 4> DecodedStream::dotCounts(std::uint8_t code, int width) const {
  std::array<std::int64_t, 4> counts{};
  for (const ChannelBlock& block : blocks)
    if (block.code == code)
      for (int x = 0; x < width; ++x) ++counts[static_cast<std::size_t>(block.level(x))];
  // Pixels past a block's bytes are counted as level 0, so zeroing index 0 leaves only pixels that
  // carry a drop.
  counts[0] = 0;
  return counts;
}

const ChannelBlock* DecodedStream::block(int line, std::uint8_t code) const {
  // DecodeStream allows one block per code per line, so the first match is the only one.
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
  // The colour codes of the blocks on the current line: a head prints a line once, and
  // a second block of one code would count its dots twice.
  std::bitset<256> codesOnLine;
  // Moves the page position down; the lines are counted in an int, and a position that
  // wrapped would put later blocks above earlier ones.
  const auto feed = [&](std::uint32_t lines) {
    // Compares against the room left instead of adding first, so the int never overflows; at
    // pageLines = kLastLine - 2, a feed of 3 fails.
    if (lines > static_cast<std::uint32_t>(kLastLine - stream.pageLines)) return false;
    stream.pageLines += static_cast<int>(lines);
    // A feed of zero lines stays on the same line, so its codes still count as used.
    if (lines > 0) codesOnLine.reset();
    return true;
  };
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    // Once QE is seen, each remaining byte must be zero and is counted as padding; the count and
    // the total length are checked after the loop.
    if (stream.ended) {
      if (bytes[offset] != 0) return at(offset, "bytes after QE");
      ++stream.padding;
      ++offset;
      continue;
    }
    if (bytes.size() - offset < kHeadSize) return at(offset, "a command cut short");
    StreamCommand command;
    command.letters = {static_cast<char>(bytes[offset]), static_cast<char>(bytes[offset + 1])};
    const std::size_t length = bytes[offset + 2];
    const Rule* rule = std::find_if(std::begin(kRules), std::end(kRules),
                                    [&](const Rule& r) { return command.letters == r.letters; });
    if (rule == std::end(kRules)) return at(offset, "unknown command \"" + command.letters + "\"");
    // Only fixed lengths are enforced: QP, for example, must carry exactly 10 bytes.
    if (rule->payload >= 0 && length != static_cast<std::size_t>(rule->payload))
      return at(offset, command.letters + " with a payload of " + std::to_string(length) + " bytes");
    // The subtraction works from what is left, which the earlier head check keeps non-negative, so
    // no sum can overflow.
    if (bytes.size() - offset - kHeadSize < length) return at(offset, command.letters + " cut short");
    command.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset + kHeadSize),
                           bytes.begin() + static_cast<std::ptrdiff_t>(offset + kHeadSize + length));
    offset += kHeadSize + length;
    const std::vector<std::uint8_t>& p = command.payload;

    // The check runs after the payload is consumed: nothing may come between a QR 0 and its QD.
    if (blockOpen && command.letters != "QD") return at(offset, "QR 0 not followed by QD");
    if (command.letters == "QR") {
      // QR's one payload byte chooses: 0 opens a block, 1 ends a page line, and anything larger is
      // an error.
      if (p[0] > 1) return at(offset, "QR " + std::to_string(p[0]));
      if (p[0] == 1 && !feed(1)) return at(offset, "QR 1 past line " + std::to_string(kLastLine));
      blockOpen = p[0] == 0;
    } else if (command.letters == "QX") {
      if (p[0] != 1) return at(offset, "QX without its leading 1");
      // After the leading 1, a little-endian 32-bit line count; the top byte is widened first so
      // that shifting it by 24 stays defined.
      const std::uint32_t lines = p[1] | p[2] << 8 | p[3] << 16 | static_cast<std::uint32_t>(p[4]) << 24;
      if (!feed(lines)) return at(offset, "QX " + std::to_string(lines) + " feeds past line " + std::to_string(kLastLine));
    } else if (command.letters == "QD") {
      if (!blockOpen) return at(offset, "QD without QR 0");
      blockOpen = false;
      // QD payload: code, a zero, bits per pixel, a little-endian count of dot bytes, then the
      // fixed 1 and 0.
      if (p[1] != 0 || p[5] != 1 || p[6] != 0) return at(offset, "QD with unexpected fixed bytes");
      ChannelBlock block;
      block.line = stream.pageLines;
      block.code = p[0];
      block.bitsPerPixel = p[2];
      if (block.bitsPerPixel != 1 && block.bitsPerPixel != 2)
        return at(offset, "QD with " + std::to_string(block.bitsPerPixel) + " bits per pixel");
      if (codesOnLine.test(block.code))
        return at(offset, "a second QD of colour code " + std::to_string(block.code) + " on line " +
                              std::to_string(block.line));
      codesOnLine.set(block.code);
      // The dots follow the QD command instead of lying in its payload, so they are taken from the
      // bytes after it and then skipped.
      const std::size_t dots = static_cast<std::size_t>(p[3] | p[4] << 8);
      if (bytes.size() - offset < dots) return at(offset, "QD data cut short");
      block.dots.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                        bytes.begin() + static_cast<std::ptrdiff_t>(offset + dots));
      offset += dots;
      stream.blocks.push_back(std::move(block));
    } else if (command.letters == "QE") {
      stream.ended = true;
    }
    // QD commands are kept as well, but their dot bytes live only in the block.
    stream.commands.push_back(std::move(command));
  }
  if (blockOpen) return at(offset, "stream ends after QR 0");
  // With QE, at most 3 zero bytes may pad the stream to a multiple of 4; a stream without QE skips
  // both checks.
  if (stream.ended && stream.padding > 3) return at(offset, "more padding than a word");
  if (stream.ended && bytes.size() % 4 != 0) return at(offset, "stream not padded to whole words");
  return stream;
}

platform::Result<PrintMode> PrintModeOf(const DecodedStream& stream) {
  const std::vector<StreamCommand> modes = stream.all("QP");
  if (modes.size() != 1) return platform::Error{"the stream has " + std::to_string(modes.size()) + " QP commands, not one"};
  const std::vector<std::uint8_t>& p = modes.front().payload;
  PrintMode mode;
  // QP payload: the dot size code, then little-endian vertical and horizontal resolution; later
  // bytes are not read.
  mode.verticalDpi = p[1] | p[2] << 8;
  mode.horizontalDpi = p[3] | p[4] << 8;
  if (mode.verticalDpi == 0 || mode.horizontalDpi == 0) return platform::Error{"QP with a resolution of 0 dpi"};
  const DotSizeRule* rule =
      std::find_if(std::begin(kDotSizes), std::end(kDotSizes), [&](const DotSizeRule& r) { return r.code == p[0]; });
  if (rule == std::end(kDotSizes)) return platform::Error{"QP with the unknown dot size code " + std::to_string(p[0])};
  const int largest = *std::max_element(rule->drops.begin(), rule->drops.end());
  // Example: code 0x01 has drops 7, 14 and 21, giving shares 1/3, 2/3 and 1 to levels 1..3.
  for (std::size_t level = 1; level < mode.dropShare.size(); ++level)
    mode.dropShare[level] = static_cast<double>(rule->drops[level - 1]) / largest;
  return mode;
}

int HeadPositionOfCode(std::uint8_t code, int channelCount) {
  const auto& codes = channelCount == 8 ? kCodesEightChannels : kCodesFewChannels;
  // Counts above 8 search 8 positions in the few-channel row; counts of 0 or less search nothing
  // and return -1.
  const auto positions = static_cast<std::size_t>(std::clamp(channelCount, 0, 8));
  for (std::size_t position = 0; position < positions; ++position)
    if (codes[position] == code) return static_cast<int>(position);
  return -1;
}

std::uint64_t StreamHash(std::span<const std::uint8_t> bytes) {
  // FNV-1a: each byte is xored in, then the hash is multiplied by the 64-bit FNV prime; an empty
  // stream hashes to the offset basis.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace tundra_stream
