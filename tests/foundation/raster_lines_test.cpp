/*
 * Tests that raster lines written, encoded, copied and read through the raster library keep both
 * their samples and their block layout. Most tests write a file through the fixture's newFile,
 * close it with CloseRasterFile, and open it again with reopen. Others build legacy files byte by
 * byte with LegacyFile and runWords. Checks cover the block-length table, the run fields of coded
 * words and the decoded samples, each held to counts worked out by hand.
 */
#include "foundation/raster/raster_lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "foundation/raster/raster_file_handle.h"
#include "tests/foundation/raster_test_files.h"
#include "tests/support/scratch_folder.h"

using namespace raster;
using namespace raster_test;

namespace {

// Gives each test a scratch folder; every name passed to path or write lands inside it, so a loop
// can reuse one name such as forms.tr on each pass.
class RasterLinesTest : public testing::Test {
 protected:
  std::string path(std::string_view name) const { return (scratch_.path() / name).string(); }
  std::string write(std::string_view name, const std::string& bytes) { return scratch_.writeFile(name, bytes).string(); }

  // A new file with its RasterInfo written.
  RasterFile newFile(std::string_view name, int width, int height, int bits, int formFlags = 0, int colours = 2) {
    // Only the info record is written here and lines are left to the caller; a failed open or
    // record write is reported but not fatal, so the handle is still returned.
    RasterFile file = OpenRasterFile(path(name), "w");
    EXPECT_TRUE(file);
    RasterInfo info;
    info.width = width;
    info.height = height;
    info.colours = colours;
    info.sampleBits = static_cast<std::uint8_t>(bits);
    info.formFlags = static_cast<std::uint8_t>(formFlags);
    EXPECT_EQ(WriteRasterRecord(*file, kInfoTag, info), 0);
    return file;
  }

  RasterFile reopen(std::string_view name) {
    RasterFile file = OpenRasterFile(path(name), "r");
    EXPECT_TRUE(file);
    return file;
  }

