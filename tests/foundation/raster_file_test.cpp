/*
 * Checks the tagged raster file reader, writer and copier against files built byte by byte in a
 * scratch folder. The DirectoryFile and LegacyFile helpers lay out synthetic files. OpenRasterFile
 * opens them, ReadRasterRecord reads each record by tag, and ReadRasterLine decodes each line.
 * designFile builds one design that holds a record of every kind, in either byte order, so a
 * big-endian file can be compared with its little-endian twin. WrittenDesign fills every record
 * kind and writes them through WriteRasterRecord, starting with the RasterInfo, then the lines,
 * before the file is closed and reopened. The copy and damaged-file tests reuse designFile and
 * change its records before build, then expect errno or -1 results instead of crashes.
 */
#include "foundation/raster/tagged_raster_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/raster/raster_file_handle.h"
#include "foundation/raster/raster_lines.h"
#include "platform/byte_order.h"
#include "tests/foundation/raster_test_files.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

using namespace raster;
using namespace raster_test;

namespace {

// Reads one record by tag and returns the variant that ReadRasterRecord filled. The optional count
// receives the reader's return value. The tests below treat it as the element count, 0 for an
// absent record and -1 for a refused one.
RasterRecord recordOf(RasterFileHandle& handle, int tag, int* count = nullptr) {
  RasterRecord record;
  const int read = ReadRasterRecord(handle, tag, record);
  // The count is written only when the caller asks for it, so checks that need just the record can
  // pass nothing.
  if (count) *count = read;
  return record;
}

// Sizes the buffer from the handle's header width, so the reader fills exactly one line. A nonzero
// return is recorded as a failure, but the buffer is still returned, so the caller's comparison
// also shows what was decoded.
std::vector<std::int32_t> lineOf(RasterFileHandle& handle, int line) {
  std::vector<std::int32_t> samples(static_cast<std::size_t>(handle.header.width));
  EXPECT_EQ(ReadRasterLine(handle, line, samples), 0) << "line " << line;
  return samples;
}

// ---------------------------------------------------------------------------------------
// A design with one record of every kind: 1100 samples (two blocks) by three lines, five
// colours and three channels (both odd, so channel level maps carry pad bytes).

constexpr int kWidth = 1100;
// Sizes kLineRuns and bounds every per-line loop in the tests.
constexpr int kHeight = 3;
// Five colours is an odd count, so the per-channel level maps and the level matrix each need a
// trailing pad byte.
constexpr unsigned kColours = 5;
// runWords packs each run at this sample width, and the reader must find the same width in the
// header.
constexpr unsigned kBits = 8;

// Runs of at most 256 samples, one word each at 8 bits.
const std::vector<std::vector<SampleRun>> kLineRuns[kHeight] = {
    {{{1, 256}, {1, 256}, {1, 256}, {1, 232}, {2, 24}}, {{3, 76}}},
    {{{4, 256}, {4, 256}, {4, 256}, {4, 256}}, {{0, 70}, {4, 6}}},
    {{{2, 256}, {2, 256}, {3, 256}, {3, 256}}, {{1, 76}}},
};

std::vector<std::int32_t> expectedLine(int line) {
  std::vector<std::int32_t> samples;
  for (const auto& block : kLineRuns[line])
    for (const SampleRun& run : block) samples.insert(samples.end(), run.length, static_cast<std::int32_t>(run.value));
  return samples;
}

// Builds one 2640-byte stored channel. It holds 64 level values at 0, then one perLevel byte per
// level at 384, two 64-byte texts at 2466 and 2530, and the adjustment byte at 2627. The level
// count sits at 2628, then red and the bytes 2 and 3, the 16-bit palette index at 2632, and
// padding to 2640.
StoredBytes storedChannel(bool bigEndian, int levels, std::string_view name, std::uint8_t red, std::int16_t index,
                          std::uint8_t perLevel) {
  StoredBytes channel(bigEndian);
  // Spreads the used levels evenly over 0..255, so 4 levels give 0, 85, 170, 255 and 64 levels end
  // at 63 × 255 / 63 = 255. Callers here pass at least two levels.
  for (int i = 0; i < 64; ++i) channel.u8(i < levels ? static_cast<unsigned>(i * 255 / (levels - 1)) : 0);
  channel.padTo(384);
  for (int i = 0; i < levels; ++i) channel.u8(perLevel);
  // The first text reads back as the description and the second as the name. The byte −20 at 2627
  // reads back as adjustment() −20.
  channel.padTo(2466).text("a channel", 64).text(name, 64).padTo(2627).u8(static_cast<std::uint8_t>(-20));
  channel.u8(static_cast<unsigned>(levels)).u8(red).u8(2).u8(3).u16(static_cast<std::uint16_t>(index)).padTo(2640);
  return channel;
}

// Channel levels of the palette colours, the same in the channels and the level matrix.
unsigned channelLevel(int levels, unsigned colour) { return colour * 7 % static_cast<unsigned>(levels); }

// The design as a version-12 (or version-2) file in either byte order.
DirectoryFile designFile(bool bigEndian, std::uint16_t version = 12) {
  // Each record call takes a tag, an element count, an element size and the stored bytes.
  // DirectoryFile lays these out behind a directory and writes the lines last.
  DirectoryFile file(version, bigEndian);
  // Every record's bytes come from the file, so they take the same byte order as the file.
  auto bytes = [&] { return file.bytes(); };
  // The header carries C = 1, D = 2 and a resolution of 36000 hundredths, which is 360. When read,
  // that resolution gives way to record 20.
  file.record(0, 1, 24, headerRecord(bigEndian, kWidth, kHeight, kColours, kBits, 0, 1, 2, 36000));
  // Value E and its reserved byte are swapped as one word in a big-endian file.
  file.record(1, 1, 20, bytes().u16(7).u16(0).i32(11).i32(-12).i32(13).i32(-14));
  // Record 20 holds the resolution in millionths (720000000 is 720.0) and a nonzero value that
  // reads back as j = 1.0. It also holds k = 3 and the colour count.
  file.record(20, 1, 16, bytes().i32(720000000).i32(2500000).u8(0).u8(3).u16(0).i32(kColours));
  // Record 30's first byte reads back as l = 9.
  file.record(30, 1, 64, bytes().u8(9).zeros(63));
  StoredBytes palette = bytes();
  // Each palette entry is four bytes. Colour 2, for example, is {0, 80, 175, 2}, which the read
  // test checks.
  for (unsigned c = 0; c < kColours; ++c) palette.u8(0).u8(c * 40).u8(255 - c * 40).u8(c);
  file.record(2, kColours, 4, palette);
  file.record(3, 2, 128, bytes().text("first text", 128).text("second text", 128));
  // Two 8-byte pairs. The second, (300000, −400000), is checked after reading.
  file.record(6, 2, 8, bytes().i32(-1).i32(2).i32(300000).i32(-400000));

  // Each channel element is the 2640 stored bytes, then one level-map byte per colour, then a pad
  // byte. The record's declared element size still says 2640.
  StoredBytes channels = bytes();
  const struct {
    int levels;
    const char* name;
    std::int16_t index;
  } kChannels[] = {{4, "Cyan", 1}, {2, "", 2}, {64, "Spot", 4}};
  for (const auto& channel : kChannels) {
    channels.raw(storedChannel(bigEndian, channel.levels, channel.name, 10, channel.index, 0).str());
    for (unsigned c = 0; c < kColours; ++c) channels.u8(channelLevel(channel.levels, c));
    channels.u8(0);  // pad: odd colours, odd channels
  }
  file.record(7, 3, 2640, channels);
  // Three one-byte elements plus a pad byte. The pad does not appear in what is read back, which
  // is {1, 2, 3}.
  file.record(8, 3, 1, bytes().u8(1).u8(2).u8(3).u8(0));

  StoredBytes channelRecords = bytes();
  for (const auto& channel : kChannels)
    channelRecords.u8(10).u8(2).u8(3).u8(0).u16(static_cast<unsigned>(channel.levels)).text("record", 40).text(channel.name, 40).padTo(channelRecords.size() + 520);
  file.record(21, 3, 606, channelRecords);

  StoredBytes sets = bytes();
  // The 256-byte set head keeps its patch count in the 16-bit word at 250. Here that count is 2.
  sets.zeros(250).u16(2).zeros(4);
  const float lab[2][3] = {{50.5f, -12.25f, 3.0f}, {91.0f, 0.5f, -7.75f}};
  for (const auto& values : lab) {
    // A present Lab patch; a big-endian file lays the flag bits out from the top.
    sets.u8(1).u8(2).u8(3).u8(bigEndian ? (2 << 5 | 1 << 4) : (2 | 8)).text("patch", 32);
    // Lab values are stored as ten-thousandths, so −7.75 is stored as −77500 and floatValue(2)
    // reads it back as −7.75.
    for (float value : values) sets.i32(static_cast<std::int32_t>(value * 10000));
    sets.zeros(52);
  }
  file.record(23, 1, 256, sets);

  StoredBytes matrix = bytes();
  for (unsigned c = 0; c < kColours; ++c)
    for (const auto& channel : kChannels) matrix.u8(channelLevel(channel.levels, c));
  // One row per colour and one byte per channel, with the same levels as the channel level maps.
  // That makes 15 bytes, so one pad byte follows.
  file.record(24, kColours * 3, 1, matrix.u8(0));

  StoredBytes colourBlock = bytes();
  // The 32-bit word at offset 32 is nonzero here, yet the reader returns 0 there. The per-colour
  // bytes 100..104 follow at 16548.
  colourBlock.raw("\xA0\xB0\xC0\xD0").i32(4).i32(8).raw("\x01\x02\x03\x04").i32(16).i32(20).i32(24).i32(28).u32(0xDEADBEEF).padTo(16548);
  for (unsigned c = 0; c < kColours; ++c) colourBlock.u8(c + 100);
  file.record(25, 1, 16548, colourBlock.u8(0));
  StoredBytes carried = bytes();
  // A 6928-byte pattern, i × 31 truncated to a byte, so a copy that shifts or loses any byte would
  // not compare equal.
  for (int i = 0; i < 6928; ++i) carried.u8(static_cast<unsigned>(i * 31));
  file.record(26, 1, 6928, carried);
  // Each int array has a 12-byte head whose 32-bit count sits at offset 4, and its values follow
  // the head. The first array holds −5 and 6, and the second has a count of 0 and no values.
  file.record(27, 2, 12, bytes().raw("\x11\x22\x33\x44").i32(2).u32(0xFFFFFFFF).i32(-5).i32(6).u32(0).i32(0).u32(0));

  std::vector<std::vector<std::string>> lines;
  for (const auto& line : kLineRuns) {
    lines.emplace_back();
    // One encoded string per 1024-sample block, so each line here has two blocks.
    for (const auto& block : line) lines.back().push_back(runWords(bigEndian, kBits, block));
  }
  file.lines(lines);
  return file;
}

// Each test gets its own scratch folder. write stores bytes and returns the full path, while path
// only forms a name inside the folder without creating the file.
class RasterFileTest : public testing::Test {
 protected:
  std::string write(std::string_view name, const std::string& bytes) { return scratch_.writeFile(name, bytes).string(); }
  std::string path(std::string_view name) const { return (scratch_.path() / name).string(); }

