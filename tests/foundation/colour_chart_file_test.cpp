/*
 * Tests the colour-chart reader and writer against files assembled byte by byte. FileBytes emits
 * fields in either byte order, and chartRecordFile, pagedFile, version5File and legacyFile lay out
 * the file versions the reader accepts, while expectedPatch and the per-version records give the
 * ColorChartFile the reader must produce. Every readable file is written, read back and written
 * again, and the two saves must match byte for byte. Further tests cover refusal with
 * kNotAColourChart, system error numbers, value scaling, replacement on write, the 65535-patch
 * limit and the contiguous toBytes form.
 */
#include "foundation/colour/colour_chart_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/support/scratch_folder.h"

using namespace colour_chart;

namespace {

// ---------------------------------------------------------------------------------------
// Chart files built byte by byte from the documented layouts, in either byte order.

class FileBytes {
 public:
  // Little-endian unless asked otherwise; every multi-byte field goes through number(), so a whole
  // file follows one order.
  explicit FileBytes(bool bigEndian = false) : bigEndian_(bigEndian) {}

  FileBytes& u8(unsigned value) {
    bytes_.push_back(static_cast<char>(value & 0xFF));
    return *this;
  }
  FileBytes& u16(unsigned value) { return number(value, 2); }
  FileBytes& u32(std::uint32_t value) { return number(value, 4); }
  // The cast keeps the two's-complement pattern, so -205000 is written as the same four bytes a
  // stored int32 would have.
  FileBytes& i32(std::int32_t value) { return number(static_cast<std::uint32_t>(value), 4); }
  FileBytes& f32(float value) {
    std::uint32_t bits;
    // memcpy takes the float's bit pattern without breaking aliasing rules.
    std::memcpy(&bits, &value, 4);
    return number(bits, 4);
  }
  FileBytes& text(std::string_view value, std::size_t width) {
    std::string field(width, '\0');
    // Pads with NULs to width and cuts longer text: "Red 485" in 32 bytes is 7 characters and 25
    // NULs, while a 40-character name in 40 bytes has no NUL at all.
    field.replace(0, std::min(value.size(), width), value.substr(0, width));
    bytes_ += field;
    return *this;
  }
  FileBytes& zeros(std::size_t count) {
    bytes_.append(count, '\0');
    return *this;
  }
  FileBytes& head(unsigned version) {
    // The magic is reversed in a big-endian file; with the version and a zero 16-bit word the head
    // is 8 bytes, "WMXF" 0B 00 00 00 for a little-endian version 11.
    text(bigEndian_ ? "FXMW" : "WMXF", 4);
    return u16(version).u16(0);
  }
  std::string str() const { return bytes_; }

 private:
  FileBytes& number(std::uint32_t value, int width) {
    // Most significant byte first when big-endian: u32(0x53) gives 00 00 00 53 there and 53 00 00
    // 00 otherwise.
    for (int i = 0; i < width; ++i) u8(value >> (8 * (bigEndian_ ? width - 1 - i : i)));
    return *this;
  }

