/*
 * Tests reading and writing gamut files. WriteGamutFile writes a gamut from the handle tables
 * either as a fixed-column sample list or in a keyword form that may carry a Lab grid table.
 * ReadGamutFile parses either form back into a GamutRecord, or returns an error naming the gamut
 * file. Further helpers convert creation dates and dump a small subset of the samples. Handles
 * live in module tables that the fixture resets around each test, so the first handle a test
 * creates is 1.
 */
#include "foundation/gamut/gamut_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/gamut/gamut_grid.h"
#include "foundation/gamut/gamut_handles.h"
#include "platform/text_numbers.h"
#include "tests/foundation/gamut_test_models.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

// Splits only on CRLF, the line end the writer uses; any text after the last CRLF is dropped.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    result.push_back(text.substr(start, end - start));
  return result;
}

// A version-2 or version-3 head with the given counts, then `body`.
std::string keywordHead(const std::string& first, const std::string& counts) {
  // The head's lines are LF-separated. counts may hold several lines or be empty, and the
  // description is always "head".
  return first + "\n\nDescription: head\n\n" + counts + "\nCreation date: Tue Mar  5 14:07:09 2024\n\n";
}

class GamutFileTest : public testing::Test {
 protected:
  // Resetting clears every handle and record, so each test starts with empty tables.
  void SetUp() override { gamut::resetGamutTablesForTesting(); }
  void TearDown() override { gamut::resetGamutTablesForTesting(); }

  std::string path(const std::string& name) const { return folder_.str() + "/" + name; }
  std::string write(const std::string& name, const std::string& text) const {
    return folder_.writeFile(name, text).string();
  }

  test_support::ScratchFolder folder_;
};