  test_support::ScratchFolder scratch_;
};

// ---------------------------------------------------------------------------------------
// Reading

TEST_F(RasterFileTest, ReadsEveryRecordOfADirectoryFile) {
  RasterFile file = OpenRasterFile(write("design.tr", designFile(false).build()), "r");
  ASSERT_TRUE(file);
  // designFile writes version 12 unless told otherwise.
  EXPECT_EQ(RasterFileVersion(*file), 12);

  RasterInfo expected;
  expected.width = kWidth;
  expected.height = kHeight;
  expected.f = 11;
  expected.g = -12;
  expected.h = 13;
  expected.i = -14;
  expected.c = 1;
  expected.d = 2;
  expected.colours = kColours;
  expected.resolution = 720.0;  // record 20 wins over the header's 360
  expected.j = 1.0;             // any nonzero stored value
  expected.sampleBits = kBits;
  expected.e = 7;
  expected.k = 3;
  expected.l = 9;
  // The expected RasterInfo merges the header with records 1, 20 and 30, so one wrong field in any
  // of them fails this single comparison.
  EXPECT_EQ(std::get<RasterInfo>(recordOf(*file, kInfoTag)), expected);

  const auto palette = std::get<std::vector<PaletteEntry>>(recordOf(*file, kPaletteTag));
  ASSERT_EQ(palette.size(), kColours);
  EXPECT_EQ(palette[2], (PaletteEntry{0, 80, 175, 2}));

  const auto channels = std::get<std::vector<RasterChannel>>(recordOf(*file, kChannelsTag));
  ASSERT_EQ(channels.size(), 3u);
  EXPECT_EQ(channels[0].name(), "Cyan");
  EXPECT_EQ(channels[1].name(), "#02") << "an unnamed channel is named after its level count";
  EXPECT_EQ(channels[2].levels(), 64);
  EXPECT_EQ(channels[2].paletteIndex(), 4);
  EXPECT_EQ(channels[0].adjustment(), -20);
  // These are channelLevel(4, c) for c = 0..4: 0, 7 % 4 = 3, 14 % 4 = 2, 21 % 4 = 1 and 28 % 4 =
  // 0.
  EXPECT_EQ(channels[0].levelMap, (std::vector<std::uint8_t>{0, 3, 2, 1, 0}));
  // With 64 levels, c × 7 never wraps for five colours.
  EXPECT_EQ(channels[2].levelMap, (std::vector<std::uint8_t>{0, 7, 14, 21, 28}));

  const auto sets = std::get<std::vector<PatchSet>>(recordOf(*file, kPatchSetsTag));
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_EQ(sets[0].patches.size(), 2u);
  const ColorPatchRecord& patch = sets[0].patches[1];
  EXPECT_EQ(patch.kind(), colour_chart::kLabValues);
  EXPECT_TRUE(patch.present());
  EXPECT_EQ(patch.name(), "patch");
  EXPECT_FLOAT_EQ(patch.floatValue(2), -7.75f);

  const auto block = std::get<ColourBlock>(recordOf(*file, kColourBlockTag));
  EXPECT_EQ(block.perColour, (std::vector<std::uint8_t>{100, 101, 102, 103, 104}));
  EXPECT_EQ(block.block[32], 0) << "a pointer slot carries nothing";
  const auto arrays = std::get<std::vector<IntArrayRecord>>(recordOf(*file, kIntArraysTag));
  ASSERT_EQ(arrays.size(), 2u);
  EXPECT_EQ(arrays[0].values, (std::vector<std::int32_t>{-5, 6}));
  // The second array's zero count yields an empty vector, not a failure.
  EXPECT_TRUE(arrays[1].values.empty());
  EXPECT_EQ(std::get<std::vector<IntPair>>(recordOf(*file, kPairsTag))[1], (IntPair{300000, -400000}));
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(recordOf(*file, kBytesTag)), (std::vector<std::uint8_t>{1, 2, 3}));

  for (int line = 0; line < kHeight; ++line) EXPECT_EQ(lineOf(*file, line), expectedLine(line)) << "line " << line;
}

// The big-endian file is built from the same design, so every record and line must decode equal to
// the little-endian one.
TEST_F(RasterFileTest, ABigEndianFileReadsAsItsLittleEndianTwin) {
  RasterFile little = OpenRasterFile(write("little.tr", designFile(false).build()), "rb");
  RasterFile big = OpenRasterFile(write("big.tr", designFile(true).build()), "rb");
  ASSERT_TRUE(little && big);
  EXPECT_TRUE(RasterFileSwapped(*big));
  // This includes the header, record 1, the block lengths and the line offsets. Each must have a
  // positive count in the little-endian file, so an absent record cannot pass by being absent in
  // both files.
  for (int tag : {kInfoTag, kHeaderTag, kRecord1Tag, kPaletteTag, kTextTag, kPairsTag, kChannelsTag, kBytesTag,
                  kBlockLengthsTag, kLineOffsetsTag, kChannelRecordsTag, kPatchSetsTag, kLevelMatrixTag,
                  kColourBlockTag, kCarriedBlockTag, kIntArraysTag}) {
    int littleCount = 0;
    int bigCount = 0;
    const RasterRecord fromLittle = recordOf(*little, tag, &littleCount);
    EXPECT_GT(littleCount, 0) << "tag " << tag;
    EXPECT_EQ(recordOf(*big, tag, &bigCount), fromLittle) << "tag " << tag;
    EXPECT_EQ(bigCount, littleCount) << "tag " << tag;
  }
  for (int line = 0; line < kHeight; ++line) EXPECT_EQ(lineOf(*big, line), expectedLine(line)) << "line " << line;
}

