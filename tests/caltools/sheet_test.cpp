// The sheets simulated instruments read: sheet files, and a spectrum on an instrument's own
// 10 nm grid.
#include <gtest/gtest.h>

#include <string>

#include "caltools/simulation/sheet.h"
#include "caltools/simulation/wavelength_samples.h"
#include "tests/support/scratch_folder.h"

namespace simulation {
namespace {

// Builds one sheet line of 16 space-separated values, `first` followed by 15 copies of `rest`. For
// example, Patch("0", "7") gives "0 7 7 … 7", which is why patches[1][15] reads back as 7.
std::string Patch(const std::string& first, const std::string& rest = "1") {
  std::string line = first;
  for (int i = 1; i < 16; ++i) line += " " + rest;
  return line;
}

TEST(SheetFile, WrittenSheetsReadBackExactly) {
  test_support::ScratchFolder scratch;
  Sheet sheet;
  Spectrum odd{};
  // Values such as 100/3 have no short decimal form, so the exact equality below holds only if
  // writing keeps every bit of each float.
  for (int i = 0; i < 16; ++i) odd[static_cast<std::size_t>(i)] = 100.0f / (i + 3);
  sheet.patches = {odd, Spectrum{}, odd};
  // 200 is the highest value a sheet accepts; 200.5 is refused below.
  sheet.patches[1].fill(200.0f);
  const auto file = scratch.path() / "sheet.txt";
  ASSERT_TRUE(WriteSheetFile(file, sheet).ok());
  platform::Result<Sheet> read = ReadSheetFile(file);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->patches, sheet.patches);
}

TEST(SheetFile, LinesEndEitherWayAndEmptyLinesAreSkipped) {
  test_support::ScratchFolder scratch;
  // A CRLF ending, an empty line and a line of only spaces and a tab sit between two patches, and
  // exactly two patches must come back.
  const auto file = scratch.writeFile("sheet.txt", Patch("12.5") + "\r\n\r\n  \t\n" + Patch("0", "7") + "\n");
  platform::Result<Sheet> read = ReadSheetFile(file);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->patches.size(), 2u);
  EXPECT_EQ(read->patches[0][0], 12.5f);
  EXPECT_EQ(read->patches[1][15], 7.0f);
}

TEST(SheetFile, AFileThatIsNoSheetIsRefusedWithTheLineAtFault) {
  struct Case {
    const char* what;
    std::string text;
    std::string mentions;
  };
  std::string tooMany;
  // Builds kMaxSheetPatches + 1 valid lines, one more than a sheet may hold.
  for (std::size_t i = 0; i <= kMaxSheetPatches; ++i) tooMany += "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
  const Case cases[] = {
      {"15 values", Patch("1").substr(2) + "\n", "line 1: 16 values expected, 15 found"},
      {"17 values", Patch("1") + "\n" + Patch("1") + " 1\n", "line 2: 16 values expected, 17 found"},
      {"a decimal comma", Patch("12,5") + "\n", "\"12,5\""},
      {"above 200", Patch("200.5") + "\n", "\"200.5\""},
      {"below 0", Patch("-0.1") + "\n", "\"-0.1\""},
      {"not a number", Patch("nan") + "\n", "\"nan\""},
      {"more than 100,000 patches", tooMany, "more than 100000 patches"},
  };
  test_support::ScratchFolder scratch;
  for (const Case& c : cases) {
    const auto file = scratch.writeFile("sheet.txt", c.text);
    platform::Result<Sheet> read = ReadSheetFile(file);
    ASSERT_FALSE(read) << c.what;
    // Each refusal must carry text naming the fault, so searching the error for `mentions` checks
    // the wording as well as the failure.
    EXPECT_NE(read.error().find(c.mentions), std::string::npos) << c.what << ": " << read.error();
  }
  // A file that does not exist is refused as well.
  EXPECT_FALSE(ReadSheetFile(scratch.path() / "missing.txt"));
}

TEST(SpectrumGrid, SamplesKeepTheirValuesBetweenAreInterpolatedAndTheEndsHold) {
  Spectrum spectrum{};
  // 10 + 2i² makes the steps between neighbours grow, so any curve other than the straight
  // midpoint would fail the checks at odd indices.
  for (int i = 0; i < 16; ++i) spectrum[static_cast<std::size_t>(i)] = 10.0f + 2.0f * i * i;
  // Starting at 360 with 39 samples, the grid ends at 360 + 38·10 = 740 nm.
  const std::vector<double> grid = SpectrumOn10nmGrid(spectrum, 360, 39);  // 360..740 nm
  ASSERT_EQ(grid.size(), 39u);
  // Wavelengths 360 to 390 lie below the first sample and repeat spectrum[0].
  for (int nm = 360; nm < 400; nm += 10) EXPECT_EQ(grid[(nm - 360) / 10], spectrum[0]) << nm;
  // Sample i lies at 400 + 20i nm, which is grid index 4 + 2i. For example, i = 15 gives index 34,
  // which is 700 nm.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(grid[4 + 2 * i], spectrum[static_cast<std::size_t>(i)]) << 400 + 20 * i;
  for (std::size_t i = 0; i < 15; ++i)
    EXPECT_DOUBLE_EQ(grid[5 + 2 * i], (spectrum[i] + spectrum[i + 1]) / 2.0) << 410 + 20 * i;
  // 710 to 740 nm, indices 35 to 38, repeat the last sample.
  for (int nm = 710; nm <= 740; nm += 10) EXPECT_EQ(grid[(nm - 360) / 10], spectrum[15]) << nm;
}

}  // namespace
}  // namespace simulation