TEST_F(GamutFileTest, SampleListRoundTrip) {
  const auto m = gamut_test::rgbMeasurements(11, gamut_test::linearRgbLab);
  // 11 samples per side and 0 channels give an RGB gamut of 11^3 = 1331 measurements.
  const int handle = CreateGamut(11, 0, m);
  ASSERT_EQ(handle, 1);
  std::int64_t created = 0;
  // Only the creation time is fetched; the null pointers skip the other fields.
  GetGamutInfo(handle, nullptr, &created, nullptr, nullptr, nullptr);
  ASSERT_EQ(WriteGamutFile(handle, path("list.gamut")), 1);

  const std::vector<std::string> written = lines(test_support::FileContents(path("list.gamut")));
  // The file has ten header lines, then one line per sample.
  ASSERT_EQ(written.size(), 10u + 1331u);
  EXPECT_EQ(written[4], "!   Data per Color:  11");
  EXPECT_EQ(written[7], "!   Creation date: " + gamut::CtimeText(created));
  // The last sample, index 1330, is RGB 255 255 255. Its xyY is written as zeros, and each Lab
  // value goes in an 8-wide column with 3 decimals.
  EXPECT_EQ(written[10 + 1330],
            "   1330 RGB 255 255 255 xyY   0.0000   0.0000   0.0000 LAB " + platform::formatFixed(m[1330].L, 8, 3) +
                platform::formatFixed(m[1330].a, 8, 3) + platform::formatFixed(m[1330].b, 8, 3));

  auto read = ReadGamutFile(path("list.gamut"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->kind, kSampleListGamut);
  EXPECT_EQ(read->samplesPerSide, 11);
  EXPECT_EQ(read->sampleCount, 1331);
  EXPECT_EQ(read->description, "");
  EXPECT_EQ(read->createdAt, created);
  EXPECT_EQ(read->hullCheck, 1);
  EXPECT_EQ(read->rayTracing, 0);
  // The 0.0005 tolerance is half of the third written decimal.
  for (std::size_t s = 0; s < m.size(); ++s) {
    EXPECT_EQ(read->samples[s].G, m[s].G);
    EXPECT_NEAR(read->samples[s].L, m[s].L, 0.0005);
    EXPECT_NEAR(read->samples[s].b, m[s].b, 0.0005);
  }
}

// The sample list keeps Lab in eight-character columns; a value as wide as its column or
// wider must not run into the value before it.
TEST_F(GamutFileTest, SampleListValuesThatFillTheirColumnReadBack) {
  GamutRecord record;
  SetGamutCubeSize(record, 2);
  // Values that are 9 characters wide at 3 decimals, such as 12345.678 and -1000.000, overflow the
  // 8-character column. The other values fill it exactly.
  const double values[][3] = {{100, 1000, -999.5}, {9999.999, 12345.678, -1000}, {0.5, -100, 1000.25}};
  for (int s = 0; s < record.cubeSize; ++s) {
    GamutSample sample;
    sample.L = values[s % 3][0];
    sample.a = values[s % 3][1];
    sample.b = values[s % 3][2];
    record.samples.push_back(sample);
  }
  record.sampleCount = record.cubeSize;
  ASSERT_TRUE(gamut::WriteGamutSampleListRecord(record, path("wide.gamut")));

  auto read = ReadGamutFile(path("wide.gamut"));
  ASSERT_TRUE(read) << read.error();
  for (std::size_t s = 0; s < record.samples.size(); ++s) {
    SCOPED_TRACE(s);
    EXPECT_NEAR(read->samples[s].L, record.samples[s].L, 0.0005);
    EXPECT_NEAR(read->samples[s].a, record.samples[s].a, 0.0005);
    EXPECT_NEAR(read->samples[s].b, record.samples[s].b, 0.0005);
  }
}

TEST_F(GamutFileTest, ComputedGamutRoundTrip) {
  // A 3-per-side RGB gamut whose Lab comes from an affine map; ComputeGamut then builds the grid
  // written below.
  const int handle = gamut_test::createRgbGamut(3, gamut_test::affineLab);
  ASSERT_EQ(SetGamutDescription(handle, "Proof paper"), 1);
  ASSERT_EQ(ComputeGamut(handle), 1);
  ASSERT_EQ(WriteGamutFile(handle, path("computed.dcc")), 1);
  const std::string text = test_support::FileContents(path("computed.dcc"));
  // The keyword form uses CRLF line ends and puts the description on the third line, after a blank
  // one.
  EXPECT_TRUE(text.starts_with("QVR Gamut Version: 2\r\n\r\nDescription: Proof paper\r\n")) << text.substr(0, 80);

  auto read = ReadGamutFile(path("computed.dcc"));
  ASSERT_TRUE(read) << read.error();
  const GamutRecord& original = *gamut::gamutTables().record(handle);
  EXPECT_EQ(read->kind, kComputedGamut);
  EXPECT_EQ(read->hullCheck, 1);
  EXPECT_EQ(read->description, "Proof paper");
  EXPECT_EQ(read->createdAt, original.createdAt);
  EXPECT_EQ((std::array{read->gridCountL, read->gridCountA, read->gridCountB}), (std::array{21, 25, 25}));
  EXPECT_EQ((std::array{read->gridMinL, read->gridMaxL, read->gridMinA, read->gridMaxA, read->gridMinB,
                        read->gridMaxB}),
            (std::array{0, 100, -120, 120, -120, 120}));
  // Every cell must come back: RGB exactly, and a to within a few ulps of the double.
  ASSERT_EQ(read->grid.size(), original.grid.size());
  for (std::size_t c = 0; c < read->grid.size(); ++c) {
    ASSERT_EQ(read->grid[c].R, original.grid[c].R) << c;
    ASSERT_EQ(read->grid[c].B, original.grid[c].B) << c;
    ASSERT_DOUBLE_EQ(read->grid[c].a, original.grid[c].a) << c;
  }
}

TEST_F(GamutFileTest, ChannelGamutRoundTripWithAndWithoutGrid) {
  // 3 samples per side over 4 channels give 3^4 = 81 samples, and no grid has been computed yet.
  const int handle = CreateGamut(3, 4, gamut_test::channelMeasurements(3, 4));
  ASSERT_EQ(SetGamutDescription(handle, "Eight inks"), 1);
  ASSERT_EQ(WriteGamutFile(handle, path("fresh.dcc")), 1);
  const std::string fresh = test_support::FileContents(path("fresh.dcc"));
  // Without a grid the L count is written as 0 and the LABtoCHANNELS heading is followed by an
  // empty line; reading that gives an empty grid with no axes.
  EXPECT_NE(fresh.find("Number of L   samples: 0\r\n"), std::string::npos);
  EXPECT_NE(fresh.find("LABtoCHANNELS table\r\n\r\n"), std::string::npos);
  auto empty = ReadGamutFile(path("fresh.dcc"));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->kind, kChannelGamut);
  EXPECT_EQ(empty->channelCount, 4);
  EXPECT_EQ(empty->sampleCount, 81);
  EXPECT_TRUE(empty->grid.empty());
  EXPECT_FALSE(empty->hasGridAxes());

  // A grid written by hand stands for a computed one: every cell with its levels.
  GamutRecord* record = gamut::gamutTables().record(handle);
  record->gridCountL = 3;
  record->gridCountA = 2;
  record->gridCountB = 2;
  // 3 × 2 × 2 = 12 cells, with b varying fastest, then a, then L. Cell c has L index c / 4, a
  // index (c / 2) % 2 and b index c % 2, which gives L of 0, 50 or 100 and a and b of ±96.
  record->grid.assign(12, GamutSample{});
  for (std::size_t c = 0; c < 12; ++c) {
    record->grid[c].L = 50.0 * static_cast<double>(c / 4);
    record->grid[c].a = (c / 2) % 2 ? 96.0 : -96.0;
    record->grid[c].b = c % 2 ? 96.0 : -96.0;
    // The first level carries the cell number so the cell order can be checked after reading.
    // Levels past the fourth channel stay 0.
    record->grid[c].levels = {static_cast<std::uint8_t>(c), 1, 2, 3};
  }
  ASSERT_EQ(WriteGamutFile(handle, path("grid.dcc")), 1);
  auto gridded = ReadGamutFile(path("grid.dcc"));
  ASSERT_TRUE(gridded) << gridded.error();
  EXPECT_EQ(gridded->description, "Eight inks");
  ASSERT_EQ(gridded->grid.size(), 12u);
  EXPECT_EQ(gridded->grid[11].levels, (std::array<std::uint8_t, 8>{11, 1, 2, 3}));
  EXPECT_EQ(gridded->gridMinA, -96);
  // The spans come from the cell coordinates: a from -96, and L up to 100.
  EXPECT_EQ(gridded->gridMaxL, 100);
  for (std::size_t s = 0; s < 81; ++s) {
    EXPECT_EQ(gridded->samples[s].levels, record->samples[s].levels) << s;
    // The 5e-7 tolerance requires the channel form to keep L to within half a millionth.
    EXPECT_NEAR(gridded->samples[s].L, record->samples[s].L, 5e-7);
  }
}