  test_support::ScratchFolder scratch_;
};

// Expands runs into one sample per unit of length, in run order; a run of length zero adds
// nothing.
std::vector<std::int32_t> samplesOf(const std::vector<SampleRun>& runs) {
  std::vector<std::int32_t> samples;
  for (const SampleRun& run : runs) samples.insert(samples.end(), run.length, static_cast<std::int32_t>(run.value));
  return samples;
}

std::vector<std::int32_t> readLine(RasterFileHandle& file, int line) {
  // Sized to the header width, which is the count ReadRasterLine fills; a non-zero result fails
  // the test and names the line.
  std::vector<std::int32_t> samples(static_cast<std::size_t>(file.header.width));
  EXPECT_EQ(ReadRasterLine(file, line, samples), 0) << "line " << line;
  return samples;
}

std::vector<std::uint16_t> blockLengths(RasterFileHandle& file) {
  RasterRecord table;
  // A positive count means the table was found; std::get throws std::bad_variant_access if the
  // record holds another element type.
  EXPECT_GT(ReadRasterRecord(file, kBlockLengthsTag, table), 0);
  return std::get<std::vector<std::uint16_t>>(table);
}

// The run fields of coded words.
std::vector<unsigned> runFields(std::span<const std::uint8_t> coded, int bits) {
  std::vector<unsigned> runs;
  // Reads each byte pair as a little-endian word and keeps the bits above the sample bits; a
  // trailing odd byte is skipped.
  for (std::size_t i = 0; i + 1 < coded.size(); i += 2) runs.push_back((coded[i] | coded[i + 1] << 8) >> bits);
  return runs;
}

// 2500 sixteen-bit samples are stored as plain words: blocks of 1024, 1024 and 452 samples take
// 2048, 2048 and 904 bytes, listed for both lines in line order.
TEST_F(RasterLinesTest, AWideLineIsCutIntoBlocksOf1024Samples) {
  {
    RasterFile out = newFile("wide.tr", 2500, 2, 16);
    EXPECT_EQ(RasterSampleForm(*out), SampleForm::kWord);
    std::vector<std::int32_t> samples(2500);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int32_t>(i);
    ASSERT_EQ(WriteRasterLine(*out, samples), 0);
    ASSERT_EQ(WriteRasterLine(*out, samples), 0);
    EXPECT_EQ(WriteRasterLine(*out, samples), -1) << "a line past the height";
    ASSERT_EQ(CloseRasterFile(std::move(out)), 0);
  }
  RasterFile in = reopen("wide.tr");
  EXPECT_EQ(RasterBlocksPerLine(*in), 3u);
  EXPECT_EQ(blockLengths(*in), (std::vector<std::uint16_t>{2048, 2048, 904, 2048, 2048, 904}));
  EXPECT_EQ(readLine(*in, 1)[2499], 2499);
}

// Run fields hold length minus one, and a run is split where the field overflows: with 8 sample
// bits the 8-bit field allows 256 samples, so 600 = 256 + 256 + 88; with 6 bits the 10-bit field
// takes 599 in one word; with 12 bits the 4-bit field allows 16.
TEST_F(RasterLinesTest, LongRunsTakeAsManyWordsAsTheirRunFieldNeeds) {
  const struct {
    int bits;
    std::vector<unsigned> runFields;  // run length minus one, word by word
  } kCases[] = {
      {8, {255, 255, 87}},
      {6, {599}},
      {12, std::vector<unsigned>(37, 15)},
  };
  for (const auto& c : kCases) {
    RasterFile out = newFile("runs.tr", 1024, 1, c.bits);
    std::vector<std::uint8_t> coded(3 * 1024);
    const std::vector<std::int32_t> samples = samplesOf({{3, 600}});
    const int length = EncodeBlock(*out, coded, samples);
    std::vector<unsigned> expected = c.runFields;
    // 37 words of 16 samples cover 592, so the last word carries 8 samples, stored as 7.
    if (c.bits == 12) expected.push_back(7);
    ASSERT_GT(length, 0);
    EXPECT_EQ(runFields(std::span(coded).first(static_cast<std::size_t>(length)), c.bits), expected) << c.bits << " bits";
    // The low sample bits of the first word hold the run value 3.
    EXPECT_EQ(coded[0] & ((1 << c.bits) - 1), 3);
  }
}

TEST_F(RasterLinesTest, EveryFormRoundTripsWithAndWithoutTheSampleMask) {
  const struct {
    int bits;
    int formFlags;
    SampleForm form;
    std::int32_t topValue;  // uses the top value bit
  } kCases[] = {
      {9, 0, SampleForm::kRunLength, 300},
      {15, 0, SampleForm::kRunLength, 0x4001},
      {16, 0, SampleForm::kWord, 0x8001},
      {17, 0, SampleForm::kWord, 0xFFFF},
      {17, 1, SampleForm::kThreeBytes, 0x10001},
      {24, 0, SampleForm::kThreeBytes, 0x800001},
  };
  for (const auto& c : kCases) {
    // 2100 samples span three blocks, and runs of 150 top values alternate with random ones, so
    // both long runs and short varied runs are coded.
    const int width = 2100;
    std::mt19937 random(static_cast<unsigned>(c.bits));
    std::vector<std::vector<std::int32_t>> lines(3, std::vector<std::int32_t>(width));
    for (auto& line : lines)
      for (std::size_t i = 0; i < line.size(); ++i)
        line[i] = i % 300 < 150 ? c.topValue : static_cast<std::int32_t>(random() % 64);
    {
      RasterFile out = newFile("forms.tr", width, 3, c.bits, c.formFlags);
      EXPECT_EQ(RasterSampleForm(*out), c.form);
      for (const auto& line : lines) ASSERT_EQ(WriteRasterLine(*out, line), 0);
      ASSERT_EQ(CloseRasterFile(std::move(out)), 0);
    }
    RasterFile in = reopen("forms.tr");
    // The default read drops the top value bit: for 9 bits 300 becomes 44, for 24 bits 0x800001
    // becomes 1; the random values stay below 64, so the mask leaves them unchanged.
    const std::int32_t masked = c.topValue & ((1 << (c.bits - 1)) - 1);
    // Lines are read out of their stored order.
    for (int line : {2, 0, 1}) {
      std::vector<std::int32_t> expected = lines[static_cast<std::size_t>(line)];
      std::replace(expected.begin(), expected.end(), c.topValue, masked);
      EXPECT_EQ(readLine(*in, line), expected) << c.bits << " bits, masked, line " << line;
    }
    SetSampleMask(*in, false);
    EXPECT_EQ(readLine(*in, 1), lines[1]) << c.bits << " bits, unmasked";
    std::vector<std::uint16_t> words(width);
    // The 16-bit read succeeds only for the run-length form, and with the mask off sample 0, which
    // falls in a top-value run, keeps its top bit.
    EXPECT_EQ(ReadRasterLine16(*in, 0, words), c.form == SampleForm::kRunLength ? 0 : -1);
    if (c.form == SampleForm::kRunLength) {
      EXPECT_EQ(words[0], c.topValue);
    }
  }
}

TEST_F(RasterLinesTest, SixteenBitSamplesWriteAsRunLengthWords) {
  const std::vector<std::uint16_t> samples = {5, 5, 5, 6, 6, 300};
  {
    // Ten sample bits keep the run-length form, so the six samples code as three runs, 5 three
    // times, 6 twice and 300 once, in one block of 6 bytes.
    RasterFile out = newFile("words.tr", 6, 1, 10);
    ASSERT_EQ(WriteRasterLine16(*out, samples), 0);
    ASSERT_EQ(CloseRasterFile(std::move(out)), 0);
  }
  RasterFile in = reopen("words.tr");
  EXPECT_EQ(blockLengths(*in), (std::vector<std::uint16_t>{6}));
  std::vector<std::uint16_t> read(6);
  SetSampleMask(*in, false);
  ASSERT_EQ(ReadRasterLine16(*in, 0, read), 0);
  EXPECT_EQ(read, samples);
}

// A version-6 file (9 sample bits) of one line: 300 three times, then 7.
std::string nineBitFile(bool bigEndian) {
  // Legacy words store the run length itself, and the 9-bit value 300 uses the top value bit, so a
  // masked read gives 300 & 0xFF = 44.
  LegacyFile legacy;
  legacy.version = 6;
  legacy.bigEndian = bigEndian;
  legacy.width = 4;
  legacy.lines = {{runWords(bigEndian, 9, {{300, 3}, {7, 1}}, true)}};
  return legacy.build();
}

TEST_F(RasterLinesTest, TheSampleMaskDropsTheTopValueBit) {
  for (bool bigEndian : {false, true}) {
    RasterFile in = OpenRasterFile(write("nine.tr", nineBitFile(bigEndian)), "r");
    ASSERT_TRUE(in);
    EXPECT_EQ(readLine(*in, 0), (std::vector<std::int32_t>{44, 44, 44, 7}));
    SetSampleMask(*in, false);
    EXPECT_EQ(readLine(*in, 0), (std::vector<std::int32_t>{300, 300, 300, 7}));
  }
}

// Version 7 fields hold the length itself and a field of 0 reads as one sample; the copy rewrites
// them as length minus one, so 1, 0 and 3 become 0, 0 and 2 in three words of 6 bytes.
TEST_F(RasterLinesTest, OldRunFieldsHoldTheRunItself) {
  LegacyFile legacy;
  legacy.version = 7;
  legacy.width = 5;
  // SampleRun fields 1, 0 (read as one sample) and 3.
  legacy.lines = {{runWords(false, 12, {{9, 1}}, true) + runWords(false, 12, {{8, 0}}, true) +
                   runWords(false, 12, {{7, 3}}, true)}};
  const std::string source = write("v7.tr", legacy.build());
  RasterFile in = OpenRasterFile(source, "r");
  ASSERT_TRUE(in);
  EXPECT_EQ(readLine(*in, 0), (std::vector<std::int32_t>{9, 8, 7, 7, 7}));

  ASSERT_EQ(CopyRasterFile(source, path("copy.tr")), 0);
  RasterFile copy = reopen("copy.tr");
  // The buffer length comes from the library, sized for one whole coded line.
  std::vector<std::uint8_t> coded(RasterLineBufferLength(*copy));
  const int length = ReadRawLine(*copy, 0, coded);
  ASSERT_EQ(length, 6);
  EXPECT_EQ(runFields(std::span(coded).first(6), 12), (std::vector<unsigned>{0, 0, 2}));
  EXPECT_EQ(readLine(*copy, 0), (std::vector<std::int32_t>{9, 8, 7, 7, 7}));
}

// Encoded lines are cut again every 1024 samples. In the first case the run of 100 twos starts at
// sample 1000, so 24 end block one (five words, 10 bytes) and 76 open block two. In the last case
// the 2100 sixes split as 1014, 1024 and 62.
TEST_F(RasterLinesTest, EncodedLinesAreCutAgainAtBlockBoundaries) {
  const struct {
    const char* what;
    int bits;
    int width;
    std::vector<SampleRun> runs;                // one word each
    std::vector<std::uint16_t> lengths;  // per block
  } kCases[] = {
      {"a run across sample 1024", 8, 2048, {{1, 250}, {1, 250}, {1, 250}, {1, 250}, {2, 100}, {3, 255}, {3, 255}, {3, 255}, {3, 183}},
       {10, 10}},
      {"a run that ends on the boundary", 8, 1100, {{1, 256}, {1, 256}, {1, 256}, {1, 256}, {2, 76}}, {8, 2}},
      {"a run longer than a block", 4, 3000, {{5, 3000}}, {2, 2, 2}},
      {"a run through a whole block", 4, 2500, {{5, 10}, {6, 2100}, {7, 390}}, {4, 2, 4}},
  };
  for (const auto& c : kCases) {
    std::string name = std::string("encoded.tr");
    {
      RasterFile out = newFile(name, c.width, 1, c.bits);
      // Non-legacy words, so each run field is length minus one.
      const std::string coded = runWords(false, static_cast<unsigned>(c.bits), c.runs);
      ASSERT_EQ(WriteEncodedLine(*out, std::span(reinterpret_cast<const std::uint8_t*>(coded.data()), coded.size())), 0)
          << c.what;
      ASSERT_EQ(CloseRasterFile(std::move(out)), 0);
    }
    RasterFile in = reopen(name);
    EXPECT_EQ(blockLengths(*in), c.lengths) << c.what;
    EXPECT_EQ(readLine(*in, 0), samplesOf(c.runs)) << c.what;
  }
}

// Coded runs must total exactly the width in whole 16-bit words. For 16-bit samples an encoded
// line is plain words, so 1030 samples need 2060 bytes, stored as blocks of 2048 and 12.
TEST_F(RasterLinesTest, EncodedLinesMustHoldTheWidth) {
  RasterFile out = newFile("wrong.tr", 100, 1, 8);
  auto write = [&](const std::string& coded) {
    return WriteEncodedLine(*out, std::span(reinterpret_cast<const std::uint8_t*>(coded.data()), coded.size()));
  };
  EXPECT_EQ(write(runWords(false, 8, {{1, 99}})), -1) << "too few samples";
  EXPECT_EQ(write(runWords(false, 8, {{1, 101}})), -1) << "too many samples";
  EXPECT_EQ(write(std::string("\x01", 1)), -1) << "half a word";
  EXPECT_EQ(write(runWords(false, 8, {{1, 100}})), 0);

  RasterFile words = newFile("words.tr", 1030, 2, 16);
  const std::string line(2 * 1030, '\x01');
  EXPECT_EQ(WriteEncodedLine(*words, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size() - 2)), -1);
  EXPECT_EQ(WriteEncodedLine(*words, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())), 0);
  EXPECT_EQ(WriteEncodedLine(*words, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())), 0);
  ASSERT_EQ(CloseRasterFile(std::move(words)), 0);
  RasterFile in = reopen("words.tr");
  EXPECT_EQ(blockLengths(*in), (std::vector<std::uint16_t>{2048, 12, 2048, 12}));
  // The bytes 0x01 0x01 read back as the word 0x0101.
  EXPECT_EQ(readLine(*in, 1)[1029], 0x0101);
}

