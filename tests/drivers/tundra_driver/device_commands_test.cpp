// The encoder against the printers' command table byte for byte, the JP5HS merge rules,
// and the stream decoder the other tests rely on.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "drivers/tundra_driver/device_commands.h"
#include "drivers/tundra_driver/head_merge.h"
#include "caltools/simulation/tundra_stream.h"
#include "tests/drivers/tundra_driver/tundra_test_support.h"

namespace {

using namespace tundra;
using Bytes = std::vector<std::uint8_t>;

// Copies the encoded bytes so that EXPECT_EQ can compare them with a plain vector.
Bytes bytesOf(const DeviceCommand& command) { return Bytes(command.bytes().begin(), command.bytes().end()); }

TEST(DeviceCommands, EncodeTheCommandTable) {
  // The QP bytes give these values back in order: 1440 as 0xA0 0x05 and 720 as 0xD0 0x02, low byte
  // first, then passes as 0x10, highSpeed, the direction byte at index 10, and inkLayers.
  PrintParameters qp;
  qp.dotSizeCode = 0x01;
  qp.verticalDpi = 1440;
  qp.horizontalDpi = 720;
  qp.passes = 16;
  qp.highSpeed = 1;
  qp.unidirectional = true;
  qp.inkLayers = 3;

  struct Case {
    const char* name;
    DeviceCommand command;
    Bytes expected;
  };
  // In every case the byte after the two-letter command is the payload length: QK carries 7 bytes,
  // Q@ none and QP 10. QX puts 0x01 before its 32-bit argument, which is written low byte first.
  const Case cases[] = {
      {"QK", CommandQK(), {0x51, 0x4B, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00}},
      {"Q@", CommandQAt(), {0x51, 0x40, 0x00}},
      {"QP", CommandQP(qp), {0x51, 0x50, 0x0A, 0x01, 0xA0, 0x05, 0xD0, 0x02, 0x10, 0x01, 0x01, 0x03, 0x01}},
      {"QA", CommandQA(), {0x51, 0x41, 0x03, 0xFF, 0x00, 0x00}},
      {"QC", CommandQC(), {0x51, 0x43, 0x0B, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},
      {"QH", CommandQH(6), {0x51, 0x48, 0x01, 0x06}},
      {"PB", CommandPB(), {0x50, 0x42, 0x01, 0x00}},
      {"PO", CommandPO(), {0x50, 0x4F, 0x03, 0x00, 0x00, 0x00}},
      {"QX", CommandQX(0x01020304), {0x51, 0x58, 0x05, 0x01, 0x04, 0x03, 0x02, 0x01}},
      {"QR 0", CommandQR(false), {0x51, 0x52, 0x01, 0x00}},
      {"QR 1", CommandQR(true), {0x51, 0x52, 0x01, 0x01}},
      {"QD", CommandQD(0xFE, 2, 45355), {0x51, 0x44, 0x07, 0xFE, 0x00, 0x02, 0x2B, 0xB1, 0x01, 0x00}},
      {"QE", CommandQE(), {0x51, 0x45, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(bytesOf(c.command), c.expected) << c.name;

  // Bidirectional printing sends 0 in the direction byte.
  qp.unidirectional = false;
  // Index 10 is the byte that held 0x01 above, when the job was unidirectional.
  EXPECT_EQ(bytesOf(CommandQP(qp))[10], 0x00);
}

TEST(DeviceCommands, CodesByChannelCountAndDotSize) {
  const std::uint8_t fewChannels[] = {0x00, 0x01, 0x02, 0x04, 0x11, 0x12, 0xFD, 0xFF};
  const std::uint8_t eightChannels[] = {0x01, 0x02, 0x04, 0x00, 0xFF, 0xFE, 0xFD, 0xFC};
  // Four and six channels share one code order, and eight channels use a different one.
  for (int position = 0; position < 8; ++position) {
    EXPECT_EQ(ChannelCode(4, position), fewChannels[position]);
    EXPECT_EQ(ChannelCode(6, position), fewChannels[position]);
    EXPECT_EQ(ChannelCode(8, position), eightChannels[position]);
  }
  // Dot sizes 3 to 5 all encode as 0x01.
  const std::uint8_t dotCodes[] = {0x10, 0x11, 0x12, 0x01, 0x01, 0x01};
  for (int dotSize = 0; dotSize < 6; ++dotSize) EXPECT_EQ(DotSizeCode(dotSize), dotCodes[dotSize]);
}

TEST(HeadMerge, RulesByPassesResolutionAndSelection) {
  struct Case {
    int passes, dpi, selection;
    std::array<std::pair<int, int>, 4> heads;
    // Holds one (a, b) mask pair per line of the rule's cycle, so the list's length must equal the
    // cycle.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> masks;
    bool defined;
  };
  using P = std::array<std::pair<int, int>, 4>;
  // crossed and inOrder differ only in pairs 1 and 3, where a and b swap.
  const P crossed{{{0, 7}, {6, 1}, {2, 5}, {4, 3}}};
  const P inOrder{{{0, 7}, {1, 6}, {2, 5}, {3, 4}}};
  // Every mask pair here is a bitwise complement, so each bit of a merged line comes from exactly
  // one head of the pair.
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> quarter{{0xC3, 0x3C}, {0x0F, 0xF0}, {0x3C, 0xC3}, {0xF0, 0x0F}};
  // The rule depends on passes, resolution and selection together: at 4 passes and 720 dpi,
  // selections 15 and 3 give the same pairs in different mask orders.
  const Case cases[] = {
      {4, 720, 15, crossed, {{0xCC, 0x33}, {0xCC, 0x33}, {0x33, 0xCC}, {0x33, 0xCC}}, true},
      {4, 720, 3, crossed, {{0xCC, 0x33}, {0x33, 0xCC}, {0x33, 0xCC}, {0xCC, 0x33}}, true},
      {6, 720, 15, crossed, {{0xFF, 0x00}, {0x00, 0xFF}}, true},
      {8, 720, 15, inOrder, quarter, true},
      {8, 540, 15, {{{7, 0}, {1, 6}, {5, 2}, {3, 4}}},
       {{0xFF, 0}, {0xFF, 0}, {0, 0xFF}, {0xFF, 0}, {0, 0xFF}, {0, 0xFF}, {0xFF, 0}, {0, 0xFF}}, true},
      {8, 1080, 7, {{{7, 0}, {1, 6}, {5, 2}, {3, 4}}},
       {{0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0, 0xFF}, {0, 0xFF}, {0, 0xFF}, {0, 0xFF}}, true},
      {12, 720, 15, crossed, {{0x33, 0xCC}, {0xCC, 0x33}}, true},
      {12, 720, 1, crossed, {{0xFF, 0x00}, {0x00, 0xFF}}, true},
      {16, 1440, 15, {{{7, 0}, {6, 1}, {5, 2}, {4, 3}}}, quarter, true},
      {16, 720, 15, inOrder, quarter, true},
      // No rule: lines alternate between the pair on the usual crossed pairs.
      {6, 540, 15, crossed, {{0xFF, 0x00}, {0x00, 0xFF}}, false},
      {24, 540, 15, crossed, {{0xFF, 0x00}, {0x00, 0xFF}}, false},
      {32, 1440, 15, crossed, {{0xFF, 0x00}, {0x00, 0xFF}}, false},
  };
  for (const Case& c : cases) {
    // Labels each failure with its case, for example "8p 540 dpi heads 15".
    SCOPED_TRACE(std::to_string(c.passes) + "p " + std::to_string(c.dpi) + " dpi heads " + std::to_string(c.selection));
    const HeadMergeRule rule = SelectHeadMergeRule(c.passes, c.dpi, c.selection);
    EXPECT_EQ(rule.defined, c.defined);
    for (int h = 0; h < 4; ++h) {
      EXPECT_EQ(rule.heads[static_cast<std::size_t>(h)].a, c.heads[static_cast<std::size_t>(h)].first);
      EXPECT_EQ(rule.heads[static_cast<std::size_t>(h)].b, c.heads[static_cast<std::size_t>(h)].second);
    }
    // ASSERT ends the test when the cycle differs, because line % cycle would then index past the
    // expected masks.
    ASSERT_EQ(rule.cycle, static_cast<int>(c.masks.size()));
    // Two whole cycles: the masks repeat.
    for (int line = 0; line < 2 * rule.cycle; ++line) {
      const auto& expected = c.masks[static_cast<std::size_t>(line % rule.cycle)];
      EXPECT_EQ(rule.masksForLine(line).a, expected.first) << "line " << line;
      EXPECT_EQ(rule.masksForLine(line).b, expected.second) << "line " << line;
    }
  }
}

TEST(HeadMerge, MergesBytesThroughTheMasks) {
  const Bytes a{0xFF, 0x00, 0xAA, 0x0F}, b{0x00, 0xFF, 0x55, 0xF0};
  Bytes out(4, 0x99);
  // Each output byte is (a & maskA) | (b & maskB). Byte 0 gives 0xFF & 0xCC = 0xCC, and byte 3
  // gives 0x0C | 0x30 = 0x3C.
  MergeHeadLine(a, b, {0xCC, 0x33}, out);
  EXPECT_EQ(out, (Bytes{0xCC, 0x33, 0x99, 0x3C}));
}

TEST(StreamDecoder, ReadsBlocksLinesAndTheEnd) {
  Bytes stream = JobStartSequence(PrintParameters{}, 15);
  auto put = [&](const DeviceCommand& command) { stream.insert(stream.end(), command.bytes().begin(), command.bytes().end()); };
  put(CommandQX(3));
  // The QD block sits between QR 0 and QR 1, and the next test shows that a QD without the QR 0
  // before it is refused.
  put(CommandQR(false));
  put(CommandQD(0x02, 2, 2));
  // The data holds 2 bits per pixel, high bits first: 11 10 01 00 01 reads as levels 3, 2, 1, 0,
  // 1.
  stream.insert(stream.end(), {0b11100100, 0b01000000});
  put(CommandQR(true));
  const Bytes end = JobEndSequence();
  stream.insert(stream.end(), end.begin(), end.end());
  while (stream.size() % 4 != 0) stream.push_back(0);

  // The zero padding to whole 4-byte words after QE must be accepted, while other bytes after QE
  // are refused.
  platform::Result<tundra_stream::DecodedStream> decoded = tundra_stream::DecodeStream(stream);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(decoded->blocks.size(), 1u);
  const tundra_stream::ChannelBlock& block = decoded->blocks[0];
  EXPECT_EQ(block.line, 3);
  EXPECT_EQ(block.code, 0x02);
  EXPECT_EQ((std::vector<int>{block.level(0), block.level(1), block.level(2), block.level(3), block.level(4)}),
            (std::vector<int>{3, 2, 1, 0, 1}));
  // These are per-level counts over the five pixels: level 1 twice, levels 2 and 3 once each, and
  // the level-0 pixel not counted.
  EXPECT_EQ(decoded->dotCounts(0x02, 5), (std::array<std::int64_t, 4>{0, 2, 1, 1}));
  EXPECT_EQ(decoded->pageLines, 5);
  EXPECT_TRUE(decoded->ended);
}

TEST(StreamDecoder, RefusesBrokenStreams) {
  const Bytes start = JobStartSequence(PrintParameters{}, 15);
  struct Case {
    const char* name;
    Bytes tail;
  };
  // Each tail follows a valid start: a QP with fewer bytes than its length says, a QR with a
  // two-byte payload, a QD with no QR 0, QD data that runs past the stream, and a byte after QE.
  const Case cases[] = {
      {"unknown command", {'Z', 'Z', 0}},
      {"payload cut short", {'Q', 'P', 10, 1, 2}},
      {"wrong payload length", {'Q', 'R', 2, 0, 0}},
      {"QD without QR 0", {'Q', 'D', 7, 1, 0, 1, 1, 0, 1, 0, 0xFF}},
      {"QD data cut short", {'Q', 'R', 1, 0, 'Q', 'D', 7, 1, 0, 1, 9, 0, 1, 0, 0xFF}},
      {"bytes after QE", {'Q', 'E', 0, 7}},
  };
  for (const Case& c : cases) {
    Bytes stream = start;
    stream.insert(stream.end(), c.tail.begin(), c.tail.end());
    EXPECT_FALSE(tundra_stream::DecodeStream(stream)) << c.name;
  }
  // Random bytes after a valid start never read out of bounds (the sanitizers watch).
  std::mt19937 random(7);
  // The fixed seed 7 gives the same 2000 tails, each of up to 63 bytes, on every run. Only the
  // absence of faults is checked, so the result is discarded.
  for (int round = 0; round < 2000; ++round) {
    Bytes stream = start;
    for (int i = 0, n = static_cast<int>(random() % 64); i < n; ++i) stream.push_back(static_cast<std::uint8_t>(random()));
    (void)tundra_stream::DecodeStream(stream);
  }
}

}  // namespace