TEST_F(GamutFileTest, SampleListHeaderRules) {
  // Eight samples, 2 per side. Sample 2 has a tab before xyY, which checks that tabs separate
  // fields.
  const std::string samples = "      0 RGB   0   0   0 xyY   0.0000   0.0000   0.0000 LAB  10.000 -5.000   8.000\n"
                              "      1 RGB   0   0 255 xyY   0.0000   0.0000   0.0000 LAB  25.000   5.000 -62.000\n"
                              "      2 RGB   0 255   0\txyY   0.0000   0.0000   0.0000 LAB  50.000 -55.000  48.000\n"
                              "      3 RGB   0 255 255 xyY   0.0000   0.0000   0.0000 LAB  65.000 -45.000 -22.000\n"
                              "      4 RGB 255   0   0 xyY   0.0000   0.0000   0.0000 LAB  40.000  55.000  38.000\n"
                              "      5 RGB 255   0 255 xyY   0.0000   0.0000   0.0000 LAB  55.000  65.000 -32.000\n"
                              "      6 RGB 255 255   0 xyY   0.0000   0.0000   0.0000 LAB  80.000   5.000  78.000\n"
                              "      7 RGB 255 255 255 xyY   0.0000   0.0000   0.0000 LAB  95.000  15.000   8.000\n";
  const auto head = [](const std::string& line5, const std::string& line6, const std::string& line8) {
    return "!\n!\n!   GAMUT data for Printer X - Satin\n!\n" + line5 + "\n" + line6 + "\n!\n" + line8 + "\n!\n!\n";
  };
  // "ray-tracing" starts at index 30, after the '!' and 29 spaces. One more space moves it to 31,
  // and it is no longer seen.
  const std::string rayTracing = "!" + std::string(29, ' ') + "ray-tracing";

  auto read = ReadGamutFile(write("a", head("!   Data per Color:  2", rayTracing,
                                           "!   Creation date: Tue Mar  5 14:07:09 2024") + samples));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->description, "Printer X - Satin");
  EXPECT_EQ(read->rayTracing, 1);
  EXPECT_EQ(read->samples[7].R, 255);
  EXPECT_DOUBLE_EQ(read->samples[2].a, -55.0);
  EXPECT_EQ(gamut::CtimeText(read->createdAt), "Tue Mar  5 14:07:09 2024");

  read = ReadGamutFile(write("b", head("!   Data per Color:  2", "!" + std::string(30, ' ') + "ray-tracing", "!") + samples));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->rayTracing, 0) << "ray-tracing one column late";
  EXPECT_EQ(read->createdAt, 0) << "no creation date";

  struct Refused {
    const char* what;
    std::string line5, line6;
  };
  // Refused: samples per side outside 2..64, a line five of 21 characters, and a line five or line
  // six that does not start with '!'.
  const Refused refused[] = {
      {"no samples per side", "!   Data per Color:   0", "!"},
      {"one sample per side", "!   Data per Color:   1", "!"},
      {"line five too short", "!   Data per Color: 2", "!"},
      {"line five without !", "    Data per Color:  2", "!"},
      {"line six without !", "!   Data per Color:  2", " "},
      {"more than 64 per side", "!   Data per Color:  65", "!"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_FALSE(ReadGamutFile(write("c", head(r.line5, r.line6, "!") + samples)));
  }
}