  bool bigEndian_;
  std::string bytes_;
};

struct PatchSpec {
  std::uint8_t red, green, blue;
  std::uint8_t kind;
  bool present;
  std::string name;
  std::vector<std::int32_t> words;  // the value words as the file stores them
  std::uint8_t marks = 0;           // edit marks (flag bits 4-5)
};

struct ChartSpec {
  std::uint8_t columns, rows;
  std::uint16_t pageWidth, pageHeight;
  std::uint8_t spacing;
  bool columnOrder, carried, system;
  std::uint8_t chipWidth, chipHeight;
  std::vector<PatchSpec> patches;
};

// A 48- or 100-byte patch record: the flags byte is laid out from its top bit in a
// big-endian file.
void appendPatch(FileBytes& out, const PatchSpec& patch, std::size_t words, bool bigEndian) {
  const unsigned rest = patch.marks;
  // With kind 2, present and marks 3, the little-endian byte is 2 + 8 + 48 = 58 and the big-endian
  // one 64 + 16 + 3 = 83.
  const unsigned flags =
      bigEndian ? (patch.kind << 5) | (patch.present << 4) | rest : patch.kind | (patch.present << 3) | (rest << 4);
  out.u8(patch.red).u8(patch.green).u8(patch.blue).u8(flags).text(patch.name, 32);
  // Missing words are written as 0; versions 10, 9 and 3 take 3 words (48-byte records) and
  // version 11 takes 16 (100 bytes).
  for (std::size_t word = 0; word < words; ++word) out.i32(word < patch.words.size() ? patch.words[word] : 0);
}

// Versions 10 (48-byte records) and 11.
std::string chartRecordFile(const ChartSpec& chart, unsigned version, bool bigEndian) {
  FileBytes out(bigEndian);
  // The count is the number of patches in the spec, which need not equal columns x rows.
  out.head(version).u8(chart.columns).u8(chart.rows).u16(static_cast<unsigned>(chart.patches.size()));
  out.u16(chart.pageWidth).u16(chart.pageHeight);
  // The flag word has spacing in the low four bits, then column order, carried and system; the
  // sample's 3, 1, 0, 1 give 0x53 little-endian, the byte sampleRecord expects at offset 8, and
  // 0x3A000000 big-endian.
  if (bigEndian)
    out.u32((chart.spacing << 28) | (chart.columnOrder << 27) | (chart.carried << 26) | (chart.system << 25));
  else
    out.u32(chart.spacing | (chart.columnOrder << 4) | (chart.carried << 5) | (chart.system << 6));
  out.u8(chart.chipWidth).u8(chart.chipHeight);
  for (unsigned i = 0; i < 18; ++i) out.u8(0xA0 + i);  // reserved bytes, carried over
  for (const PatchSpec& patch : chart.patches) appendPatch(out, patch, version == 10 ? 3 : 16, bigEndian);
  return out.str();
}

// Versions 3 and 9: page count, geometry, then per page a page word and its records.
std::string pagedFile(unsigned version, const ChartSpec& chart, int pages, unsigned options, bool bigEndian) {
  FileBytes out(bigEndian);
  // The page count is 16 bits; a count of 0xFFFF is among the files the reader must refuse.
  out.head(version).u16(static_cast<unsigned>(pages)).u8(chart.columns).u8(chart.rows);
  // Version 9 adds chip width, chip height, an options byte and a zero byte; options 1 matches
  // kColumnOrderFlag in the expected version-9 record.
  if (version == 9) out.u8(chart.chipWidth).u8(chart.chipHeight).u8(options).u8(0);
  const std::size_t perPage = std::size_t{chart.columns} * chart.rows;
  for (int page = 0; page < pages; ++page) {
    // The page word's value appears nowhere in the expected chart, so the reader has to step over
    // it.
    out.u16(0xBEEF);
    // chart.patches must hold at least pages x columns x rows entries, since page p's records
    // start at index p x perPage.
    for (std::size_t i = 0; i < perPage; ++i) appendPatch(out, chart.patches[page * perPage + i], 3, bigEndian);
  }
  return out.str();
}

// The 256 records of a version-5 file; patch i is RGB when i is even.
std::string version5File(std::string_view longName) {
  FileBytes out;
  out.head(5);
  for (unsigned i = 0; i < 256; ++i) {
    // Each 48-byte record holds a display colour, a 0xFF flags byte, a 40-byte name and one colour
    // word; 256 of them after the head make 8 + 12288 bytes.
    out.u8(i).u8(255 - i).u8(7).u8(0xFF);
    out.text(i == 0 ? std::string(longName) : "V5-" + std::to_string(i), 40);
    // Bit 25 marks the patch as RGB and the next three bytes carry the values i, i / 2 and 9; for
    // i = 4 the word is 0x02040209.
    out.u32((i % 2 == 0 ? 0x02000000u : 0u) | (i << 16) | ((i / 2) << 8) | 9);
  }
  return out.str();
}

struct LegacyPatch {
  std::int32_t page, column, row, number;
  std::string name;
  std::uint8_t red, green, blue;
  float lightness, a, b;
};

std::string legacyFile(std::int32_t columns, std::int32_t rows, const std::vector<LegacyPatch>& patches) {
  FileBytes out;
  // The legacy file has no magic head: four words and 56 zero bytes make a 72-byte first record,
  // and each patch record is also 72 bytes, 16 + 40 + 4 + 12.
  out.i32(99).i32(columns).i32(rows).i32(0).zeros(56);
  for (const LegacyPatch& patch : patches) {
    out.i32(patch.page).i32(patch.column).i32(patch.row).i32(patch.number).text(patch.name, 40);
    out.u8(patch.red).u8(patch.green).u8(patch.blue).u8(0).f32(patch.lightness).f32(patch.a).f32(patch.b);
  }
  return out.str();
}

// The in-memory patch the reader should make of a stored one.
ColorPatchRecord expectedPatch(const PatchSpec& spec, std::size_t words) {
  ColorPatchRecord patch;
  patch.setDisplayColour(spec.red, spec.green, spec.blue);
  patch.setKind(spec.kind);
  patch.setPresent(spec.present);
  // Names are kept only on present patches, as the reader drops an absent patch's name.
  if (spec.present) patch.setName(spec.name);
  // Only the first `words` values are set, so a 3-word reading of a 16-word spectrum keeps just
  // three.
  for (std::size_t word = 0; word < std::min(words, spec.words.size()); ++word) {
    // Lab and spectrum words are fixed-point in ten-thousandths: 501234 reads as 50.1234 and
    // -205000 as -20.5; other kinds keep the integer.
    if (spec.kind == kLabValues || spec.kind == kSpectrum)
      patch.setFloatValue(word, static_cast<float>(spec.words[word] / 10000.0));
    else
      patch.setIntValue(word, spec.words[word]);
  }
  return patch;
}

ColorChartFile expectedChart(const ColorChartRecord& record, std::vector<ColorPatchRecord> patches) {
  return ColorChartFile::fromParts(record, std::move(patches)).value();
}

// Packs ink values into the little-endian value words that hold them.
std::vector<std::int32_t> inkWords(std::vector<std::uint8_t> inks) {
  inks.resize(64);
  std::vector<std::int32_t> words(16);
  // Four inks a word, lowest byte first: 255, 0, 128, 7 give 0x078000FF. The top byte is widened
  // first so that a value of 128 or more is shifted in unsigned arithmetic.
  for (std::size_t w = 0; w < 16; ++w)
    words[w] = static_cast<std::int32_t>(inks[4 * w] | (inks[4 * w + 1] << 8) | (inks[4 * w + 2] << 16) |
                                         (std::uint32_t{inks[4 * w + 3]} << 24));
  return words;
}

std::vector<PatchSpec> samplePatches() {
  std::vector<std::int32_t> spectrum;
  for (int i = 0; i < 16; ++i) spectrum.push_back(52345 + 61234 * i);  // 5.2345 % .. 97.0855 %
  return {
      {250, 250, 250, kDisplayColourOnly, true, "White", {}},
      {200, 10, 20, kRgbValues, true, "Red 485", {200, 10, 20}, 3},
      {120, 120, 60, kLabValues, true, "Olive", {501234, -205000, 32500}},
      {1, 2, 3, kDisplayColourOnly, false, "ghost", {}},  // absent: its name goes
      {90, 160, 40, kSpectrum, true, "Leaf", spectrum},
      {0, 80, 160, kInkValues, true, "Inks", inkWords({255, 0, 128, 7, 12, 34, 0, 1, 99})},
      {30, 30, 30, kNumber, true, "No. 12", {12}},
  };
}

// Seven patches on 2 x 2 pages, which the reader counts as two pages.
ChartSpec sampleChart() { return {2, 2, 100, 60, 3, true, false, true, 24, 14, samplePatches()}; }

// The chart record the sample's version-10 and 11 files give, straight from its offsets.
ColorChartRecord sampleRecord(std::size_t count) {
  // Columns, rows, a 16-bit count, page width 100 and height 60, the flag word 0x53 at bytes 8 to
  // 11, then chip width 24 and height 14 at bytes 12 and 13.
  std::array<std::uint8_t, 32> bytes{2, 2, static_cast<std::uint8_t>(count), 0, 100, 0, 60, 0, 0x53, 0, 0, 0, 24, 14};
  for (unsigned i = 0; i < 18; ++i) bytes[14 + i] = static_cast<std::uint8_t>(0xA0 + i);
  return ColorChartRecord::fromBytes(bytes);
}

std::string readFileBytes(const std::filesystem::path& path) {
  // Opened in binary so the bytes come back exactly as written, with no newline translation.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ColorChartFileTest : public testing::Test {
 protected:
  // Every input goes through a file named input.xcd, so the refusal tests can look for that name
  // in the error.
  platform::Result<ColorChartFile> readBytes(const std::string& bytes, int* errorNumber = nullptr) {
    return ReadColorChart(folder_.writeFile("input.xcd", bytes).string(), errorNumber);
  }

  // Writes the chart, reads it back and writes that again: the chart and the file bytes
  // must both come back unchanged.
  void expectStableRoundTrip(const ColorChartFile& chart) {
    const std::string first = (folder_.path() / "first.xcd").string();
    const std::string second = (folder_.path() / "second.xcd").string();
    ASSERT_TRUE(WriteColorChart(first, chart));
    auto reread = ReadColorChart(first);
    ASSERT_TRUE(reread) << reread.error();
    EXPECT_EQ(*reread, chart);
    ASSERT_TRUE(WriteColorChart(second, *reread));
    // Comparing the two saves catches output that differs between the chart given and the same
    // chart read back.
    EXPECT_EQ(readFileBytes(first), readFileBytes(second));
  }

  test_support::ScratchFolder folder_;
};

// ---------------------------------------------------------------------------------------

TEST_F(ColorChartFileTest, ReadsEveryKnownVersionAndRoundTripsIt) {
  const ChartSpec sample = sampleChart();
  const std::vector<PatchSpec> patches = samplePatches();

  // full is what a 16-word version-11 read gives, short3 what every 3-word record gives.
  std::vector<ColorPatchRecord> full, short3;
  for (const PatchSpec& patch : patches) {
    full.push_back(expectedPatch(patch, 16));
    short3.push_back(expectedPatch(patch, 3));
  }

  // Versions 3 and 9: 24 patches of 6 x 4 on one page, and 12 of 3 x 2 on two pages.
  ChartSpec v3 = sample;
  v3.columns = 6;
  v3.rows = 4;
  v3.patches.clear();
  std::vector<ColorPatchRecord> v3Expected;
  for (int i = 0; i < 24; ++i) {
    v3.patches.push_back(patches[static_cast<std::size_t>(i) % patches.size()]);
    v3Expected.push_back(short3[static_cast<std::size_t>(i) % patches.size()]);
  }
  // The version-3 file carries no chip sizes, so the expected page is 6 x 40 + 5 = 245 by 4 x 20 +
  // 3 = 83, with the flags' spacing of 1.
  ColorChartRecord v3Record;
  v3Record.setColumns(6);
  v3Record.setRows(4);
  v3Record.setPageWidth(245);  // chips of 40 x 20, 1 mm apart
  v3Record.setPageHeight(83);
  v3Record.setFlags(kSystemChartFlag | 1);

  ChartSpec v9 = v3;
  v9.columns = 3;
  v9.rows = 2;
  v9.chipWidth = 30;
  v9.chipHeight = 15;
  // Two pages of 3 x 2 use the first 12 patches, whose expected form is the first 12 of
  // v3Expected.
  v9.patches.resize(12);
  std::vector<ColorPatchRecord> v9Expected(v3Expected.begin(), v3Expected.begin() + 12);
  ColorChartRecord v9Record;
  v9Record.setColumns(3);
  v9Record.setRows(2);
  // Chips of 30 x 15, 1 apart: 3 x 30 + 2 = 92 and 2 x 15 + 1 = 31.
  v9Record.setPageWidth(92);
  v9Record.setPageHeight(31);
  v9Record.setFlags(kSystemChartFlag | kColumnOrderFlag | 1);

  // Version 5: 256 present patches on 8 pages of 8 x 4, RGB where the colour word says so.
  std::vector<ColorPatchRecord> v5Expected(256);
  for (unsigned i = 0; i < 256; ++i) {
    ColorPatchRecord& patch = v5Expected[i];
    patch.setDisplayColour(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7);
    patch.setPresent(true);
    // Patch 0's 40-character name comes back cut to 31 characters.
    patch.setName(i == 0 ? std::string(31, 'n') : "V5-" + std::to_string(i));
    // Odd patches keep the default kind and no values, as their colour word lacks bit 25.
    if (i % 2 == 0) {
      patch.setKind(kRgbValues);
      patch.setIntValue(0, static_cast<std::int32_t>(i));
      patch.setIntValue(1, static_cast<std::int32_t>(i / 2));
      patch.setIntValue(2, 9);
    }
  }
  ColorChartRecord v5Record;
  v5Record.setColumns(8);
  v5Record.setRows(4);
  // 263 = 8 x 32 + 7 and 131 = 4 x 32 + 3.
  v5Record.setPageWidth(263);
  v5Record.setPageHeight(131);
  v5Record.setFlags(kSystemChartFlag | 1);

  // Legacy: 2 x 3 chips on two pages; Lab wins over a number.
  const std::vector<LegacyPatch> legacy = {
      {2, 1, 3, 0, "Sky", 10, 20, 30, 62.5f, -3.25f, -30.125f},
      {1, 2, 1, 77, "Chip 77", 40, 50, 60, 0.0f, 0.0f, 0.0f},
      {1, 1, 2, 5, "Both", 70, 80, 90, 41.0f, 12.0f, 8.5f},
  };
  // Two pages of 2 x 3 give 12 slots; a patch goes to (page - 1) x 6 + (row - 1) x 2 + (column -
  // 1), and slots no record names stay default.
  std::vector<ColorPatchRecord> legacyExpected(12);
  // The kind decides which legacy field survives: the number only for kNumber, the three Lab
  // floats only for kLabValues.
  auto legacyPatch = [](const LegacyPatch& spec, std::uint8_t kind) {
    ColorPatchRecord patch;
    patch.setDisplayColour(spec.red, spec.green, spec.blue);
    patch.setPresent(true);
    patch.setKind(kind);
    patch.setName(spec.name);
    if (kind == kNumber) patch.setIntValue(0, spec.number);
    if (kind == kLabValues) {
      patch.setFloatValue(0, spec.lightness);
      patch.setFloatValue(1, spec.a);
      patch.setFloatValue(2, spec.b);
    }
    return patch;
  };
  legacyExpected[6 + 2 * 2 + 0] = legacyPatch(legacy[0], kLabValues);  // page 2, row 3, column 1
  legacyExpected[0 + 0 * 2 + 1] = legacyPatch(legacy[1], kNumber);
  legacyExpected[0 + 1 * 2 + 0] = legacyPatch(legacy[2], kLabValues);
  ColorChartRecord legacyRecord;
  legacyRecord.setColumns(2);
  legacyRecord.setRows(3);
  // 65 = 2 x 32 + 1 and 98 = 3 x 32 + 2.
  legacyRecord.setPageWidth(65);
  legacyRecord.setPageHeight(98);
  legacyRecord.setFlags(kSystemChartFlag | 1);

  struct Case {
    const char* label;
    std::string file;
    ColorChartFile expected;
  };
  const Case cases[] = {
      {"version 11", chartRecordFile(sample, 11, false), expectedChart(sampleRecord(7), full)},
      {"version 10", chartRecordFile(sample, 10, false), expectedChart(sampleRecord(7), short3)},
      {"version 9", pagedFile(9, v9, 2, 1, false), expectedChart(v9Record, v9Expected)},
      {"version 3", pagedFile(3, v3, 1, 0, false), expectedChart(v3Record, v3Expected)},
      {"version 5", version5File(std::string(40, 'n')), expectedChart(v5Record, v5Expected)},
      {"legacy", legacyFile(2, 3, legacy), expectedChart(legacyRecord, legacyExpected)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Started at -1 so that a reader which never writes the error number fails the check for 0.
    int errorNumber = -1;
    auto chart = readBytes(c.file, &errorNumber);
    ASSERT_TRUE(chart) << chart.error();
    EXPECT_EQ(errorNumber, 0);
    EXPECT_EQ(chart->record(), c.expected.record());
    ASSERT_EQ(chart->patchCount(), c.expected.patchCount());
    // Patches are compared one by one so that a failure names its index.
    for (std::size_t i = 0; i < chart->patchCount(); ++i)
      EXPECT_EQ(chart->patch(i), c.expected.patch(i)) << "patch " << i;
    expectStableRoundTrip(*chart);
  }
}

TEST_F(ColorChartFileTest, VersionElevenFieldsAndValuesReadAsDocumented) {
  auto chart = readBytes(chartRecordFile(sampleChart(), 11, false));
  ASSERT_TRUE(chart) << chart.error();
  const ColorChartRecord& record = chart->record();
  EXPECT_EQ(record.columns(), 2);
  EXPECT_EQ(record.rows(), 2);
  EXPECT_EQ(record.count(), 7);
  EXPECT_EQ(record.pageWidth(), 100);
  EXPECT_EQ(record.pageHeight(), 60);
  EXPECT_EQ(record.spacing(), 3);
  EXPECT_TRUE(record.columnOrder());
  EXPECT_EQ(record.chipWidth(), 24);
  EXPECT_EQ(record.chipHeight(), 14);
  EXPECT_EQ(chart->pageCount(), 2u);

  EXPECT_EQ(chart->patch(0).name(), "White");
  EXPECT_EQ(chart->patch(1).flags(), kRgbValues | kPresentFlag);  // edit marks cleared
  EXPECT_EQ(chart->patch(1).intValue(2), 20);
  const ColorPatchRecord& lab = chart->patch(2);
  EXPECT_FLOAT_EQ(lab.floatValue(0), 50.1234f);
  EXPECT_FLOAT_EQ(lab.floatValue(1), -20.5f);
  EXPECT_FLOAT_EQ(lab.floatValue(2), 3.25f);
  EXPECT_FALSE(chart->patch(3).present());
  EXPECT_EQ(chart->patch(3).name(), "");
  // The last spectrum word, 52345 + 61234 x 15 = 970855, survives only because version 11 keeps
  // all 16 words.
  EXPECT_FLOAT_EQ(chart->patch(4).floatValue(15), 97.0855f);
  EXPECT_EQ(chart->patch(5).inkValue(0), 255);
  EXPECT_EQ(chart->patch(5).inkValue(3), 7);
  EXPECT_EQ(chart->patch(5).inkValue(8), 99);
  EXPECT_EQ(chart->patch(6).intValue(0), 12);

  // The contiguous form: patch i at byte 32 + 100 x i, values from byte 36 of a patch.
  const std::vector<std::uint8_t> bytes = chart->toBytes();
  // The contiguous form is the 32-byte chart record and 100 bytes a patch, with no head.
  ASSERT_EQ(bytes.size(), 32u + 7 * 100);
  EXPECT_EQ(bytes[2], 7);
  EXPECT_EQ(bytes[32 + 100 + 0], 200);
  EXPECT_EQ(bytes[32 + 100 + 3], kRgbValues | kPresentFlag);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[32 + 100 + 4])), "Red 485");
  // Byte 2 of patch 5's values is its third ink, 128.
  EXPECT_EQ(bytes[32 + 500 + 36 + 2], 128);
  float lightness;
  // In this form Lab values are raw floats, not the scaled integers of the file.
  std::memcpy(&lightness, &bytes[32 + 200 + 36], 4);
  EXPECT_FLOAT_EQ(lightness, 50.1234f);
}