// Version 1 stores each block behind its length and has no line table.
TEST_F(RasterLinesTest, Version1LinesAreFoundByWalkingOnce) {
  // Each first block has line + 1 single samples of value line, then runs totalling 1023 - line,
  // so it holds exactly 1024. The second block holds 200 + 255 + 21 = 476, giving 1500.
  LegacyFile legacy;
  legacy.version = 1;
  legacy.width = 1500;
  legacy.height = 8;
  for (unsigned line = 0; line < 8; ++line) {
    // An 8-bit run field holds runs of up to 255 samples.
    std::vector<SampleRun> first(line + 1, SampleRun{line, 1});
    for (unsigned run : {255u, 255u, 255u, 200u, 58u - line}) first.push_back({line + 1, run});
    const std::vector<SampleRun> second = {{line + 2, 200}, {line + 3, 255}, {line + 3, 21}};
    legacy.lines.push_back({runWords(false, 8, first, true), runWords(false, 8, second, true)});
  }
  const std::string source = write("v1.tr", legacy.build());
  RasterFile in = OpenRasterFile(source, "r");
  ASSERT_TRUE(in);
  EXPECT_EQ(readLine(*in, 5)[1024], 7);
  EXPECT_EQ(RasterLinesWalked(*in), 5u);
  for (int line = 1; line <= 4; ++line) EXPECT_EQ(readLine(*in, line)[0], line);
  EXPECT_EQ(RasterLinesWalked(*in), 5u) << "lines before a line read are known";
  EXPECT_EQ(readLine(*in, 7)[1499], 10);
  EXPECT_EQ(RasterLinesWalked(*in), 6u) << "line 6 is stepped over once";
  EXPECT_EQ(readLine(*in, 6)[1023], 7);

  // A copy takes each block behind its stored length.
  ASSERT_EQ(CopyRasterFile(source, path("copy.tr")), 0);
  RasterFile copy = reopen("copy.tr");
  for (int line = 0; line < 8; ++line) EXPECT_EQ(readLine(*copy, line), readLine(*in, line)) << "line " << line;
}