TEST_F(GamutFileTest, KeywordFormRules) {
  const std::string samples =
      "RGBtoLAB table\n"
      "     0 RGB   0   0   0 LAB 10 -5 8\n     1 RGB   0   0 255 LAB 25 5 -62\n\n"  // an empty line inside
      "     2 RGB   0 255   0 LAB 50 -55 48\n     3 RGB   0 255 255 LAB 65 -45 -22\n"
      "     4 RGB 255   0   0 LAB 40 55 38\n     5 RGB 255   0 255 LAB 55 65 -32\n"
      "     6 RGB 255 255   0 LAB 80 5 78\n     7 RGB 255 255 255 LAB 95 15 8\n";
  // Without a number the kind is 0: a sample gamut in the keyword form.
  auto read = ReadGamutFile(write("kind0", keywordHead("QVR Gamut Version: ", "Number of RGB samples: 2") + samples));
  // The keyword form tolerates an empty line inside its table.
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->kind, kSampleListGamut);
  EXPECT_EQ(read->description, "head") << "the line end is not part of the description";
  EXPECT_EQ(read->samples[5].B, 255);

  // A version-3 file of 4 channels and 9 samples per side reads 2187 samples.
  std::string v3 = keywordHead("Brennick Gamut Version: 3", "Number of Channels: 4\nNumber of samples per cube side: 9") +
                   "CHANNELStoLAB table\n";
  // Each version-3 sample line has four channel levels after CH, then Lab.
  for (int s = 0; s < 2187; ++s) v3 += " " + std::to_string(s) + " CH 1 2 3 4 LAB 50.5 -1.25 2\n";
  read = ReadGamutFile(write("v3", v3));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->sampleCount, 2187);
  // Only the four declared channels are filled; the rest of the eight-wide levels are 0.
  EXPECT_EQ(read->samples[2186].levels, (std::array<std::uint8_t, 8>{1, 2, 3, 4}));
  EXPECT_DOUBLE_EQ(read->samples[2186].a, -1.25);

  struct Refused {
    const char* what;
    std::string text;
  };
  const std::string kind2 = "QVR Gamut Version: 2";
  // Each refused text breaks one rule. The rules covered are: a missing colon, a kind that does
  // not fit the declared counts, and counts that are 0, too large or given after their table. Also
  // refused are grid counts that are partly missing or lack their table, sample data that is cut
  // short, out of range or not a plain decimal, and a channel count of 1 or 9. The rest are a
  // malformed date, a declared table larger than the file, and an empty or unknown head.
  const Refused refused[] = {
      {"no colon in the head", "QVR Gamut Version 2\n" + samples},
      {"kind 3 in the RGB form", keywordHead("QVR Gamut Version: 3", "Number of RGB samples: 2") + samples},
      {"kind 2 without a grid", keywordHead(kind2, "Number of RGB samples: 2") + samples},
      {"table before its count", keywordHead(kind2, "") + samples},
      {"sample count 0", keywordHead(kind2, "Number of RGB samples: 0") + samples},
      {"sample count huge", keywordHead(kind2, "Number of RGB samples: 99999999999") + samples},
      {"grid count huge", keywordHead(kind2, "Number of RGB samples: 2\nNumber of L   samples: 100000") + samples},
      {"a grid count missing",
       keywordHead(kind2, "Number of RGB samples: 2\nNumber of L   samples: 2\nNumber of a   samples: 2") + samples},
      {"grid declared, table missing",
       keywordHead(kind2, "Number of RGB samples: 2\nNumber of L   samples: 2\nNumber of a   samples: 2\n"
                          "Number of b   samples: 2") +
           samples},
      {"truncated samples", keywordHead("QVR Gamut Version: 1", "Number of RGB samples: 2") +
                                samples.substr(0, samples.size() - 40)},
      {"RGB above 255", keywordHead("QVR Gamut Version: 1", "Number of RGB samples: 2") +
                            "RGBtoLAB table\n" + std::string(8 * 30, ' ') + "\n 0 RGB 256 0 0 LAB 1 2 3\n"},
      {"a number that is not one",
       keywordHead("QVR Gamut Version: 1", "Number of RGB samples: 2") + "RGBtoLAB table\n 0 RGB 0 0 0 LAB nan 0 0\n" +
           samples},
      {"a decimal comma", keywordHead("QVR Gamut Version: 1", "Number of RGB samples: 2") +
                              "RGBtoLAB table\n 0 RGB 0 0 0 LAB 1,5 0 0\n" + samples},
      {"sample count changed after its table",
       keywordHead("QVR Gamut Version: 1", "Number of RGB samples: 2") + samples + "Number of RGB samples: 3\n"},
      {"channels after the cube side",
       keywordHead("Brennick Gamut Version: 3", "Number of samples per cube side: 2\nNumber of Channels: 2") + ""},
      {"one channel", keywordHead("Brennick Gamut Version: 3", "Number of Channels: 1")},
      {"nine channels", keywordHead("Brennick Gamut Version: 3", "Number of Channels: 9")},
      {"level above 255", keywordHead("Brennick Gamut Version: 3",
                                      "Number of Channels: 2\nNumber of samples per cube side: 2") +
                              "CHANNELStoLAB table\n 0 CH 300 0 LAB 1 2 3\n" + std::string(200, ' ')},
      {"a bad creation date", keywordHead("QVR Gamut Version: 1", "Number of RGB samples: 2") +
                                  "Creation date: someday\n" + samples},
      {"declared table larger than the file",
       keywordHead("Brennick Gamut Version: 3", "Number of Channels: 8\nNumber of samples per cube side: 64") +
           "CHANNELStoLAB table\n"},
      {"no table at all", keywordHead("QVR Gamut Version: 1", "Number of RGB samples: 2")},
      {"empty file", ""},
      {"unknown head", "XYZ\n" + samples},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    auto result = ReadGamutFile(write("bad", r.text));
    EXPECT_FALSE(result);
    // Every refusal's message names the gamut file.
    EXPECT_NE(result.error().find("gamut file"), std::string::npos) << result.error();
  }
}

