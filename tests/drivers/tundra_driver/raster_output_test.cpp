// Whole pages through the plug-in into the simulated printer, read back with the stream
// decoder: the command sequence, the channel blocks against the page halftoned by the
// direct kernels, white lines, the JP5HS head merge, the dot counters, and pages refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "drivers/shared/plugin_queue_texts.h"
#include "drivers/tundra_driver/tundra_models.h"
#include "drivers/tundra_driver/tundra_queue_texts.h"
#include "foundation/records/driver_devmode.h"
#include "caltools/simulation/tundra_stream.h"
#include "tests/drivers/tundra_driver/tundra_test_support.h"
#include "tests/support/queue_text_match.h"

namespace {

using namespace tundra_test;
using namespace tundra_stream;
using tundra::field::kHeadOrder;
using Bytes = std::vector<std::uint8_t>;

// The page of the golden streams: two white lines, printed lines, a single white line
// between printed lines, one- and two-channel lines, and white lines at the end.
constexpr std::string_view kGoldenPattern = "wwg1wg3gww";
// At 37 pixels a line fills 5 bytes at 1 bit per pixel and 10 bytes at 2 bits, so each block ends
// with a partly used byte.
constexpr int kGoldenWidth = 37;

// The start of a job at 720 x 720 dpi, 8 passes, bidirectional, one layer, all heads:
// the printers' start commands with the QP dot-size code filled in.
Bytes expectedStart(std::uint8_t dotSizeCode) {
  // Only the first QP payload byte varies here. GoldenStreams compares the whole sequence to the
  // front of every stream, so a change to any start command fails every golden entry.
  return {0x51, 0x4B, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00,                    // QK
          0x51, 0x40, 0x00,                                                              // Q@
          0x51, 0x50, 0x0A, dotSizeCode, 0xD0, 0x02, 0xD0, 0x02, 0x08, 0x00, 0x00, 0x01, 0x01,  // QP
          0x51, 0x41, 0x03, 0xFF, 0x00, 0x00,                                            // QA
          0x51, 0x43, 0x0B, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,  // QC
          0x51, 0x48, 0x01, 0x0F,                                                        // QH
          0x50, 0x42, 0x01, 0x00,                                                        // PB
          0x50, 0x4F, 0x03, 0x00, 0x00, 0x00,                                            // PO
          0x51, 0x58, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00};                               // QX 0
}

// Indexed by dot size 0 to 5. Sizes 3, 4 and 5 share one code.
const std::uint8_t kDotSizeCodes[] = {0x10, 0x11, 0x12, 0x01, 0x01, 0x01};

int channelsOf(const RecordBytes& record) {
  return ConstDevmodeView(std::span<const std::uint8_t>(record)).channelCount();
}

// A size mismatch is a fatal failure that leaves only this helper, so the caller's later checks
// still run. The trace names the block index of each mismatch.
void expectBlocks(const DecodedStream& decoded, const std::vector<ExpectedBlock>& expected) {
  ASSERT_EQ(decoded.blocks.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("block " + std::to_string(i));
    EXPECT_EQ(decoded.blocks[i].line, expected[i].line);
    EXPECT_EQ(decoded.blocks[i].code, expected[i].code);
    EXPECT_EQ(decoded.blocks[i].dots, expected[i].dots);
  }
}

// On a decode error the decoder's message is reported and an empty stream is returned, so later
// checks fail on counts instead of reading missing data.
DecodedStream decode(const Bytes& stream) {
  platform::Result<DecodedStream> decoded = DecodeStream(stream);
  EXPECT_TRUE(decoded) << decoded.error();
  return decoded ? *decoded : DecodedStream{};
}

// The JP5HS with four heads: head h carries positions A and B merged by the masks of
// 8 passes at 720 dpi.
std::vector<ExpectedBlock> mergedReference(const RecordBytes& record, const ColorSepData& separation,
                                           const TestPage& page) {
  // Head h merges positions h and 7 - h. Each mask pair is complementary (0xC3 | 0x3C = 0xFF), so
  // every merged bit comes from exactly one of the two lines.
  const int pairs[4][2] = {{0, 7}, {1, 6}, {2, 5}, {3, 4}};
  const std::uint8_t masks[4][2] = {{0xC3, 0x3C}, {0x0F, 0xF0}, {0x3C, 0xC3}, {0xF0, 0x0F}};
  const std::uint8_t codes[4] = {0x01, 0x02, 0x04, 0x00};
  std::vector<ExpectedBlock> blocks;
  // Counts only printed lines. It is both the line index handed to ReferenceLine and the selector
  // of the mask pair, so white rows shift neither.
  int sent = 0;
  for (std::size_t y = 0; y < page.rows.size(); ++y) {
    const Bytes& row = page.rows[y];
    if (std::all_of(row.begin(), row.end(), [](std::uint8_t v) { return v == 0; })) continue;
    for (int h = 0; h < 4; ++h) {
      // Both halves are looked up through the record's head order, so each is the line of whatever
      // channel the order puts at that position.
      const Bytes a = ReferenceLine(record, separation, row, page.width, sent, record[kHeadOrder + pairs[h][0]]);
      const Bytes b = ReferenceLine(record, separation, row, page.width, sent, record[kHeadOrder + pairs[h][1]]);
      Bytes merged(a.size());
      for (std::size_t i = 0; i < a.size(); ++i)
        merged[i] = static_cast<std::uint8_t>((a[i] & masks[sent % 4][0]) | (b[i] & masks[sent % 4][1]));
      // The block carries the page row, not the sent index, because the decoder counts fed white
      // lines into its line number too.
      blocks.push_back({static_cast<int>(y), codes[h], merged});
    }
    ++sent;
  }
  return blocks;
}

// hash is StreamHash of the whole received stream and size is its byte count.
struct Golden {
  const char* model;
  int dotSize;
  std::uint64_t hash;
  std::size_t size;
};

// One page per model group and dot size; the JP5HS reports four heads.
const Golden kGoldens[] = {
    {"Mimaki JV5-160.4C", 0, 0xec5080b9e30b75cULL, 380},
    {"Mimaki JV5-160.4C", 1, 0x95fde94eedf58d65ULL, 380},
    {"Mimaki JV5-160.4C", 2, 0xefa2816a0c8c009eULL, 380},
    {"Mimaki JV5-160.4C", 3, 0x5a028d779fe91206ULL, 448},
    {"Mimaki JV5-160.4C", 4, 0xd9e10664f8a4837eULL, 448},
    {"Mimaki JV5-160.4C", 5, 0x5a028d779fe91206ULL, 448},
    {"Mimaki JV33-130.6C", 0, 0x35c0c0ae0f28057bULL, 492},
    {"Mimaki JV33-130.6C", 1, 0x1d891bf660a539a2ULL, 492},
    {"Mimaki JV33-130.6C", 2, 0x8ac76b0348de2665ULL, 492},
    {"Mimaki JV33-130.6C", 3, 0x722615442679f619ULL, 592},
    {"Mimaki JV33-130.6C", 4, 0x40ed268c26f2512cULL, 592},
    {"Mimaki JV33-130.6C", 5, 0x722615442679f619ULL, 592},
    {"MS JP5-320.8C", 0, 0x1296ed5563361057ULL, 608},
    {"MS JP5-320.8C", 1, 0x41c86c1a10b96baeULL, 608},
    {"MS JP5-320.8C", 2, 0x37af74eb8ab7bf79ULL, 608},
    {"MS JP5-320.8C", 3, 0x26446c92d938bb5fULL, 736},
    {"MS JP5-320.8C", 4, 0x4f3c6b41e913f81bULL, 736},
    {"MS JP5-320.8C", 5, 0x26446c92d938bb5fULL, 736},
    {"MS JP5HS-160.8C", 0, 0x6f0199f8e54e0cadULL, 492},
    {"MS JP5HS-160.8C", 1, 0x2ab79e60d772468cULL, 492},
    {"MS JP5HS-160.8C", 2, 0x5d13df39f5b94fa3ULL, 492},
    {"MS JP5HS-160.8C", 3, 0x8a76708472b0ce11ULL, 592},
    {"MS JP5HS-160.8C", 4, 0x797bc4411315b8bdULL, 592},
    {"MS JP5HS-160.8C", 5, 0x8a76708472b0ce11ULL, 592},
};

// In each group, dot sizes 3 and 5 have the same hash and size, so those two settings must give
// byte-identical streams.
TEST(GoldenStreams, EveryModelGroupAndDotSize) {
  for (const Golden& golden : kGoldens) {
    SCOPED_TRACE(std::string(golden.model) + " dot size " + std::to_string(golden.dotSize));
    const RecordBytes record = MakeRecord(golden.model, golden.dotSize);
    const int channels = channelsOf(record);
    // Only the merging model group is compared against the four-head merge; every other group uses
    // the plain reference blocks.
    const bool merged = record[devmode::kModelGroupOffset] == tundra::kGroupJP5HS;
    TestSeparation separation = MakeSeparation(channels);
    const TestPage page = MakePage(kGoldenWidth, channels, kGoldenPattern);

    SimulatedJob job;
    // The simulated printer reports four heads only for the merging group; the others keep its
    // default.
    if (merged) job.printer.setHeadCount(4);
    EXPECT_EQ(job.print(record, *separation.data, page), 0);
    const Bytes stream = job.printer.received();
    const DecodedStream decoded = decode(stream);

    const Bytes start = expectedStart(kDotSizeCodes[golden.dotSize]);
    // The size check is fatal so std::equal never reads past a short stream.
    ASSERT_GE(stream.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), stream.begin()));
    expectBlocks(decoded, merged ? mergedReference(record, *separation.data, page)
                                 : ReferenceBlocks(record, *separation.data, page));
    // Feeds: the first two white lines, then the single one; the last two are not fed.
    const std::vector<StreamCommand> feeds = decoded.all("QX");
    // The start's QX 0, then QX 2 for rows 0 and 1, then QX 1 for row 4. Decoded lines run 2, 3,
    // 4, 5, 6, 7, 8, and the final QR 1 gives 9.
    ASSERT_EQ(feeds.size(), 3u);
    EXPECT_EQ(feeds[1].payload, (Bytes{1, 2, 0, 0, 0}));
    EXPECT_EQ(feeds[2].payload, (Bytes{1, 1, 0, 0, 0}));
    EXPECT_EQ(decoded.pageLines, 9);  // up to the last printed line, plus the end's QR 1
    EXPECT_TRUE(decoded.ended);
    EXPECT_EQ(decoded.commands.back().letters, "QE");