// Copies the element bytes into the caller's buffer and returns the element count. The buffer must
// hold count × element size bytes.
TEST_F(RasterFileTest, ByteRecordsReadIntoTheCallersBuffer) {
  RasterFile file = OpenRasterFile(write("design.tr", designFile(true).build()), "r");
  ASSERT_TRUE(file);
  std::vector<std::uint8_t> buffer(4 * kColours);
  EXPECT_EQ(ReadRasterRecordInto(*file, kPaletteTag, buffer), static_cast<int>(kColours));
  // Palette entry 1 is {0, 40, 215, 1}, decoded from the big-endian file.
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 4, buffer.begin() + 8), (std::vector<std::uint8_t>{0, 40, 215, 1}));
  std::vector<std::uint8_t> small(4 * kColours - 1);
  // Nineteen bytes is one short of the five 4-byte entries, so the whole read is refused.
  EXPECT_EQ(ReadRasterRecordInto(*file, kPaletteTag, small), -1) << "a buffer too small";
  std::vector<std::uint8_t> lengths(2 * 2 * kHeight);
  // Two lines' worth of blocks at two bytes each: 6 entries, 12 bytes.
  EXPECT_EQ(ReadRasterRecordInto(*file, kBlockLengthsTag, lengths), 2 * kHeight);
  EXPECT_EQ(lengths[2], 2) << "one word, little-endian";
  EXPECT_EQ(lengths[3], 0);
  EXPECT_EQ(ReadRasterRecordInto(*file, kChannelsTag, buffer), -1) << "channels are no bytes";
}

TEST_F(RasterFileTest, VersionsOfOtherFormatsAreRefused) {
  // None of these versions is accepted. The accepted values shown in this file are 12 for a
  // directory file and 1, 6, 7 and 8 for the legacy forms.
  for (std::uint16_t version : {0, 3, 4, 5, 9, 10, 11, 13, 15}) {
    std::string bytes = designFile(false).build();
    // The version follows the four signature bytes, so byte 4 is its low byte in a little-endian
    // file.
    bytes[4] = static_cast<char>(version);
    errno = 0;
    EXPECT_FALSE(OpenRasterFile(write("other.tr", bytes), "r")) << "version " << version;
    EXPECT_EQ(errno, kRasterFileUnreadable) << "version " << version;
  }
  errno = 0;
  // A different signature with version 12 is refused with the same error.
  EXPECT_FALSE(OpenRasterFile(write("chart.xcd", "WMXG\x0c\0\0\0"), "r"));
  EXPECT_EQ(errno, kRasterFileUnreadable);
  errno = 0;
  EXPECT_FALSE(OpenRasterFile(path("missing.tr"), "r"));
  EXPECT_EQ(errno, ENOENT) << "a file that is not there keeps the system's error";
}

// Drops the channel records (21), the level matrix (24), the colour block (25) and the patch sets
// (23). The reader must then derive or default them.
TEST_F(RasterFileTest, MissingRecordsAreMadeFromTheChannels) {
  DirectoryFile file = designFile(false);
  std::erase_if(file.records(), [](const DirectoryFile::Record& record) {
    return record.tag == 21 || record.tag == 24 || record.tag == 25 || record.tag == 23;
  });
  RasterFile handle = OpenRasterFile(write("made.tr", file.build()), "r");
  ASSERT_TRUE(handle);
  const auto channels = std::get<std::vector<RasterChannel>>(recordOf(*handle, kChannelsTag));

  int count = 0;
  const auto records = std::get<std::vector<ChannelRecord>>(recordOf(*handle, kChannelRecordsTag, &count));
  // Three channel records are made, one per channel, although record 21 is gone.
  ASSERT_EQ(count, 3);
  EXPECT_EQ(records[2].name(), "Spot");
  EXPECT_EQ(records[2].levels(), 64);
  // The derived record's level table has 255 as its last level, the same as the stored channel's
  // 63 × 255 / 63.
  EXPECT_EQ(records[2].level(63), 255);
  EXPECT_EQ(records[0].adjustment(), -20);

  const auto matrix = std::get<std::vector<std::uint8_t>>(recordOf(*handle, kLevelMatrixTag, &count));
  ASSERT_EQ(matrix.size(), kColours * 3);
  for (std::size_t c = 0; c < kColours; ++c)
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(matrix[c * 3 + k], channels[k].levelMap[c]);

  const auto block = std::get<ColourBlock>(recordOf(*handle, kColourBlockTag, &count));
  // A missing colour block reads with count 0 and one zero byte per colour.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(block.perColour, std::vector<std::uint8_t>(kColours, 0));
  // Missing patch sets give an empty variant and a count of 0, not −1.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(recordOf(*handle, kPatchSetsTag, &count)));
  EXPECT_EQ(count, 0);
}

TEST_F(RasterFileTest, ChannelsWithoutPerLevelValuesTakeThemFromTheFirstChannel) {
  // A minimal design: 8 samples, 1 line, 1 colour, 8 bits.
  DirectoryFile file(12, false);
  file.record(0, 1, 24, headerRecord(false, 8, 1, 1, 8));
  StoredBytes channels = file.bytes();
  StoredBytes first = storedChannel(false, 4, "a", 0, 0, 0);
  std::string firstBytes = first.str();
  // Fills three 64-byte rows at 384 in the first channel with their own offsets 0..191. The other
  // channels keep zeros there.
  for (std::size_t i = 0; i < 64 * 3; ++i) firstBytes[384 + i] = static_cast<char>(i);
  // One level-map byte for the single colour, plus a pad, because both the colour and channel
  // counts are odd.
  channels.raw(firstBytes).u8(0).u8(0);  // level map of one colour, pad: odd both
  channels.raw(storedChannel(false, 3, "b", 0, 0, 0).str()).u8(0).u8(0);
  channels.raw(storedChannel(false, 2, "c", 0, 0, 0).str()).u8(0).u8(0);
  file.record(7, 3, 2640, channels);
  RasterFile handle = OpenRasterFile(write("levels.tr", file.build()), "r");
  ASSERT_TRUE(handle);
  const auto read = std::get<std::vector<RasterChannel>>(recordOf(*handle, kChannelsTag));
  ASSERT_EQ(read.size(), 3u);
  // Channel k takes row k of the first channel's 64-byte rows. Channel 1 gets 64 and 66 (row 1 at
  // 0 and 2), and channel 2 gets 129 (row 2 at 1).
  EXPECT_EQ(read[1].bytes[384], 64);
  EXPECT_EQ(read[1].bytes[386], 66);
  EXPECT_EQ(read[2].bytes[385], 129);
}