TEST_F(RasterLinesTest, LinesReadInAnyOrderAndCopyBlockByBlock) {
  const int width = 2100;
  std::vector<std::vector<std::int32_t>> lines;
  // Each line is 100 ones, 1900 samples of the line's number and 100 threes, so the middle run
  // crosses the block boundary at sample 1024.
  for (int line = 0; line < 5; ++line) lines.push_back(samplesOf({{1, 100}, {static_cast<unsigned>(line), 1900}, {3, 100}}));
  {
    RasterFile out = newFile("order.tr", width, 5, 8);
    for (const auto& line : lines) ASSERT_EQ(WriteRasterLine(*out, line), 0);
    ASSERT_EQ(CloseRasterFile(std::move(out)), 0);
  }
  ASSERT_EQ(CopyRasterFile(path("order.tr"), path("copy.tr")), 0);
  for (const char* name : {"order.tr", "copy.tr"}) {
    RasterFile in = reopen(name);
    for (int line : {4, 0, 3, 1, 2, 2}) EXPECT_EQ(readLine(*in, line), lines[static_cast<std::size_t>(line)]) << name;
    std::vector<std::int32_t> samples(width);
    EXPECT_EQ(ReadRasterLine(*in, 5, samples), -1) << "a line past the height";
    EXPECT_EQ(ReadRasterLine(*in, -1, samples), -1);
  }
}

}  // namespace