TEST_F(ColorChartFileTest, ABigEndianTwinReadsIdentically) {
  // Six patches on 3 x 1 pages fill exactly two pages for the paged versions.
  ChartSpec paged = sampleChart();
  paged.patches.resize(6);
  paged.columns = 3;
  paged.rows = 1;
  struct Twin {
    const char* label;
    std::string little, big;
  };
  const Twin twins[] = {
      {"version 11", chartRecordFile(sampleChart(), 11, false), chartRecordFile(sampleChart(), 11, true)},
      {"version 10", chartRecordFile(sampleChart(), 10, false), chartRecordFile(sampleChart(), 10, true)},
      {"version 9", pagedFile(9, paged, 2, 1, false), pagedFile(9, paged, 2, 1, true)},
      {"version 3", pagedFile(3, paged, 2, 0, false), pagedFile(3, paged, 2, 0, true)},
  };
  for (const Twin& twin : twins) {
    SCOPED_TRACE(twin.label);
    auto little = readBytes(twin.little);
    auto big = readBytes(twin.big);
    ASSERT_TRUE(little) << little.error();
    ASSERT_TRUE(big) << big.error();
    // Whole charts are compared, so byte order may change nothing, flags included.
    EXPECT_EQ(*little, *big);
  }
}

TEST_F(ColorChartFileTest, RefusesUnknownDamagedAndLyingFiles) {
  const std::string v11 = chartRecordFile(sampleChart(), 11, false);
  const std::string v10 = chartRecordFile(sampleChart(), 10, false);
  const std::string v9 = pagedFile(9, sampleChart(), 1, 0, false);
  std::string lyingCount = v11;
  // The count sits at chart-record offset 2, file offset 8 + 2.
  lyingCount[10] = '\xFF';  // count 65535 in a file of 7 patches
  lyingCount[11] = '\xFF';
  std::string lyingPages = v9;
  // The low byte of the little-endian page count, right after the 8-byte head.
  lyingPages[8] = 9;  // 9 pages of 4 patches where the file holds one

  const std::vector<LegacyPatch> onePatch = {{1, 2, 2, 0, "x", 1, 2, 3, 0, 0, 0}};
  auto legacyAt = [](std::int32_t page, std::int32_t column, std::int32_t row) {
    return legacyFile(2, 2, {{page, column, row, 0, "x", 1, 2, 3, 0, 0, 0}});
  };

  struct Case {
    const char* label;
    std::string file;
  };
  // Sizes in the cuts follow the layouts above: 8 + 20 stops inside the 32-byte chart record, 13
  // inside version 9's 16-byte header, and 32767 pages of 255 x 255 chips far exceed 65535
  // patches.
  const Case cases[] = {
      {"zero-length file", ""},
      {"shorter than the head", v11.substr(0, 7)},
      {"no head, not legacy records", "Not a colour chart at all, just text."},
      {"version 2", FileBytes().head(2).zeros(64).str()},
      {"version 6", FileBytes().head(6).zeros(64).str()},
      {"version 7", FileBytes().head(7).zeros(64).str()},
      {"version 8", FileBytes().head(8).zeros(64).str()},
      {"version 12", FileBytes().head(12).zeros(64).str()},
      {"big-endian version 5", FileBytes(true).head(5).zeros(256 * 48).str()},
      {"chart record cut short", v11.substr(0, 8 + 20)},
      {"version 11 cut inside a patch", v11.substr(0, v11.size() - 1)},
      {"version 10 cut inside a patch", v10.substr(0, v10.size() - 30)},
      {"count larger than the file", lyingCount},
      {"page count larger than the file", lyingPages},
      {"version 9 header cut short", v9.substr(0, 13)},
      {"negative page count", FileBytes().head(3).u16(0xFFFF).u8(2).u8(2).zeros(400).str()},
      {"more than 65535 patches", FileBytes().head(9).u16(32767).u8(255).u8(255).zeros(4).zeros(10000).str()},
      {"version 5 cut short", version5File("x").substr(0, 8 + 255 * 48)},
      {"legacy chart of 0 columns", legacyFile(0, 2, onePatch)},
      {"legacy chart of 256 rows", legacyFile(2, 256, onePatch)},
      {"legacy patch beyond its columns", legacyAt(1, 3, 1)},
      {"legacy patch on page 0", legacyAt(0, 1, 1)},
      {"legacy page number beyond 65535 patches", legacyAt(1 << 30, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int errorNumber = 0;
    auto chart = readBytes(c.file, &errorNumber);
    EXPECT_FALSE(chart);
    EXPECT_EQ(errorNumber, kNotAColourChart);
    EXPECT_NE(chart.error().find("input.xcd"), std::string::npos) << chart.error();
  }
}

TEST_F(ColorChartFileTest, AFileThatCannotBeOpenedGivesTheSystemsErrorNumber) {
  int errorNumber = 0;
  auto missing = ReadColorChart((folder_.path() / "missing.xcd").string(), &errorNumber);
  EXPECT_FALSE(missing);
  // A file that cannot be opened passes on errno, here ENOENT, rather than kNotAColourChart.
  EXPECT_EQ(errorNumber, ENOENT);

  // Only failure is required of a folder; its error number is not checked.
  auto folder = ReadColorChart(folder_.makeFolder("a folder").string(), &errorNumber);
  EXPECT_FALSE(folder);
}

TEST_F(ColorChartFileTest, LegacyChartPlacesItsPatchesAndLeavesTheRestAbsent) {
  // Record 0 says 2 x 2; record 1 is page 1, column 2, row 2.
  const std::string file = legacyFile(2, 2, {{1, 2, 2, 0, "Only", 9, 8, 7, 0, 0, 0}});
  // A 72-byte chart record and one 72-byte patch record.
  ASSERT_EQ(file.size(), 144u);
  auto chart = readBytes(file);
  ASSERT_TRUE(chart) << chart.error();
  ASSERT_EQ(chart->patchCount(), 4u);
  EXPECT_TRUE(chart->patch(3).present());
  EXPECT_EQ(chart->patch(3).name(), "Only");
  // With number 0 and every Lab value 0, the patch takes neither kind.
  EXPECT_EQ(chart->patch(3).kind(), kDisplayColourOnly);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(chart->patch(i), ColorPatchRecord()) << i;
}

TEST_F(ColorChartFileTest, WritesLittleEndianVersionElevenWithScaledValues) {
  ColorChartFile chart;
  chart.record().setColumns(1);
  chart.record().setRows(10);
  chart.record().setPageWidth(20);
  chart.record().setPageHeight(200);
  chart.record().setFlags(kSystemChartFlag | 1);
  ColorPatchRecord lab;
  lab.setKind(kLabValues);
  lab.setPresent(true);
  lab.setName("Proof");
  lab.setFloatValue(0, 50.12345f);
  lab.setFloatValue(1, -20.00005f);
  lab.setFloatValue(2, 1e30f);  // beyond int32: held at the limit
  ASSERT_TRUE(chart.appendPatch(lab));

  const std::filesystem::path path = folder_.path() / "out.xcd";
  ASSERT_TRUE(WriteColorChart(path.string(), chart));
  const std::string bytes = readFileBytes(path);
  ASSERT_EQ(bytes.size(), 8u + 32 + 100);
  EXPECT_EQ(bytes.substr(0, 8), std::string("WMXF\x0B\0\0\0", 8));
  // The chart record is written as its 32 stored bytes, right after the head.
  EXPECT_EQ(bytes.substr(8, 32), std::string(reinterpret_cast<const char*>(chart.record().bytes().data()), 32));
  auto word = [&](std::size_t index) {
    std::int32_t value;
    // Value word `index` of the first patch: 8 head bytes, 32 record bytes, then 36 bytes into the
    // patch.
    std::memcpy(&value, bytes.data() + 40 + 36 + 4 * index, 4);
    return value;
  };
  EXPECT_EQ(word(0), 501234);  // truncated toward zero
  // -20.00005 scales to about -200000.5 and truncates to -200000.
  EXPECT_EQ(word(1), -200000);
  EXPECT_EQ(word(2), 2147483647);
  EXPECT_EQ(word(3), 0);

  // The writer leaves the chart as it was, and an empty chart is a 40-byte file.
  EXPECT_FLOAT_EQ(chart.patch(0).floatValue(0), 50.12345f);
  ASSERT_TRUE(WriteColorChart(path.string(), ColorChartFile()));
  EXPECT_EQ(readFileBytes(path).size(), 40u);
}

TEST(ColorChartValues, ScaledValuesDoNotDriftOverRepeatedSaves) {
  // Every stored integer read as a float must be written back as the same integer.
  std::mt19937 random(1125);
  // A fixed seed keeps the 200000 values the same on every run.
  for (int i = 0; i < 200000; ++i) {
    const auto stored = static_cast<std::int32_t>(random() % 4000001) - 2000000;  // -200.0000 .. 200.0000
    ColorPatchRecord patch;
    patch.setKind(kSpectrum);
    patch.setIntValue(0, stored);
    // Reading turns a stored word into a float in ten-thousandths and stored() turns it back;
    // value word 0 starts at byte 36 of the record.
    const ColorPatchRecord read = ColorPatchRecord::fromStored(patch.bytes(), StoredOrder::kLittleEndian);
    const auto written = read.stored();
    std::int32_t back;
    std::memcpy(&back, written.data() + 36, 4);
    ASSERT_EQ(back, stored);
  }
}

TEST_F(ColorChartFileTest, AFailedWriteIsReportedAndLeavesNoTrace) {
  const std::filesystem::path existing = folder_.writeFile("keep.xcd", "old chart");
  // A folder in the way of the rename: the write fails after the temporary file was made.
  const std::filesystem::path blocked = folder_.makeFolder("blocked.xcd");
  // A file inside keeps the folder non-empty when the rename reaches it.
  folder_.writeFile("blocked.xcd/inside", "x");
  platform::Status status = WriteColorChart(blocked.string(), ColorChartFile());
  EXPECT_FALSE(status);
  EXPECT_NE(status.error().find("blocked.xcd"), std::string::npos) << status.error();

  // A missing parent folder must fail too, and like the blocked write leave no file behind.
  EXPECT_FALSE(WriteColorChart((folder_.path() / "no such folder" / "c.xcd").string(), ColorChartFile()));

  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) ++entries;
  EXPECT_EQ(entries, 2u);  // keep.xcd and blocked.xcd: no temporary file is left behind
  EXPECT_EQ(readFileBytes(existing), "old chart");

  // A write over an existing chart replaces it whole.
  ASSERT_TRUE(WriteColorChart(existing.string(), ColorChartFile()));
  // The 9 bytes of "old chart" are gone; what remains is the 8-byte head and the 32-byte record of
  // an empty chart.
  EXPECT_EQ(readFileBytes(existing).size(), 40u);
}

TEST(ColorChartInMemory, CountFollowsThePatchesAndStaysWithinSixteenBits) {
  ColorChartFile chart;
  ColorPatchRecord patch;
  patch.setName("one");
  ASSERT_TRUE(chart.appendPatch(patch));
  patch.setName("two");
  ASSERT_TRUE(chart.appendPatch(patch));
  // The chart record's count is kept equal to the number of patches through append and erase.
  EXPECT_EQ(chart.record().count(), 2);
  chart.erasePatch(0);
  EXPECT_EQ(chart.record().count(), 1);
  EXPECT_EQ(chart.patch(0).name(), "two");

  // kMaxPatchCount patches fit in the 16-bit count, which then reads 65535; one more is refused.
  EXPECT_TRUE(ColorChartFile::fromParts(ColorChartRecord(), std::vector<ColorPatchRecord>(kMaxPatchCount)));
  auto full = ColorChartFile::fromParts(ColorChartRecord(), std::vector<ColorPatchRecord>(kMaxPatchCount + 1));
  EXPECT_FALSE(full);
  auto filled = ColorChartFile::fromParts(ColorChartRecord(), std::vector<ColorPatchRecord>(kMaxPatchCount)).value();
  EXPECT_EQ(filled.record().count(), 65535);
  // At the limit appendPatch fails and leaves the chart unchanged.
  EXPECT_FALSE(filled.appendPatch(patch));
  EXPECT_EQ(filled.patchCount(), kMaxPatchCount);
}

TEST(ColorChartInMemory, ContiguousBytesRoundTripAndShortBlocksAreRefused) {
  ColorChartFile chart;
  chart.record().setColumns(4);
  chart.record().setRows(2);
  ColorPatchRecord patch;
  patch.setPresent(true);
  patch.setKind(kInkValues);
  patch.setInkValue(11, 200);
  patch.setName(std::string(40, 'z'));  // kept to 31 bytes
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(chart.appendPatch(patch));
  EXPECT_EQ(chart.patch(0).name(), std::string(31, 'z'));
  // Nine patches at 4 x 2 a page need two pages.
  EXPECT_EQ(chart.pageCount(), 2u);

  std::vector<std::uint8_t> bytes = chart.toBytes();
  ASSERT_EQ(bytes.size(), 32u + 9 * 100);
  // Ink 11 is byte 3 of value word 2, at patch offset 36 + 11.
  EXPECT_EQ(bytes[32 + 36 + 11], 200);
  bytes.resize(bytes.size() + 100);  // a spare record after the last patch is ignored
  auto back = ColorChartFile::fromBytes(bytes);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, chart);

  // One byte short of the ninth patch record.
  bytes.resize(32 + 8 * 100 + 99);
  EXPECT_FALSE(ColorChartFile::fromBytes(bytes));
  // 31 bytes cannot hold the 32-byte chart record.
  EXPECT_FALSE(ColorChartFile::fromBytes(std::vector<std::uint8_t>(31)));
}