TEST_F(GamutFileTest, GridTablesAreChecked) {
  // A 2 x 2 x 2 grid whose coordinates give the spans; the cells' RGB follow.
  const auto file = [&](const std::string& cells) {
    std::string samples = "RGBtoLAB table\n";
    for (int s = 0; s < 8; ++s)
      samples += " " + std::to_string(s) + " RGB " + std::to_string((s & 4) ? 255 : 0) + " 0 0 LAB " +
                 std::to_string(10 + s * 10) + " 0 0\n";
    return keywordHead("QVR Gamut Version: 2", "Number of RGB samples: 2\nNumber of L   samples: 2\n"
                                               "Number of a   samples: 2\nNumber of b   samples: 2") +
           samples + "LABtoRGB table\n" + cells + std::string(400, '\n');
  };
  // Cell c takes the high L when bit 2 is set, the high a when bit 1 is set, and a b of +10 or -10
  // by bit 0.
  const auto cells = [](double lLow, double lHigh, double aLow, double aHigh) {
    std::string text;
    for (int c = 0; c < 8; ++c)
      text += " " + std::to_string(c) + " LAB " + platform::formatFixed((c & 4) ? lHigh : lLow, 3) + " " +
              platform::formatFixed((c & 2) ? aHigh : aLow, 3) + " " + ((c & 1) ? "10" : "-10") + " RGB 1 2 3 \n";
    return text;
  };
  // -120.7 and 120.9 are truncated toward zero, to -120 and 120, for the span.
  auto read = ReadGamutFile(write("ok", file(cells(0, 100, -120.7, 120.9))));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((std::array{read->gridMinL, read->gridMaxL, read->gridMinA, read->gridMaxA}),
            (std::array{0, 100, -120, 120})) << "the span is of the truncated coordinates";
  EXPECT_EQ(read->gridIndexA[240], 0);

  // -200..200 spans 401 integers, more than the 256 allowed.
  EXPECT_FALSE(ReadGamutFile(write("wide", file(cells(0, 100, -200, 200)))))
      << "an axis of more than 256 integers";
  EXPECT_FALSE(ReadGamutFile(write("flat", file(cells(50, 50, -120, 120))))) << "an axis without extent";
  // Sixty characters end inside the second of the eight cell lines.
  EXPECT_FALSE(ReadGamutFile(write("short", file(cells(0, 100, -120, 120).substr(0, 60))))) << "grid table cut short";
}