// Files from elsewhere pad a channel's level map only when the first line starts at an
// even offset. Here the unpadded maps (3 x 2643 bytes) put the first line at an odd one.
TEST_F(RasterFileTest, ChannelLevelMapsBehindAnOddRecordCarryNoPad) {
  DirectoryFile file(12, false);
  // Four samples, one line, three colours.
  file.record(0, 1, 24, headerRecord(false, 4, 1, 3, 8));
  file.record(8, 2, 1, file.bytes().u8(1).u8(2));
  StoredBytes channels = file.bytes();
  for (std::uint8_t k = 0; k < 3; ++k)
    channels.raw(storedChannel(false, 4, "k" + std::to_string(k), 0, k, 0).str()).u8(k).u8(k + 1).u8(k + 2);
  file.record(7, 3, 2640, channels);
  file.lines({{runWords(false, 8, {{1, 4}})}});
  RasterFile handle = OpenRasterFile(write("odd.tr", file.build()), "r");
  ASSERT_TRUE(handle);
  // The reader must take this odd start as the sign of unpadded maps. Otherwise channel 2 and the
  // line data would be read one byte off.
  ASSERT_EQ(handle->firstLineOffset % 2, 1u);
  const auto read = std::get<std::vector<RasterChannel>>(recordOf(*handle, kChannelsTag));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[2].name(), "k2");
  EXPECT_EQ(read[2].levelMap, (std::vector<std::uint8_t>{2, 3, 4}));
  EXPECT_EQ(lineOf(*handle, 0), (std::vector<std::int32_t>{1, 1, 1, 1}));
}

// ---------------------------------------------------------------------------------------
// Legacy files

TEST_F(RasterFileTest, LegacyHeadsGiveTheirSampleBits) {
  // The cases expect 8 bits for version 1, 9 for version 6 and 12 for version 7, while version 8
  // takes its bits from head byte 6.
  const struct {
    std::uint16_t version;
    std::uint8_t headByte6;
    int bits;
    bool bigEndian;
  } kCases[] = {{1, 0, 8, false}, {6, 0, 9, true}, {7, 0, 12, false}, {8, 10, 10, false}, {8, 14, 14, true}};
  // Each case overwrites legacy.tr in the same scratch folder.
  for (const auto& c : kCases) {
    LegacyFile legacy;
    legacy.version = c.version;
    legacy.headByte6 = c.headByte6;
    legacy.bigEndian = c.bigEndian;
    RasterFile file = OpenRasterFile(write("legacy.tr", legacy.build()), "r");
    ASSERT_TRUE(file) << "version " << c.version;
    EXPECT_EQ(std::get<RasterInfo>(recordOf(*file, kInfoTag)).sampleBits, c.bits) << "version " << c.version;
  }
}

TEST_F(RasterFileTest, AVersion1HeaderGivesTheDesignsValues) {
  for (bool bigEndian : {false, true}) {
    LegacyFile legacy;
    legacy.version = 1;
    legacy.bigEndian = bigEndian;
    legacy.width = 1030;
    legacy.height = 2;
    legacy.colours = 2;
    legacy.resolution = 254.5;
    legacy.c = 1;
    legacy.d = 3;  // above the height: C and D become 0
    legacy.e = 5;
    legacy.f = 6;
    legacy.g = 7;
    legacy.h = 8;
    legacy.i = 9;
    StoredBytes palette(bigEndian);
    // The colours are read back with a leading 0 byte, as palette entries {0, r, g, b}.
    legacyColour(palette, {10, 20, 30}, "first", 1u << 25);
    legacyColour(palette, {40, 50, 60}, "second", 0);
    legacy.palette = palette.str();
    // An 8-bit run field holds runs of up to 255 samples.
    const std::string block0 = runWords(bigEndian, 8, {{1, 255}, {1, 255}, {1, 255}, {1, 255}, {1, 4}}, true);
    const std::string block1 = runWords(bigEndian, 8, {{0, 6}}, true);
    // Each line has a 1024-sample block of ones (4 × 255 + 4) and a 6-sample block of zeros.
    legacy.lines = {{block0, block1}, {block0, block1}};
    RasterFile file = OpenRasterFile(write("v1.tr", legacy.build()), "r");
    ASSERT_TRUE(file);
    const auto info = std::get<RasterInfo>(recordOf(*file, kInfoTag));
    EXPECT_EQ(info.width, 1030);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.colours, 2);
    EXPECT_EQ(info.resolution, bigEndian ? 10.0 : 254.5) << "a big-endian resolution reads as 10";
    EXPECT_EQ(info.c, 0);
    EXPECT_EQ(info.d, 0);
    EXPECT_EQ((std::array<int, 5>{info.e, info.f, info.g, info.h, info.i}), (std::array<int, 5>{5, 6, 7, 8, 9}));
    EXPECT_EQ(std::get<std::vector<PaletteEntry>>(recordOf(*file, kPaletteTag)),
              (std::vector<PaletteEntry>{{0, 10, 20, 30}, {0, 40, 50, 60}}));
    std::vector<std::int32_t> expected(1030, 1);
    std::fill(expected.begin() + 1024, expected.end(), 0);
    EXPECT_EQ(lineOf(*file, 1), expected);
  }
}

// Two 8242-byte channel records over a palette of three colours.
std::string firstFormChannels(bool bigEndian, unsigned firstCount, unsigned secondCount) {
  // Each record is 8242 bytes: bytes 0 and 1, a 16-bit colour count, a 16-bit zero, the colour
  // numbers, and at 8198 the palette index. The first record covers colours 2 and 0 with palette
  // colour 1, and the second covers colour 1 with palette colour 2.
  StoredBytes records(bigEndian);
  const struct {
    unsigned count;
    std::vector<unsigned> colours;
    unsigned index;
  } kRecords[] = {{firstCount, {2, 0}, 1}, {secondCount, {1}, 2}};
  for (const auto& record : kRecords) {
    const std::size_t start = records.size();
    records.u8(0).u8(1).u16(record.count).u16(0);
    for (unsigned colour : record.colours) records.u16(colour);
    records.padTo(start + 8198).u16(record.index).padTo(start + 8242);
  }
  return records.str();
}