    // On a mismatch the actual hash is printed in hex next to the stream size, the two values a
    // kGoldens entry holds.
    EXPECT_EQ(StreamHash(stream), golden.hash) << std::hex << "0x" << StreamHash(stream) << std::dec << ", "
                                               << stream.size();
    EXPECT_EQ(stream.size(), golden.size);
  }
}

TEST(RasterOutput, LinesAndBlocksFollowThePage) {
  struct Case {
    const char* name;
    std::string_view pattern;
    bool whiteSkipping;
    int feeds;  // QX commands after the start's QX 0
    // Cases without a width use 29 pixels.
    int width = 29;
  };
  // A white run of any length is one QX, so the long run costs a single feed. With skipping off,
  // each white line ends with its own QR 1 instead, so no QX follows the start.
  const Case cases[] = {
      {"lines with some channels only", "0123", true, 0},
      {"white lines sent as lines without blocks", "wg3ww1", false, 0},
      {"white page", "wwww", true, 0},
      {"long white run", "g" "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww" "2", true, 1},
      // A line is halftoned while the next one is handed over in the server's row buffer.
      {"wide lines", "g1g2wg0g", true, 1, 12001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The third argument sets whether the record skips white lines.
    const RecordBytes record = MakeRecord("Mimaki JV5-130.4C", 3, c.whiteSkipping);
    TestSeparation separation = MakeSeparation(4);
    const TestPage page = MakePage(c.width, 4, c.pattern);
    SimulatedJob job;
    EXPECT_EQ(job.print(record, *separation.data, page), 0);
    const DecodedStream decoded = decode(job.printer.received());
    expectBlocks(decoded, ReferenceBlocks(record, *separation.data, page));
    // One is subtracted for the start's QX 0, which every stream has.
    EXPECT_EQ(static_cast<int>(decoded.all("QX").size()) - 1, c.feeds);
    // Every sent line ends with QR 1, the end of the job adds one more.
    int sentLines = 0;
    // With skipping off every row counts; with it on only rows holding a non-zero byte. For
    // "wg3ww1" without skipping that is 6 rows, so 7 QR 1 are expected.
    for (const Bytes& row : page.rows)
      if (!c.whiteSkipping || std::any_of(row.begin(), row.end(), [](std::uint8_t v) { return v != 0; })) ++sentLines;
    const std::vector<StreamCommand> marks = decoded.all("QR");
    // Payload 1 ends a line; QR 0 only opens a channel block, so it is left out of the count.
    EXPECT_EQ(std::count_if(marks.begin(), marks.end(), [](const StreamCommand& m) { return m.payload[0] == 1; }),
              sentLines + 1);
  }
}

TEST(RasterOutput, AChannelNotInTheSeparationIsNeverSentNorCounted) {
  RecordBytes record = MakeRecord("Mimaki JV33-160.6C", 3);
  // Ink 2 is not printed; ink 5 is fed by pixel byte 2.
  TestSeparation separation = MakeSeparation({0, 1, kInkNotPrinted, 3, 4, 2}, 6);
  const TestPage page = MakePage(40, 6, "gg2g");
  SimulatedJob job;
  job.print(record, *separation.data, page);
  const DecodedStream decoded = decode(job.printer.received());
  expectBlocks(decoded, ReferenceBlocks(record, *separation.data, page));
  // Position 2's blocks must hold no dots at any level; slot 0 is always zero from dotCounts.
  EXPECT_EQ(decoded.dotCounts(ExpectedChannelCode(6, 2), 40), (std::array<std::int64_t, 4>{}));
  const DotStatistics statistics = job.decodedEntry().statistics;
  // Ink 2's counters stay zero on every level, like its blocks.
  for (int level = 1; level <= 3; ++level) EXPECT_EQ(statistics.dotCounts[2][level], 0);
  // Ink 5 still prints, so its level-3 counter is positive.
  EXPECT_GT(statistics.dotCounts[5][3], 0);
}

TEST(RasterOutput, DotCountersMatchTheDotsSent) {
  struct Case {
    const char* model;
    int dotSize;
    bool diffusion;
    std::vector<std::uint8_t> headOrder;
  };
  const Case cases[] = {
      {"Mimaki JV5-320.8C", 0, false, {7, 6, 5, 4, 3, 2, 1, 0}},
      {"MS JP5-160.6C", 3, false, {2, 0, 1, 5, 3, 4}},
      {"MS JP5-160.6C", 5, true, {0, 1, 2, 3, 4, 5}},
      {"Mimaki JV33-160.4C", 4, true, {3, 1, 2, 0}},
  };
  // Dot sizes 0 to 2 declare one level and 3 to 5 declare three.
  const int declaredLevels[] = {1, 1, 1, 3, 3, 3};
  // Volumes are indexed by level - 1, so single-level sizes list only one.
  const int volumes[][3] = {{21}, {14}, {7}, {7, 14, 21}, {7, 14, 21}, {7, 14, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " dot size " + std::to_string(c.dotSize));
    RecordBytes record = MakeRecord(c.model, c.dotSize);
    // Field value 1 selects diffusion and 0 the other dithering.
    record[tundra::field::kDithering] = c.diffusion ? 1 : 0;
    // The head order is overwritten on each case so positions and ink channels differ.
    std::copy(c.headOrder.begin(), c.headOrder.end(), record.begin() + kHeadOrder);
    const int channels = channelsOf(record);
    TestSeparation separation = MakeSeparation(channels);
    const TestPage page = MakePage(53, channels, "gw0g1gg");
    SimulatedJob job;
    job.print(record, *separation.data, page);
    const DecodedStream decoded = decode(job.printer.received());

    const DotStatistics statistics = job.decodedEntry().statistics;
    // Fatal inside the test body, so a wrong level count ends the whole test, not just this case.
    ASSERT_EQ(statistics.levelCount, declaredLevels[c.dotSize]);
    for (int level = 1; level <= statistics.levelCount; ++level)
      EXPECT_EQ(statistics.dropSizes[static_cast<std::size_t>(level)], volumes[c.dotSize][level - 1]);
    for (int position = 0; position < channels; ++position) {
      // Counters are kept per ink channel, blocks are sent per head position.
      const int ink = c.headOrder[static_cast<std::size_t>(position)];
      const std::array<std::int64_t, 4> sent = decoded.dotCounts(ExpectedChannelCode(channels, position), 53);
      for (int level = 1; level <= 3; ++level)
        EXPECT_EQ(statistics.dotCounts[static_cast<std::size_t>(ink)][static_cast<std::size_t>(level)],
                  level <= statistics.levelCount ? sent[static_cast<std::size_t>(level)] : 0)
            << "ink " << ink << " level " << level;
    }
  }
}

TEST(RasterOutput, VariableMlRaisesACopyOfTheLevelsOncePerPage) {
  const RecordBytes record = MakeRecord("Mimaki JV5-130.4C", 4);
  TestSeparation separation = MakeSeparation(4);
  const ColorSepData before = *separation.data;
  const TestPage page = MakePage(31, 4, "gg");
  // Two separate jobs print the same page with the same separation.
  Bytes streams[2];
  for (Bytes& stream : streams) {
    SimulatedJob job;
    job.print(record, *separation.data, page);
    stream = job.printer.received();
  }
  // Equal streams show the first page did not change the levels the second page used.
  EXPECT_EQ(streams[0], streams[1]);
  // A byte compare of the levelItems member shows the caller's separation is left as it was.
  EXPECT_EQ(std::memcmp(&before.levelItems, &separation.data->levelItems, sizeof before.levelItems), 0);
  // Small and medium come out as medium and large: no level-1 dots remain.
  const DecodedStream decoded = decode(streams[0]);
  for (int position = 0; position < 4; ++position) {
    const std::array<std::int64_t, 4> dots = decoded.dotCounts(ExpectedChannelCode(4, position), 31);
    // At this dot size no level-1 dots are sent on any position, while level 3 carries dots.
    EXPECT_EQ(dots[1], 0);
    EXPECT_GT(dots[3], 0);
  }
}

TEST(RasterOutput, RecordSettingsReachTheStream) {
  TestSeparation separation = MakeSeparation(4);
  const TestPage page = MakePage(16, 4, "g0");

  RecordBytes record = MakeRecord("Mimaki JV5-130.4C", 0);
  // A selection of 0 is still sent as a value in QH.
  record[tundra::field::kHeadSelection] = 0;
  // Replaces every flag with the identity-order flag alone.
  record[devmode::kFlagsOffset] = devmode::kFlagIdentityHeadOrder;
  // The stored order is reversed, so the stream shows whether the identity order took its place.
  std::copy_n(Bytes{3, 2, 1, 0}.begin(), 4, record.begin() + kHeadOrder);
  std::copy_n(Bytes{11, 12, 13, 14}.begin(), 4, record.begin() + devmode::kInkIdsOffset);
  SimulatedJob job;
  job.print(record, *separation.data, page);
  const DecodedStream decoded = decode(job.printer.received());
  // Head selection 0 is sent as all heads.
  EXPECT_EQ(decoded.all("QH").at(0).payload, Bytes{15});
  // The identity order replaces the one stored, in the stream and in the job's record.
  RecordBytes identity = record;
  std::copy_n(Bytes{0, 1, 2, 3}.begin(), 4, identity.begin() + kHeadOrder);
  expectBlocks(decoded, ReferenceBlocks(identity, *separation.data, page));
  std::uint8_t inks[8] = {};
  // Ink ids are reported through the job's identity order: 11, 12, 13, 14.
  job.plugin.GetHeadsOrder(inks, 8);
  EXPECT_EQ(Bytes(inks, inks + 4), (Bytes{11, 12, 13, 14}));
  // A new job reports its own record's order.
  job.plugin.SetPrinterMode(record.data(), separation.data.get());
  job.plugin.GetHeadsOrder(inks, 8);
  EXPECT_EQ(Bytes(inks, inks + 4), (Bytes{14, 13, 12, 11}));
  job.plugin.reset();
}

// With the printer's default head count, the merging group sends plain unmerged blocks.
TEST(RasterOutput, TheJp5hsMergesOnlyWhenItReportsFourHeads) {
  const RecordBytes record = MakeRecord("MS JP5HS-160.8C", 3);
  TestSeparation separation = MakeSeparation(8);
  const TestPage page = MakePage(24, 8, "ggg");
  SimulatedJob eightHeads;
  eightHeads.print(record, *separation.data, page);
  expectBlocks(decode(eightHeads.printer.received()), ReferenceBlocks(record, *separation.data, page));

  // The JP5 (group 34) never merges, whatever it reports.
  RecordBytes jp5 = MakeRecord("MS JP5-160.8C", 3);
  SimulatedJob fourHeads;
  // Four heads are reported for a group that must still send plain blocks.
  fourHeads.printer.setHeadCount(4);
  fourHeads.print(jp5, *separation.data, page);
  expectBlocks(decode(fourHeads.printer.received()), ReferenceBlocks(jp5, *separation.data, page));
}

TEST(PageWidth, ThreePointTwoMetresAt1440DpiFit) {
  constexpr int kWidth = 181417;  // 3.2 m at 1440 dpi
  const RecordBytes record = MakeRecord("MS JP5-320.8C", 3);
  TestSeparation separation = MakeSeparation(8);
  const TestPage page = MakePage(kWidth, 8, "g3");
  SimulatedJob job;
  EXPECT_EQ(job.print(record, *separation.data, page), 0);
  const DecodedStream decoded = decode(job.printer.received());
  ASSERT_FALSE(decoded.blocks.empty());
  // 181417 pixels at 2 bits is 362834 bits, or 45354.25 bytes, so a block holds 45355 bytes,
  // within the 16-bit QD length.
  EXPECT_EQ(decoded.blocks.front().dots.size(), 45355u);
  expectBlocks(decoded, ReferenceBlocks(record, *separation.data, page));
}

TEST(PageWidth, APageTheDeviceCannotTakeIsRefusedWithAClearError) {
  struct Case {
    const char* name;
    int dotSize;
    int width;
    int channels;  // in the record
    const char* text;
    bool screened = true;  // the separation has its screening matrices
  };
  // Each refused width is one pixel above the limit, and each limit fills exactly 65535 bytes:
  // 262140 × 2 / 8 and 524280 / 8.
  const Case cases[] = {
      {"2 bits, too wide", 3, 262141, 4, "Page of 262141 pixels is wider than 262140 pixels"},
      {"1 bit, too wide", 0, 524281, 4, "Page of 524281 pixels is wider than 524280 pixels"},
      {"no pixels", 0, 0, 4, "The page has no pixels across"},
      {"nine channels", 0, 10, 9, "Channel count 9 is not 1 to 8"},
      {"no screening matrices", 0, 10, 4, "Halftoning: the separation has no screening matrices", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordBytes record = MakeRecord("Mimaki JV5-130.4C", c.dotSize);
    // Overwrites the record's channel count, while the separation keeps four channels.
    record[devmode::kChannelCountOffset] = static_cast<std::uint8_t>(c.channels);
    TestSeparation separation = MakeSeparation(4);
    // Removes the screening matrices from the separation.
    if (!c.screened) separation.data->matrices = nullptr;
    SimulatedJob job;
    job.plugin.SetPrinterMode(record.data(), separation.data.get());
    // Every call here returns 1 even for a refused page; the refusal shows only through
    // GetExtendedError.
    ASSERT_EQ(job.plugin.GetPrinterStatus(job.entry.data()), 1);
    EXPECT_EQ(job.plugin.StartPrinterPage(0, 0, c.width, 1, job.statistics()), 1);
    const Bytes row(4, 200);
    EXPECT_EQ(job.plugin.SendPrinterLine(row.data()), 1);
    char text[80];
    EXPECT_EQ(job.plugin.GetExtendedError(text, sizeof text), 1);
    EXPECT_STREQ(text, c.text);
    // The error must be one of the texts in the shared plug-in table or the driver's own table.
    EXPECT_TRUE(
        test_support::IsQueueTableText(text, {driver_shared::kPluginCheckQueueTexts, tundra::kTundraQueueTexts}));
    job.plugin.EndPrinterPage();
    // A refused page sends nothing at all to the printer, not even the start commands.
    EXPECT_TRUE(job.printer.received().empty());
  }
}

TEST(PageWidth, ABrokenHeadOrderIsRefused) {
  RecordBytes record = MakeRecord("Mimaki JV5-130.4C", 0);
  // Channel 1 appears twice and channel 2 never, so no page can start.
  std::copy_n(Bytes{0, 1, 1, 3}.begin(), 4, record.begin() + kHeadOrder);
  TestSeparation separation = MakeSeparation(4);
  SimulatedJob job;
  job.plugin.SetPrinterMode(record.data(), separation.data.get());
  ASSERT_EQ(job.plugin.GetPrinterStatus(job.entry.data()), 1);
  EXPECT_EQ(job.plugin.StartPrinterPage(0, 0, 10, 1, job.statistics()), 1);
  char text[80];
  job.plugin.GetExtendedError(text, sizeof text);
  EXPECT_STREQ(text, "Head order does not place each of the 4 channels once");
}

}  // namespace