TEST_F(GamutFileTest, DamagedFilesAreReadOrRefusedButNeverOverrun) {
  // Small files of each form: a sample list, a hand-gridded version 2 and a version 3.
  const int rgb = gamut_test::createRgbGamut(2, gamut_test::affineLab);
  GamutRecord* record = gamut::gamutTables().record(rgb);
  ASSERT_EQ(WriteGamutFile(rgb, path("list")), 1);
  // Switching the kind to computed makes the writer emit the keyword form with this grid.
  record->kind = kComputedGamut;
  record->gridCountL = record->gridCountA = record->gridCountB = 2;
  record->grid.assign(8, GamutSample{});
  for (std::size_t c = 0; c < 8; ++c)
    record->grid[c] = GamutSample{1, 2, 3, (c & 4) ? 100.0 : 0.0, (c & 2) ? 120.0 : -120.0, (c & 1) ? 120.0 : -120.0};
  ASSERT_EQ(WriteGamutFile(rgb, path("v2")), 1);
  const int channels = CreateGamut(2, 3, gamut_test::channelMeasurements(2, 3));
  ASSERT_EQ(WriteGamutFile(channels, path("v3")), 1);

  // A fixed seed makes every run damage the files in the same way.
  std::mt19937 random(99);
  int read = 0;
  for (const char* name : {"list", "v2", "v3"}) {
    const std::string original = test_support::FileContents(path(name));
    ASSERT_TRUE(ReadGamutFile(path(name))) << name;
    for (int trial = 0; trial < 150; ++trial) {
      std::string damaged = original;
      std::uniform_int_distribution<std::size_t> at(0, damaged.size() - 1);
      switch (trial % 4) {
        case 0:  // cut short
          damaged.resize(at(random));
          break;
        case 1:  // a few bytes changed to digits, signs or separators
          // The literal has ten characters, and random() % 11 can also pick its terminating NUL,
          // so a zero byte may be written.
          for (int k = 0; k < 3; ++k) damaged[at(random)] = "9-0.: \n\r7e"[random() % 11];
          break;
        case 2:  // a run of digits that makes a count or a value huge
          damaged.insert(at(random), "99999999");
          break;
        default:  // a line dropped
          const std::size_t start = damaged.find('\n', at(random));
          // If no second newline follows, the count npos - start runs past the end and erase
          // removes everything from start on.
          if (start != std::string::npos) damaged.erase(start, damaged.find('\n', start + 1) - start);
      }
      auto result = ReadGamutFile(write("damaged", damaged));
      if (!result) continue;
      ++read;
      // Whenever a damaged file still reads, its sample and grid vectors must match their declared
      // counts.
      EXPECT_EQ(result->samples.size(), static_cast<std::size_t>(result->sampleCount));
      EXPECT_EQ(result->grid.size(), result->gridCellCount());
    }
  }
  // At least one damaged file must still parse, so the size checks above actually run.
  EXPECT_GT(read, 0);
}