TEST_F(RasterFileTest, LegacyChannelRecordsBecomeChannelsWithLevelMaps) {
  for (bool bigEndian : {false, true}) {
    LegacyFile legacy;
    legacy.bigEndian = bigEndian;
    legacy.colours = 3;
    StoredBytes palette(bigEndian);
    legacyColour(palette, {1, 1, 1}, "", 0);
    legacyColour(palette, {0, 255, 255}, "cyan", 0);
    legacyColour(palette, {255, 0, 255}, "magenta", 0);
    legacy.palette = palette.str();
    legacy.firstChannels = firstFormChannels(bigEndian, 2, 1);
    legacy.lines = {{runWords(bigEndian, 9, {{1, 8}}, true)}};
    RasterFile file = OpenRasterFile(write("channels.tr", legacy.build()), "r");
    ASSERT_TRUE(file);
    const auto channels = std::get<std::vector<RasterChannel>>(recordOf(*file, kChannelsTag));
    // Two records become three channels, because a white channel is placed ahead of them.
    ASSERT_EQ(channels.size(), 3u) << "a white channel comes first";
    EXPECT_EQ(channels[0].displayColour(), (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(channels[0].levels(), 16);
    EXPECT_EQ(channels[1].displayColour(), (std::array<std::uint8_t, 3>{0, 255, 255}));
    // A record counting two colours gives three levels, one more than its count.
    EXPECT_EQ(channels[1].levels(), 3);
    // n = 3: colour 2 gets level (3 - 0 - 1) x 2 / 3 = 1, colour 0 gets 1 x 2 / 3 = 0.
    EXPECT_EQ(channels[1].levelMap, (std::vector<std::uint8_t>{0, 0, 1}));
    EXPECT_EQ(channels[2].levels(), 2);
    // By the same rule with n = 2, colour 1 gets (2 − 0 − 1) × 1 / 2 = 0, so every entry stays 0.
    EXPECT_EQ(channels[2].levelMap, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(channels[1].level(2), 255);
    EXPECT_EQ(channels[1].nearestLevelIndex(200), 2);
    // The unnamed second record is named after its two levels.
    EXPECT_EQ(channels[2].name(), "#02");
  }
}

TEST_F(RasterFileTest, LegacyChannelCountsThatDoNotAddUpLeaveNoChannels) {
  LegacyFile legacy;
  legacy.colours = 3;
  StoredBytes palette;
  for (int c = 0; c < 3; ++c) legacyColour(palette, {0, 0, 0}, "", 0);
  legacy.palette = palette.str();
  // The count fields total 2 while the palette has 3 colours, so the records cannot cover it.
  legacy.firstChannels = firstFormChannels(false, 1, 1);  // 2 colours of 3
  legacy.lines = {{runWords(false, 9, {{1, 8}}, true)}};
  RasterFile file = OpenRasterFile(write("uneven.tr", legacy.build()), "r");
  ASSERT_TRUE(file);
  int count = -1;
  recordOf(*file, kChannelsTag, &count);
  // The mismatch gives zero channels rather than the −1 of a damaged record.
  EXPECT_EQ(count, 0);
}

TEST_F(RasterFileTest, SecondFormChannelsTakeTheirLevelsFromTheColourRows) {
  // The check runs with a 1792-byte record form and a 2420-byte one. Only the longer one is long
  // enough for the 16-bit value at 2164.
  for (std::size_t recordLength : {1792u, 2420u}) {
    LegacyFile legacy;
    legacy.colours = 2;
    legacy.palette = std::string(2 * 48, '\0');
    StoredBytes records;
    for (int k = 0; k < 3; ++k) {
      const std::size_t start = records.size();
      records.text("channel " + std::to_string(k), 40).i32(k + 2).i32(0);
      for (int v = 0; v < 32; ++v) records.u16(static_cast<unsigned>(k * 100 + v));
      // Each record holds a 40-byte description and the 32-bit value k + 2, which reads back as
      // the level count. It also holds 32 16-bit values, k × 100 + v, and at 112 the bytes k, 2,
      // 3.
      records.padTo(start + 112).u8(static_cast<unsigned>(k)).u8(2).u8(3).padTo(start + recordLength);
      if (recordLength > 2164) records.put16(start + 2164, static_cast<unsigned>(k + 7));
    }
    legacy.secondChannels = records.str();
    StoredBytes rows;
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < 32; ++k) rows.u8(static_cast<unsigned>(c * 10 + k));
    legacy.secondChannelRows = rows.str();
    legacy.lines = {{runWords(false, 9, {{1, 8}}, true)}};
    RasterFile file = OpenRasterFile(write("second.tr", legacy.build()), "r");
    ASSERT_TRUE(file);
    const auto channels = std::get<std::vector<RasterChannel>>(recordOf(*file, kChannelsTag));
    // Three records over two colours give two channels. Record 2's data ends up first and record
    // 1's second.
    ASSERT_EQ(channels.size(), 2u) << "the last record takes the place of the first";
    EXPECT_EQ(channels[0].description(), "channel 2");
    EXPECT_EQ(channels[0].levels(), 4);
    EXPECT_EQ(channels[0].levelMap, (std::vector<std::uint8_t>{2, 12}));
    EXPECT_EQ(channels[1].description(), "channel 1");
    EXPECT_EQ(channels[1].levelMap, (std::vector<std::uint8_t>{1, 11}));
    // The 16-bit values are kept in the channel bytes from 2434. Record 1's first is 100.
    EXPECT_EQ(channels[1].bytes[2434], 100) << "the legacy values are kept";
    // The palette index is k + 7 = 8 from offset 2164 when the record is long enough, and 0
    // otherwise.
    EXPECT_EQ(channels[1].paletteIndex(), recordLength > 2164 ? 8 : 0);
    EXPECT_EQ(channels[1].name(), "#03");
  }
}

TEST_F(RasterFileTest, LegacyPatchSetsFollowThePalette) {
  LegacyFile legacy;
  legacy.colours = 2;
  StoredBytes palette;
  legacyColour(palette, {0, 0, 0}, "", 0);
  legacyColour(palette, {0, 0, 0}, "", 0);
  legacy.palette = palette.str();
  StoredBytes sets;
  // The legacy sets start with a 32-byte head, followed by the patches in the legacy colour
  // layout.
  sets.text("set head", 32);
  const float lab[3] = {60.25f, 10.5f, -3.0f};
  legacyColour(sets, {9, 8, 7}, "lab colour", 1u << 27, lab);
  // The two flag values here pick the Lab and RGB kinds checked below. The trailing 32 zeros
  // lengthen the second entry to the 80-byte form.
  legacyColour(sets, {1, 2, 3}, "rgb colour", 1u << 25).zeros(32);  // the 80-byte form
  legacy.patchSets = sets.str();
  legacy.lines = {{runWords(false, 9, {{1, 8}}, true)}};
  RasterFile file = OpenRasterFile(write("sets.tr", legacy.build()), "r");
  ASSERT_TRUE(file);
  int count = 0;
  const auto read = std::get<std::vector<PatchSet>>(recordOf(*file, kPatchSetsTag, &count));
  // The legacy patch data is reached through the same tag 23 as in directory files.
  ASSERT_EQ(count, 1) << "tag 23 reads as the legacy sets";
  ASSERT_EQ(read[0].patches.size(), 2u);
  // The converted head stores the patch count at 250, the same place as in designFile's set head.
  EXPECT_EQ(read[0].head[250], 2);
  const ColorPatchRecord& labPatch = read[0].patches[0];
  EXPECT_EQ(labPatch.kind(), colour_chart::kLabValues);
  EXPECT_EQ(labPatch.name(), "lab colour");
  EXPECT_FLOAT_EQ(labPatch.floatValue(0), 60.25f);
  const ColorPatchRecord& rgbPatch = read[0].patches[1];
  EXPECT_EQ(rgbPatch.kind(), colour_chart::kRgbValues);
  EXPECT_EQ((std::array{rgbPatch.intValue(0), rgbPatch.intValue(1), rgbPatch.intValue(2)}), (std::array{1, 2, 3}));
}

// ---------------------------------------------------------------------------------------
// Writing

// The design written through the writer: every record kind and its lines.
struct WrittenDesign {
  // Holds one value of every record kind that WriteRasterRecord takes. The constructor fills them
  // so each field differs from its default.
  RasterInfo info;
  std::vector<PaletteEntry> palette;
  std::vector<TextRecord> texts;
  std::vector<IntPair> pairs;
  std::vector<RasterChannel> channels;
  std::vector<std::uint8_t> bytes;
  std::vector<ChannelRecord> channelRecords;
  std::vector<PatchSet> sets;
  std::vector<std::uint8_t> matrix;
  ColourBlock block;
  // Value-initialised, so only byte 6927 differs from zero.
  CarriedBlock carried{};
  std::vector<IntArrayRecord> arrays;

  WrittenDesign() {
    info.width = kWidth;
    info.height = kHeight;
    info.f = 1;
    info.g = 2;
    info.h = -3;
    info.i = 4;
    info.c = 5;
    info.d = 2;
    info.colours = kColours;
    info.resolution = 360.5;
    info.j = 1.0;
    info.sampleBits = kBits;
    info.formFlags = 0;
    info.e = 6;
    info.k = 7;
    info.l = 8;
    for (unsigned c = 0; c < kColours; ++c) palette.push_back({0, static_cast<std::uint8_t>(c), 2, 3});
    texts.resize(2);
    // Only the second text is non-empty, so a writer that swapped or dropped texts would not
    // compare equal.
    texts[1][0] = 'x';
    pairs = {{-7, 8}};
    for (int k = 0; k < 3; ++k) {
      RasterChannel channel;
      // Levels k + 2 give channels with 2, 3 and 4 levels. BuildLevelTables then fills the level
      // tables for that count.
      channel.setLevels(k + 2);
      BuildLevelTables(channel);
      channel.setName("channel " + std::to_string(k));
      channel.setDescription("description");
      channel.setDisplayColour(1, 2, static_cast<std::uint8_t>(k));
      channel.setPaletteIndex(static_cast<std::int16_t>(k));
      channel.setAdjustment(-k);
      // Taking the remainder by k + 2 keeps every map entry below the channel's level count.
      for (unsigned c = 0; c < kColours; ++c) channel.levelMap.push_back(static_cast<std::uint8_t>((c + static_cast<unsigned>(k)) % static_cast<unsigned>(k + 2)));
      channels.push_back(channel);
      ChannelRecord record;
      record.bytes[0] = static_cast<std::uint8_t>(k);
      record.bytes[900] = 9;
      channelRecords.push_back(record);
    }
    bytes = {1, 2, 3};
    PatchSet set;
    set.head[0] = 42;
    for (int p = 0; p < 3; ++p) {
      ColorPatchRecord patch;
      patch.setPresent(true);
      patch.setKind(colour_chart::kLabValues);
      patch.setName("patch " + std::to_string(p));
      patch.setFloatValue(0, 50.5f + static_cast<float>(p));
      patch.setFloatValue(1, -0.0001f);
      set.patches.push_back(patch);
    }
    // The head's word at 250 carries the patch count, matching the three patches.
    set.head[250] = 3;
    // The second set is empty, which checks that a set without patches survives a round trip.
    sets = {set, PatchSet{}};
    // Built in the same colour-by-channel order as the level-matrix record.
    for (unsigned c = 0; c < kColours; ++c)
      for (const RasterChannel& channel : channels) matrix.push_back(channel.levelMap[c]);
    block.block[0] = 1;
    block.block[16547] = 2;
    block.perColour = {5, 4, 3, 2, 1};
    carried[6927] = 77;
    IntArrayRecord array;
    array.head[0] = 3;
    // Writes the array's count, 2, low byte first at offset 4 of the head, matching the two
    // values.
    platform::storeLE(std::span(array.head), 4, std::int32_t{2});
    array.values = {-1, 1};
    arrays = {array};
  }

  // Writes the RasterInfo first, because records before it are refused. The lines go last, one
  // call per line in order.
  void write(RasterFileHandle& file) const {
    ASSERT_EQ(WriteRasterRecord(file, kInfoTag, info), 0);
    ASSERT_EQ(WriteRasterRecord(file, kPaletteTag, palette), 0);
    ASSERT_EQ(WriteRasterRecord(file, kTextTag, texts), 0);
    ASSERT_EQ(WriteRasterRecord(file, kPairsTag, pairs), 0);
    ASSERT_EQ(WriteRasterRecord(file, kChannelsTag, channels), 0);
    ASSERT_EQ(WriteRasterRecord(file, kBytesTag, bytes), 0);
    ASSERT_EQ(WriteRasterRecord(file, kChannelRecordsTag, channelRecords), 0);
    ASSERT_EQ(WriteRasterRecord(file, kPatchSetsTag, sets), 0);
    ASSERT_EQ(WriteRasterRecord(file, kSecondPatchSetsTag, sets), 0);
    ASSERT_EQ(WriteRasterRecord(file, kLevelMatrixTag, matrix), 0);
    ASSERT_EQ(WriteRasterRecord(file, kColourBlockTag, block), 0);
    ASSERT_EQ(WriteRasterRecord(file, kCarriedBlockTag, carried), 0);
    ASSERT_EQ(WriteRasterRecord(file, kIntArraysTag, arrays), 0);
    for (int line = 0; line < kHeight; ++line) ASSERT_EQ(WriteRasterLine(file, expectedLine(line)), 0);
  }
};

TEST_F(RasterFileTest, AWrittenFileReadsBackWithEveryRecord) {
  const WrittenDesign design;
  RasterFile out = OpenRasterFile(path("written.tr"), "w");
  ASSERT_TRUE(out);
  design.write(*out);
  ASSERT_EQ(CloseRasterFile(std::move(out)), 0);

  RasterFile in = OpenRasterFile(path("written.tr"), "r");
  ASSERT_TRUE(in);
  // The writer produces version 14, while designFile defaults to 12.
  EXPECT_EQ(RasterFileVersion(*in), 14);
  RasterInfo info = design.info;
  // 360.5 survives the round trip because it is stored as 360500000 millionths.
  info.resolution = 360.5;
  EXPECT_EQ(std::get<RasterInfo>(recordOf(*in, kInfoTag)), info);
  EXPECT_EQ(std::get<std::vector<PaletteEntry>>(recordOf(*in, kPaletteTag)), design.palette);
  EXPECT_EQ(std::get<std::vector<TextRecord>>(recordOf(*in, kTextTag)), design.texts);
  EXPECT_EQ(std::get<std::vector<IntPair>>(recordOf(*in, kPairsTag)), design.pairs);
  EXPECT_EQ(std::get<std::vector<RasterChannel>>(recordOf(*in, kChannelsTag)), design.channels);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(recordOf(*in, kBytesTag)), design.bytes);
  EXPECT_EQ(std::get<std::vector<ChannelRecord>>(recordOf(*in, kChannelRecordsTag)), design.channelRecords);
  EXPECT_EQ(std::get<std::vector<PatchSet>>(recordOf(*in, kPatchSetsTag)), design.sets);
  EXPECT_EQ(std::get<std::vector<PatchSet>>(recordOf(*in, kSecondPatchSetsTag)), design.sets);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(recordOf(*in, kLevelMatrixTag)), design.matrix);
  EXPECT_EQ(std::get<ColourBlock>(recordOf(*in, kColourBlockTag)), design.block);
  EXPECT_EQ(std::get<CarriedBlock>(recordOf(*in, kCarriedBlockTag)), design.carried);
  EXPECT_EQ(std::get<std::vector<IntArrayRecord>>(recordOf(*in, kIntArraysTag)), design.arrays);
  // Writing the level matrix does not add a second channels entry to the directory.
  EXPECT_EQ(GetRasterRecordCount(*in, kChannelsTag), 3) << "the level matrix adds no second channel entry";
  for (int line = 0; line < kHeight; ++line) EXPECT_EQ(lineOf(*in, line), expectedLine(line));
}