// Many damaged versions of valid charts: each must read or be refused, never crash or
// read out of bounds (the sanitizer build checks that). A chart that does read must
// come back unchanged from every save after the first (which may clamp wild values).
TEST_F(ColorChartFileTest, DamagedChartsReadOrAreRefused) {
  ChartSpec paged = sampleChart();
  paged.patches.resize(6);
  paged.columns = 3;
  paged.rows = 1;
  const std::string bases[] = {
      chartRecordFile(sampleChart(), 11, false),
      chartRecordFile(sampleChart(), 11, true),
      chartRecordFile(sampleChart(), 10, false),
      pagedFile(9, paged, 2, 1, true),
      pagedFile(3, paged, 2, 0, false),
      version5File("five"),
      legacyFile(2, 3,
                 {{2, 1, 3, 0, "Sky", 10, 20, 30, 62.5f, -3.25f, -30.125f}, {1, 2, 1, 77, "N", 1, 2, 3, 0, 0, 0}}),
  };
  // A fixed seed gives the same 1750 damaged files, 250 from each of seven bases, on every run.
  std::mt19937 random(20240611);
  const std::string first = (folder_.path() / "first.xcd").string();
  const std::string second = (folder_.path() / "second.xcd").string();
  int read = 0, refused = 0;
  for (const std::string& base : bases) {
    for (int round = 0; round < 250; ++round) {
      std::string damaged = base;
      switch (random() % 4) {
        case 0:  // cut anywhere
          // Every base is non-empty, so the modulus is never by zero; the cut may leave an empty
          // file.
          damaged.resize(random() % damaged.size());
          break;
        case 1:  // flip a few bytes anywhere
          for (unsigned flips = 1 + random() % 8; flips > 0; --flips)
            damaged[random() % damaged.size()] ^= static_cast<char>(1 + random() % 255);
          break;
        case 2:  // scramble the head and the counts and sizes behind it
          for (unsigned flips = 1 + random() % 4; flips > 0; --flips)
            damaged[4 + random() % 12] = static_cast<char>(random());
          break;
        default:  // cut, then add garbage
          damaged.resize(random() % damaged.size());
          for (unsigned extra = random() % 200; extra > 0; --extra) damaged.push_back(static_cast<char>(random()));
          break;
      }
      SCOPED_TRACE(testing::Message() << "round " << round << " of a " << base.size() << "-byte chart");
      auto chart = readBytes(damaged);
      if (!chart) {
        ++refused;
        EXPECT_FALSE(chart.error().empty());
        continue;
      }
      ++read;
      // A chart that reads must keep its record's count equal to its patches.
      ASSERT_EQ(chart->record().count(), chart->patchCount());
      ASSERT_TRUE(WriteColorChart(first, *chart));
      auto once = ReadColorChart(first);
      ASSERT_TRUE(once) << once.error();
      ASSERT_TRUE(WriteColorChart(second, *once));
      auto twice = ReadColorChart(second);
      ASSERT_TRUE(twice) << twice.error();
      ASSERT_EQ(*twice, *once);
    }
  }
  // Both outcomes occur, so the damage reaches the checks and the decoders alike.
  EXPECT_GT(read, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