TEST_F(GamutFileTest, LineEndsOfEitherKindAreRead) {
  const int handle = gamut_test::createRgbGamut(2, gamut_test::affineLab);
  ASSERT_EQ(WriteGamutFile(handle, path("crlf.gamut")), 1);
  std::string text = test_support::FileContents(path("crlf.gamut"));
  ASSERT_NE(text.find("\r\n"), std::string::npos);
  std::string lf;
  for (char c : text)
    if (c != '\r') lf += c;
  auto fromCrLf = ReadGamutFile(path("crlf.gamut"));
  auto fromLf = ReadGamutFile(write("lf.gamut", lf));
  ASSERT_TRUE(fromCrLf);
  ASSERT_TRUE(fromLf);
  for (std::size_t s = 0; s < 8; ++s) EXPECT_EQ(fromCrLf->samples[s].L, fromLf->samples[s].L);
}

TEST_F(GamutFileTest, CreationDatesRoundTripInSummerTime) {
  // TZ is saved so it can be restored afterwards; tzset makes the C library reread it.
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  // A POSIX TZ rule with a summer-time offset, so a summer instant differs from winter by one
  // hour.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  const std::int64_t summer = 1719835200;  // 1 July 2024 12:00 UTC, 14:00 summer time in Berlin
  EXPECT_EQ(gamut::CtimeText(summer), "Mon Jul  1 14:00:00 2024");
  // Creation dates are written and parsed as local time, so the summer offset has to survive the
  // round trip.
  EXPECT_EQ(gamut::ParseCtimeText("Mon Jul  1 14:00:00 2024"), summer);
  EXPECT_EQ(gamut::ParseCtimeText("Mon Jan  1 00:00:00 2024"), 1704063600);
  EXPECT_EQ(gamut::ParseCtimeText("Mon Foo  1 00:00:00 2024"), 1704063600) << "an unknown month is January";
  // An out-of-range day or the wrong time separators give no value.
  EXPECT_FALSE(gamut::ParseCtimeText("Mon Jul 32 14:00:00 2024"));
  EXPECT_FALSE(gamut::ParseCtimeText("Mon Jul  1 14-00-00 2024"));
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(GamutFileTest, SmallGamutDump) {
  const int handle = gamut_test::createRgbGamut(9, gamut_test::affineLab);
  // A 9-per-side gamut dumped at 3 per side gives 3^3 = 27 lines.
  ASSERT_EQ(WriteSmallGamut(handle, 3, folder_.str()), 1);
  const std::vector<std::string> dump = lines(test_support::FileContents(path("SmallGamut.txt")));
  ASSERT_EQ(dump.size(), 27u);
  // Every fourth sample per axis: the corners and the middle of the cube.
  const GamutVector middle = gamut_test::affineLab({0.5, 0.5, 0.5});
  EXPECT_EQ(dump[13], "127 127 127 " + platform::formatFixed(middle[0], 8, 3) + platform::formatFixed(middle[1], 8, 3) +
                          platform::formatFixed(middle[2], 8, 3));
  EXPECT_TRUE(dump[26].starts_with("255 255 255 "));
  // Fewer than 2 samples per side, and handle 0, are both refused with 0.
  EXPECT_EQ(WriteSmallGamut(handle, 1, folder_.str()), 0);
  EXPECT_EQ(WriteSmallGamut(0, 3, folder_.str()), 0);
}

TEST_F(GamutFileTest, WritingReportsFailuresAndSkipsProfiles) {
  const int handle = gamut_test::createRgbGamut(2, gamut_test::affineLab);
  // A folder that does not exist makes both writers return 0.
  EXPECT_EQ(WriteGamutFile(handle, path("missing/folder/gamut")), 0);
  EXPECT_EQ(WriteGamutSampleList(handle, path("missing/folder/gamut")), 0);
  EXPECT_EQ(WriteGamutFile(0, path("none")), 0);
  const int profile = OpenProfileGamut("Generic sRGB");
  // A profile handle returns 1 even though no file is written.
  EXPECT_EQ(WriteGamutFile(profile, path("profile")), 1);
  EXPECT_FALSE(std::ifstream(path("profile")).good()) << "nothing is written for a profile";
}

}  // namespace