TEST_F(RasterFileTest, AWrittenFileHidesItsDirectoryAndFixedRecords) {
  const WrittenDesign design;
  RasterFile out = OpenRasterFile(path("masked.tr"), "w");
  ASSERT_TRUE(out);
  design.write(*out);
  ASSERT_EQ(CloseRasterFile(std::move(out)), 0);
  RasterFile in = OpenRasterFile(path("masked.tr"), "r");
  ASSERT_TRUE(in);
  const std::string bytes = test_support::FileContents(path("masked.tr"));
  // The first eight bytes are the signature and version 14, stored readable.
  EXPECT_EQ(bytes.substr(0, 8), std::string("WMXF\x0e\0\0\0", 8));

  // The plain forms of what must not be readable without the mask.
  const RasterHeader& header = in->header;
  // The header as it would look unmasked, built from the values the reader decoded.
  StoredBytes plainHeader = headerRecord(false, header.width, header.height, header.colours, header.sampleBits, 0,
                                         header.c, header.d, header.resolution100);
  StoredBytes plainRecord1;
  plainRecord1.u8(6).u8(0).u16(0).i32(1).i32(2).i32(-3).i32(4);
  StoredBytes plainRecord20;
  // Record 20's plain form: 360.5 in millionths, j = 1.0 as 1000000, k = 7 and the colour count.
  plainRecord20.i32(360500000).i32(1000000).u8(0).u8(7).u16(0).i32(kColours);
  StoredBytes plainRecord30;
  plainRecord30.u8(8).zeros(63);
  StoredBytes plainLocator;
  // The locator at offset 8 would hold the directory entry count and a zero word.
  plainLocator.u16(static_cast<unsigned>(in->directory.size())).u16(0);
  const RasterDirectoryEntry palette = *FindRasterEntry(*in, kPaletteTag);
  StoredBytes plainEntry;
  // A directory entry is a tag byte, a 24-bit count, a 32-bit offset and a 16-bit element size.
  plainEntry.u8(kPaletteTag).u24(palette.count).u32(palette.offset).u16(palette.elementSize);
  for (const auto& [what, plain] : {std::pair{"header", plainHeader}, {"record 1", plainRecord1},
                                    {"record 20", plainRecord20}, {"record 30", plainRecord30},
                                    {"directory entry", plainEntry}}) {
    // The file must contain none of these plain byte strings.
    EXPECT_EQ(bytes.find(plain.str()), std::string::npos) << "the " << what << " is stored plain";
  }
  EXPECT_NE(bytes.substr(8, 4), plainLocator.str()) << "the locator is stored plain";
  // Records other than the fixed ones are plain.
  EXPECT_EQ(bytes.substr(palette.offset, 4), std::string("\0\0\2\3", 4));
}

TEST_F(RasterFileTest, TheWriterChoosesSampleBitsForThePalette) {
  const struct {
    std::int32_t colours;
    int bits;
  } kCases[] = {{0, 6}, {20, 6}, {32, 6}, {33, 7}, {300, 10}, {65536, 17}};
  for (const auto& c : kCases) {
    // Each case rewrites bits.tr with a four-sample line and no explicit sample bits.
    RasterFile out = OpenRasterFile(path("bits.tr"), "w");
    ASSERT_TRUE(out);
    RasterInfo info;
    info.width = 4;
    info.height = 1;
    info.colours = c.colours;
    ASSERT_EQ(WriteRasterRecord(*out, kInfoTag, info), 0);
    ASSERT_EQ(WriteRasterLine(*out, std::vector<std::int32_t>{0, 1, 1, 0}), 0);
    ASSERT_EQ(CloseRasterFile(std::move(out)), 0);
    RasterFile in = OpenRasterFile(path("bits.tr"), "r");
    ASSERT_TRUE(in);
    EXPECT_EQ(std::get<RasterInfo>(recordOf(*in, kInfoTag)).sampleBits, c.bits) << c.colours << " colours";
  }
}

TEST_F(RasterFileTest, ValueJIsKeptAsAFlag) {
  const struct {
    double written, read;
  } kCases[] = {{0.0, 0.0}, {0.7, 0.0}, {1.0, 1.0}, {2.9, 1.0}, {-3.5, 1.0}, {1e300, 1.0}};
  for (const auto& c : kCases) {
    RasterFile out = OpenRasterFile(path("j.tr"), "w");
    ASSERT_TRUE(out);
    RasterInfo info;
    info.width = 1;
    info.height = 1;
    info.j = c.written;
    ASSERT_EQ(WriteRasterRecord(*out, kInfoTag, info), 0);
    ASSERT_EQ(WriteRasterLine(*out, std::vector<std::int32_t>{0}), 0);
    ASSERT_EQ(CloseRasterFile(std::move(out)), 0);
    RasterFile in = OpenRasterFile(path("j.tr"), "r");
    ASSERT_TRUE(in);
    EXPECT_EQ(std::get<RasterInfo>(recordOf(*in, kInfoTag)).j, c.read) << c.written;
  }
}

TEST_F(RasterFileTest, AFileClosedBeforeItsLastLineStaysUnfinished) {
  RasterFile out = OpenRasterFile(path("short.tr"), "w");
  ASSERT_TRUE(out);
  WrittenDesign design;
  ASSERT_EQ(WriteRasterRecord(*out, kInfoTag, design.info), 0);
  ASSERT_EQ(WriteRasterLine(*out, expectedLine(0)), 0);
  // Closing early still reports success. The file is left with its first eight bytes zero.
  EXPECT_EQ(CloseRasterFile(std::move(out)), 0);
  EXPECT_EQ(test_support::FileContents(path("short.tr")).substr(0, 8), std::string(8, '\0'));
  errno = 0;
  // The zeroed signature makes the short file unreadable, like any foreign file.
  EXPECT_FALSE(OpenRasterFile(path("short.tr"), "r"));
  EXPECT_EQ(errno, kRasterFileUnreadable);
}

TEST_F(RasterFileTest, RecordsTheWriterCannotTakeAreRefused) {
  RasterFile out = OpenRasterFile(path("refused.tr"), "w");
  ASSERT_TRUE(out);
  EXPECT_EQ(WriteRasterRecord(*out, kPaletteTag, std::vector<PaletteEntry>{{0, 1, 2, 3}}), -1)
      << "records before the RasterInfo have no palette to follow";
  RasterInfo info;
  info.width = 0;
  info.height = 1;
  // A zero width is refused, and the RasterInfo slot stays open for the next attempt.
  EXPECT_EQ(WriteRasterRecord(*out, kInfoTag, info), -1);
  info.width = 8;
  ASSERT_EQ(WriteRasterRecord(*out, kInfoTag, info), 0);
  EXPECT_EQ(WriteRasterRecord(*out, kInfoTag, info), -1) << "a second RasterInfo";
  // The record kind must match the tag, so a palette under the text tag is refused.
  EXPECT_EQ(WriteRasterRecord(*out, kTextTag, std::vector<PaletteEntry>{{0, 1, 2, 3}}), -1) << "wrong kind";
  // The header is made by the writer from the RasterInfo and cannot be written directly.
  EXPECT_EQ(WriteRasterRecord(*out, kHeaderTag, RasterHeader{}), -1);
  EXPECT_EQ(WriteRasterRecord(*out, kPaletteTag, std::vector<PaletteEntry>{}), 0) << "nothing to write";
  // Twenty-six more byte records fit after the records already written. The next one finds the
  // directory full.
  for (int i = 0; i < 26; ++i) ASSERT_EQ(WriteRasterRecord(*out, kBytesTag, std::vector<std::uint8_t>{1}), 0);
  EXPECT_EQ(WriteRasterRecord(*out, kBytesTag, std::vector<std::uint8_t>{1}), -1) << "the directory holds 30 entries";
}

// ---------------------------------------------------------------------------------------
// Copying

TEST_F(RasterFileTest, ACopyIsAVersion14FileWithTheSameDesign) {
  // The source is big-endian, so the copy must also convert every record to the writer's order.
  const std::string source = write("source.tr", designFile(true).build());
  std::vector<int> progress;
  // The callback gets the line just copied and the height, and returning true lets the copy go on.
  ASSERT_EQ(CopyRasterFile(source, path("copy.tr"), [&](int line, int height) {
              EXPECT_EQ(height, kHeight);
              progress.push_back(line);
              return true;
            }),
            0);
  EXPECT_EQ(progress, (std::vector<int>{0, 1, 2}));
  RasterFile from = OpenRasterFile(source, "r");
  RasterFile copy = OpenRasterFile(path("copy.tr"), "r");
  ASSERT_TRUE(from && copy);
  EXPECT_EQ(RasterFileVersion(*copy), 14);
  // Every record kind and the channels must match. The channels are checked after the records made
  // from them.
  for (int tag : {kInfoTag, kPaletteTag, kTextTag, kPairsTag, kBytesTag, kChannelRecordsTag, kPatchSetsTag,
                  kLevelMatrixTag, kColourBlockTag, kCarriedBlockTag, kIntArraysTag, kChannelsTag})
    EXPECT_EQ(recordOf(*copy, tag), recordOf(*from, tag)) << "tag " << tag;
  for (int line = 0; line < kHeight; ++line) EXPECT_EQ(lineOf(*copy, line), expectedLine(line));
}

TEST_F(RasterFileTest, ACopyStoppedByItsCallbackLeavesTheTargetUnfinished) {
  const std::string source = write("source.tr", designFile(false).build());
  int calls = 0;
  // The first call gives 1 < 2, which continues, and the second gives 2 < 2, which stops the copy
  // and returns ECANCELED.
  EXPECT_EQ(CopyRasterFile(source, path("stopped.tr"), [&](int, int) { return ++calls < 2; }), ECANCELED);
  EXPECT_EQ(calls, 2);
  // The stopped target keeps a zeroed signature, so it cannot be opened as a finished file.
  EXPECT_EQ(test_support::FileContents(path("stopped.tr")).substr(0, 8), std::string(8, '\0'));
}

TEST_F(RasterFileTest, ACopyReportsTheFirstFailure) {
  // A missing source gives ENOENT before any target is made.
  EXPECT_EQ(CopyRasterFile(path("missing.tr"), path("target.tr")), ENOENT);
  EXPECT_EQ(CopyRasterFile(write("junk.tr", "not a raster file"), path("target.tr")), kRasterFileUnreadable);
  // A good source with an unreachable target reports the system's ENOENT from creating the target.
  EXPECT_EQ(CopyRasterFile(write("good.tr", designFile(false).build()), path("no/such/folder/target.tr")), ENOENT);
}

// ---------------------------------------------------------------------------------------
// Damaged files

TEST_F(RasterFileTest, DamagedFilesGiveTheirErrorAndNeverACrash) {
  enum Stage { kOpen, kRecord, kLine };
  const struct {
    const char* what;
    Stage stage;
    int tag;
    std::function<void(DirectoryFile&)> damage;
  } kCases[] = {
      {"31 directory entries", kOpen, 0, [](DirectoryFile& file) { file.claimEntries(31); }},
      {"no header", kOpen, 0, [](DirectoryFile& file) { file.records().erase(file.records().begin()); }},
      {"a directory past the end", kOpen, 0, [](DirectoryFile& file) { file.claimEntries(29); }},
      {"a zero width", kOpen, 0,
       [](DirectoryFile& file) { file.records()[0].bytes = headerRecord(false, 0, kHeight, kColours, kBits).str(); }},
      {"a huge width", kOpen, 0,
       [](DirectoryFile& file) { file.records()[0].bytes = headerRecord(false, 0x7FFFFFFF, kHeight, kColours, kBits).str(); }},
      {"a negative height", kOpen, 0,
       [](DirectoryFile& file) { file.records()[0].bytes = headerRecord(false, kWidth, -1, kColours, kBits).str(); }},
      {"25 sample bits", kOpen, 0,
       [](DirectoryFile& file) { file.records()[0].bytes = headerRecord(false, kWidth, kHeight, kColours, 25).str(); }},
      {"a huge colour count", kOpen, 0,
       [](DirectoryFile& file) {
         // records()[2] is record 20, the third that designFile adds. Its colour count becomes
         // 0x7FFFFFFF.
         file.records()[2].bytes = file.bytes().i32(0).i32(0).u8(0).u8(0).u16(0).i32(0x7FFFFFFF).str();
       }},
      {"a palette past the end", kRecord, kPaletteTag,
       [](DirectoryFile& file) { file.records()[4].offset = 0x7FFFFFF0; }},
      {"count x size beyond 32 bits", kRecord, kPaletteTag,
       [](DirectoryFile& file) {
         // 0xFFFFFF elements of 0xFFFF bytes each is a size beyond 32 bits.
         file.records()[4].count = 0xFFFFFF;
         file.records()[4].elementSize = 0xFFFF;
       }},
      {"patch counts beyond the file", kRecord, kPatchSetsTag,
       [](DirectoryFile& file) {
         // Bytes 250 and 251 are the set head's patch count, here 0xFFFF patches.
         for (auto& record : file.records())
           if (record.tag == 23) record.bytes[250] = record.bytes[251] = '\xFF';
       }},
      {"an int array beyond the file", kRecord, kIntArraysTag,
       [](DirectoryFile& file) {
         // Byte 7 is the top byte of the first array's little-endian count at 4, which makes the
         // count huge.
         for (auto& record : file.records())
           if (record.tag == 27) record.bytes[7] = '\x7F';
       }},
      {"a short pair", kRecord, kPairsTag,
       [](DirectoryFile& file) {
         // Four bytes is shorter than the two 32-bit values a pair holds.
         for (auto& record : file.records())
           if (record.tag == 6) record.elementSize = 4;
       }},
      {"a short line table", kLine, 0, [](DirectoryFile& file) { file.claimLineOffsets(2); }},
      {"a run past the width", kLine, 0,
       [](DirectoryFile& file) {
         const std::string full = runWords(false, kBits, {{1, 256}, {1, 256}, {1, 256}, {1, 256}});
         file.lines({{full, runWords(false, kBits, {{1, 77}})},
                     {full, runWords(false, kBits, {{1, 76}})},
                     {full, runWords(false, kBits, {{1, 76}})}});
       }},
      {"a line longer than the line buffer", kLine, 0,
       [](DirectoryFile& file) {
         // 2200 one-sample runs in the first block, twice the width.
         const std::vector<SampleRun> single(kWidth * 2, SampleRun{1, 1});
         const std::string full = runWords(false, kBits, {{1, 256}, {1, 256}, {1, 256}, {1, 256}});
         const std::string last = runWords(false, kBits, {{1, 76}});
         file.lines({{runWords(false, kBits, single), last}, {full, last}, {full, last}});
       }},
  };
  // Sets the first channel's level count to 0, 1 and 65. Each of these is refused, while 2 through
  // 64 are used above.
  for (const char levels : {'\0', '\1', '\x41'}) {
    RasterFile file;
    DirectoryFile damaged = designFile(false);
    for (auto& record : damaged.records())
      if (record.tag == 7) record.bytes[2628] = levels;
    file = OpenRasterFile(write("levels.tr", damaged.build()), "r");
    ASSERT_TRUE(file);
    int count = 0;
    recordOf(*file, kChannelsTag, &count);
    EXPECT_EQ(count, -1) << "level count " << int(levels);
    recordOf(*file, kLevelMatrixTag, &count);
    // The level matrix comes from its own record, so damaged channels do not stop it from reading.
    EXPECT_GE(count, 0) << "the file's own matrix still reads";
  }
  for (const auto& c : kCases) {
    // Each case starts from a fresh little-endian design, so only its own damage is present.
    DirectoryFile damaged = designFile(false);
    c.damage(damaged);
    errno = 0;
    RasterFile file = OpenRasterFile(write("damaged.tr", damaged.build()), "r");
    if (c.stage == kOpen) {
      EXPECT_FALSE(file) << c.what;
      EXPECT_EQ(errno, kRasterFileUnreadable) << c.what;
      continue;
    }
    ASSERT_TRUE(file) << c.what;
    if (c.stage == kRecord) {
      int count = 0;
      recordOf(*file, c.tag, &count);
      EXPECT_EQ(count, -1) << c.what;
    } else {
      std::vector<std::int32_t> samples(kWidth);
      EXPECT_EQ(ReadRasterLine(*file, 0, samples), -1) << c.what;
    }
  }
}

TEST_F(RasterFileTest, DamagedLegacyFilesGiveTheirError) {
  LegacyFile good;
  good.colours = 3;
  good.palette = std::string(3 * 48, '\0');
  good.lines = {{runWords(false, 9, {{1, 8}}, true)}};

  // The good file has three colours, a zeroed palette and a single one-block line.
  LegacyFile badIndex = good;
  badIndex.firstChannels = firstFormChannels(false, 2, 1);
  // Offset 8198 is the first record's low palette-index byte. Value 3 is one past the last colour.
  badIndex.firstChannels[8198] = 3;  // palette colour 3 of 3
  RasterFile file = OpenRasterFile(write("index.tr", badIndex.build()), "r");
  ASSERT_TRUE(file);
  int count = 0;
  recordOf(*file, kChannelsTag, &count);
  EXPECT_EQ(count, -1) << "a channel's palette colour outside the palette";

  LegacyFile negative = good;
  std::string bytes = negative.build();
  // Setting the top bit of the 32-bit field at offset 32 (low byte first) makes it negative.
  bytes[8 + 24 + 3] = '\x80';  // bytes to skip: negative
  errno = 0;
  EXPECT_FALSE(OpenRasterFile(write("negative.tr", bytes), "r"));
  EXPECT_EQ(errno, kRasterFileUnreadable);

  LegacyFile noLines = good;
  noLines.height = 3;  // the tables promise more than the file holds
  errno = 0;
  file = OpenRasterFile(write("nolines.tr", noLines.build()), "r");
  ASSERT_TRUE(file);
  std::vector<std::int32_t> samples(8);
  EXPECT_EQ(ReadRasterLine(*file, 2, samples), -1);
}

// The mask of version-14 files is fixed for good: a file written with other bytes could
// not be read again. The table follows its documented generator.
TEST(RasterMask, FollowsItsGenerator) {
  // Masking 300 zero bytes yields the mask bytes themselves.
  std::vector<std::uint8_t> bytes(300, 0);
  applyMask(bytes);
  std::uint32_t x = 0x574D5846;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The generator is reseeded every kMaskLength bytes, so the mask repeats with that period.
    if (i % kMaskLength == 0) x = 0x574D5846;
    // Each step multiplies and adds modulo 2^32, and the top byte of the state is the mask byte.
    x = x * 1664525u + 1013904223u;
    ASSERT_EQ(bytes[i], x >> 24) << "byte " << i;
  }
}

}  // namespace
