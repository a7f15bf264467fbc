// The calibration page's patch tables and geometry, and the pages written for printing:
// the density test, the colour calibration page and the version-700 evaluation page,
// checked against golden files of synthetic 4- and 8-ink calibrations. Every written line
// also reads back through the shared PageScript tokenizer and formats to the same text.
//
// Set CALIBRATION_UPDATE_GOLDEN=1 to write the golden files again after a deliberate
// change.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_v600.h"
#include "calibration/pages/measuring_pages.h"
#include "calibration/pages/page_labels.h"
#include "layout/page_script.h"
#include "tests/support/calibration/calibration_fixture.h"

namespace {

using calibration_test::CalibrationFolder;
using calibration_test::SyntheticCalibration;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Rgb = std::array<std::uint8_t, 3>;

const std::vector<std::string> kPageInks = {"Black", "Cyan", "Magenta", "Yellow"};
// Eight ink positions in six channels: the light inks print with their dark inks.
const std::vector<std::string> kEightInks = {"Black",      "Cyan",          "Magenta", "Yellow",
                                             "Light Cyan", "Light Magenta", "Red",     "Blue"};

class CalibrationPages : public calibration_test::CalibrationFolderTest {
 protected:
  static std::unique_ptr<KLT_CLASS_V600> open(const std::vector<std::string>& inks, std::int32_t version = 681,
                                              std::int32_t state = 2) {
    SyntheticCalibration::Options o;
    o.name = "Pages";
    o.version = version;
    o.inks = inks;
    o.state = state;
    SyntheticCalibration::Write(o);
    std::unique_ptr<KLT_CLASS> opened = OpenCalibration(o.name, 4);
    EXPECT_NE(opened, nullptr) << GetCalibrationError();
    auto* typed = dynamic_cast<KLT_CLASS_V600*>(opened.get());
    if (typed == nullptr) return nullptr;
    opened.release();
    return std::unique_ptr<KLT_CLASS_V600>(typed);
  }

  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(line);
    }
    return out;
  }

  // Compares with the golden file (or writes it), and reads every line back.
  static void expectGolden(const std::string& text, const std::string& file) {
    const std::string path = std::string(CALIBRATION_GOLDEN_DIR) + "/" + file;
    if (std::getenv("CALIBRATION_UPDATE_GOLDEN") != nullptr) {
      std::ofstream(path, std::ios::binary) << text;
    } else {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream golden;
      golden << in.rdbuf();
      EXPECT_EQ(text, golden.str()) << file;
    }
    for (const std::string& line : lines(text)) {
      platform::Result<page_script::Item> item = page_script::parseLine(line);
      ASSERT_TRUE(item) << line << ": " << item.error();
      EXPECT_EQ(page_script::formatLine(*item), line);
    }
  }
};

// ---- Geometry --------------------------------------------------------------------------

// Row labels go on past two letters instead of running out of the alphabet.
TEST(CalibrationPageLabels, PatchRowsAreLabelledWithoutRunningOutOfLetters) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "A"}, {25, "Z"}, {26, "AA"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
  for (const auto& [row, label] : cases) EXPECT_EQ(calibration_pages::PatchRowLabel(row), label) << row;
}

TEST_F(CalibrationPages, PatchRangeOfSmallAndLargeGrids) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(kPageInks);
  ASSERT_NE(calibration, nullptr);
  calibration->SetPatchesPerRow(24);
  // Small grids: three blocks each way with a header row above each; large grids: a
  // header row before every nine rows of patches.
  for (auto [grid, columns, rows] : {std::tuple{9, 28, 30}, std::tuple{2, 7, 9}, std::tuple{13, 25, 92 + 11},
                                     std::tuple{10, 25, 42 + 5}, std::tuple{33, 25, 1498 + 167}}) {
    int c = 0, r = 0;
    calibration->GetPatchRange(grid, c, r);
    EXPECT_EQ(std::pair(c, r), std::pair(columns, rows)) << grid;
  }
}

TEST_F(CalibrationPages, Version700LaysOutItsMixingChart) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(kPageInks, 700);
  ASSERT_NE(calibration, nullptr);
  // 729 colours for each of the three channels after black, 24 a row: 92 patch rows and
  // a header row before every ten.
  EXPECT_EQ(calibration->SetGridSize(9, 24), 102);
  EXPECT_EQ(calibration->parms.gridSize, 9);
  EXPECT_EQ(calibration->calibrationPage.header.columns, 25);
  EXPECT_EQ(calibration->calibrationPage.header.rows, 102);
  EXPECT_EQ(calibration->calibrationPage.records.size(), 25U * 102U);
  // The other versions only keep the grid size.
  std::unique_ptr<KLT_CLASS_V600> older = open(kPageInks, 681);
  const CalibrationPage page = older->calibrationPage;
  older->SetGridSize(5, 24);
  EXPECT_EQ(older->parms.gridSize, 5);
  EXPECT_EQ(older->calibrationPage, page);
}

// ---- Small grids -------------------------------------------------------------------------

TEST_F(CalibrationPages, SmallGridOfNineHoldsEveryBlueLevelInItsBlocks) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(kPageInks);
  ASSERT_NE(calibration, nullptr);
  ASSERT_EQ(calibration->BuildSmallPatchGrid(9), 1);
  const CalibrationPage& page = calibration->calibrationPage;
  ASSERT_EQ(page.header.columns, 28);
  ASSERT_EQ(page.header.rows, 30);
  EXPECT_EQ(page.records[29].rgb(), (Rgb{0, 0, 0}));
  EXPECT_EQ(page.record(9, 27)->rgb(), (Rgb{255, 255, 191}));
  // Block (row 1, column 2) holds blue level 1 + 3 x 2 = 7.
  EXPECT_EQ(page.record(11, 19)->rgb(), (Rgb{0, 0, 223}));
  for (int header : {0, 10, 20}) {
    EXPECT_EQ(page.record(header, 0)->label(), "--");
    EXPECT_EQ(page.record(header, 1)->label(), "1");
    EXPECT_EQ(page.record(header, 27)->label(), "27");
  }
  EXPECT_EQ(page.record(1, 0)->label(), "A");
  EXPECT_EQ(page.record(29, 0)->label(), "AA");  // the 27th patch row

  // Every patch prints its colour through the calibration's separation.
  const PatchRecord& patch = *page.record(14, 5);
  EXPECT_EQ(patch.kind(), kPatchColour);
  EXPECT_EQ(patch.bytes()[2], 1);
  const Rgb rgb = patch.rgb();
  std::array<std::uint8_t, 4> inks{};
  calibration->RgbToInks(rgb[0], rgb[1], rgb[2], inks);
  EXPECT_THAT(inks, ElementsAre(patch.inkValue(0), patch.inkValue(1), patch.inkValue(2), patch.inkValue(3)));
  EXPECT_EQ(patch.inkValue(4), 0);
}

TEST_F(CalibrationPages, EverySmallGridHoldsItsWholeCubeOnceAndWhiteBeyond) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(kPageInks);
  ASSERT_NE(calibration, nullptr);
  for (int n = 2; n <= 9; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(calibration->BuildPatchGrid(n), 1);
    const CalibrationPage& page = calibration->calibrationPage;
    std::multiset<Rgb> colours;
    int white = 0;
    for (int row = 0; row < page.header.rows; ++row) {
      if (row % (n + 1) == 0) continue;
      for (int column = 1; column < page.header.columns; ++column) {
        const int blueLevel = (row - row / (n + 1) - 1) / n + 3 * ((column - 1) / n);
        if (blueLevel >= n) {
          EXPECT_EQ(page.record(row, column)->rgb(), (Rgb{255, 255, 255})) << row << "," << column;
          ++white;
        } else {
          colours.insert(page.record(row, column)->rgb());
        }
      }
    }
    // Each level of the cube once, the top one at 255 whatever n.
    std::multiset<Rgb> cube;
    for (int r = 0; r < n; ++r)
      for (int g = 0; g < n; ++g)
        for (int b = 0; b < n; ++b)
          cube.insert({static_cast<std::uint8_t>(r * 255 / (n - 1)), static_cast<std::uint8_t>(g * 255 / (n - 1)),
                       static_cast<std::uint8_t>(b * 255 / (n - 1))});
    EXPECT_EQ(colours, cube);
    EXPECT_EQ(white, (9 - n) * n * n);
  }
}

// ---- Large grids -------------------------------------------------------------------------

TEST_F(CalibrationPages, LargeGridFillsPatchRowsInCubeOrderThenWhite) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(kPageInks);
  ASSERT_NE(calibration, nullptr);
  calibration->SetPatchesPerRow(24);
  ASSERT_EQ(calibration->BuildPatchGrid(10), 1);
  const CalibrationPage& page = calibration->calibrationPage;
  ASSERT_EQ(page.header.columns, 25);
  ASSERT_EQ(page.header.rows, 47);
  std::vector<Rgb> placed;
  std::vector<std::string> codes;
  for (int row = 0; row < page.header.rows; ++row) {
    if (row % 10 == 0) {
      EXPECT_EQ(page.record(row, 0)->label(), "--") << row;
      EXPECT_EQ(page.record(row, 24)->label(), "24") << row;
      continue;
    }
    codes.push_back(page.record(row, 0)->label());
    for (int column = 1; column < 25; ++column) placed.push_back(page.record(row, column)->rgb());
  }
  ASSERT_EQ(codes.size(), 42U);
  EXPECT_EQ(codes[25], "Z");
  EXPECT_EQ(codes[26], "AA");
  EXPECT_EQ(codes[41], "AP");
  // Red outermost, blue innermost; 1000 colours, then white to the end of the last row.
  EXPECT_EQ(placed[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(placed[1], (Rgb{0, 0, 28}));
  EXPECT_EQ(placed[10], (Rgb{0, 28, 0}));
  EXPECT_EQ(placed[100], (Rgb{28, 0, 0}));
  EXPECT_EQ(placed[999], (Rgb{255, 255, 255}));
  EXPECT_EQ(placed[998], (Rgb{255, 255, 226}));
  for (std::size_t i = 1000; i < placed.size(); ++i) EXPECT_EQ(placed[i], (Rgb{255, 255, 255})) << i;
}

TEST_F(CalibrationPages, GridsThatCannotBeBuiltAreRefusedAndThePageKept) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(kPageInks);
  ASSERT_NE(calibration, nullptr);
  calibration->SetPatchesPerRow(24);
  ASSERT_EQ(calibration->BuildPatchGrid(3), 1);
  const CalibrationPage page = calibration->calibrationPage;
  for (int grid : {1, 0, -4, 65, 1000}) {
    ClearCalibrationError();
    EXPECT_EQ(calibration->BuildPatchGrid(grid), 0) << grid;
    EXPECT_THAT(GetCalibrationError(), HasSubstr("grid size")) << grid;
    EXPECT_EQ(calibration->calibrationPage, page);
  }
}

// ---- The density test ----------------------------------------------------------------------

TEST_F(CalibrationPages, DeletingTheDensityTestDropsItsRecordsAndFile) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(kPageInks);
  ASSERT_NE(calibration, nullptr);
  const auto file = CalibrationFolder("Pages") / "density_test";
  ASSERT_TRUE(std::filesystem::exists(file));
  calibration->DeleteDensityTest();
  EXPECT_TRUE(calibration->densityTest.records.empty());
  EXPECT_FALSE(std::filesystem::exists(file));
  calibration->DeleteDensityTest();  // a missing file is no error
  EXPECT_FALSE(std::filesystem::exists(file));
}

// ---- Pages for printing ---------------------------------------------------------------------

TEST_F(CalibrationPages, DensityTestPagesMatchTheirGoldenFiles) {
  struct Case {
    std::vector<std::string> inks;
    int size;
    double pageWidth;
    std::string modeText;
    std::string file;
  };
  const std::vector<Case> cases = {
      {kPageInks, 1, 1000, "", "density_test_4_inks_small.txt"},
      {kEightInks, 3, 1000, "", "density_test_8_inks_large.txt"},
      {kPageInks, 4, 300, "720x720 dpi, 8 passes", "density_test_4_inks_scan.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<KLT_CLASS_V600> calibration = open(c.inks);
    ASSERT_NE(calibration, nullptr);
    calibration_pages::DensityTestPageOptions options;
    options.size = c.size;
    options.pageWidth = c.pageWidth;
    options.testNumber = 3;
    options.calibrationName = calibration->name;
    options.dateText = "Sun Dec 13 14:35:34 2026";
    options.modeText = c.modeText;
    options.valueCount = static_cast<int>(c.inks.size());
    std::ostringstream out;
    calibration_pages::WriteDensityTestPage(out, calibration->densityTest, options);
    expectGolden(out.str(), c.file);
    CloseCalibration(std::move(calibration));
    calibration_test::RemoveAllCalibrations();
  }
}

TEST_F(CalibrationPages, DensityTestGeometryBySize) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(kPageInks);
  ASSERT_NE(calibration, nullptr);
  // Row 1 of the test: the black header at column 0 and its 100 % patch at column 1.
  auto page = [&](int size, double width, std::string mode) {
    calibration_pages::DensityTestPageOptions options;
    options.size = size;
    options.pageWidth = width;
    options.modeText = std::move(mode);
    options.valueCount = 4;
    std::ostringstream out;
    calibration_pages::WriteDensityTestPage(out, calibration->densityTest, options);
    return lines(out.str());
  };
  auto find = [](const std::vector<std::string>& all, const std::string& prefix) {
    for (const std::string& line : all)
      if (line.rfind(prefix, 0) == 0) return line;
    return std::string("none: ") + prefix;
  };
  // 25 columns on a 1000 mm page: cells of 25 mm (970 / 25 capped), rows of 20 x size mm.
  std::vector<std::string> small = page(1, 1000, "");
  EXPECT_THAT(small[0], HasSubstr("TEXT:15,0,625,6,0,LEFT,"));
  EXPECT_EQ(find(small, "COLOR:40.00,27,"), "COLOR:40.00,27,24.00,19,CHANNEL,255,0,0,0,");
  std::vector<std::string> large = page(3, 1000, "");
  EXPECT_EQ(find(large, "COLOR:40.00,67,"), "COLOR:40.00,67,24.00,59,CHANNEL,255,0,0,0,");
  // On a 300 mm page: 270 / 25 = 10 mm cells. The scan form shifts patches by 10 mm and
  // follows each with a strip of the first channel; the mode line moves the rows down.
  std::vector<std::string> scan = page(4, 300, "mode");
  EXPECT_EQ(scan[0], "TEXT:15,0,260,6,0,LEFT,Density test (0):  - ");
  EXPECT_EQ(scan[1], "TEXT:15,7,260,6,0,LEFT,mode");
  EXPECT_EQ(find(scan, "COLOR:35.00,34,"), "COLOR:35.00,34,8.40,19,CHANNEL,255,0,0,0,");
  EXPECT_EQ(find(scan, "COLOR:44.20,34,"), "COLOR:44.20,34,0.85,19,CHANNEL,255,0,0,0,");
  // The paper cell is widened by the shift instead of moved.
  EXPECT_EQ(find(scan, "COLOR:15.00,14,"), "COLOR:15.00,14,19.00,19,CHANNEL,192,192,0,0,");
  // At sizes 1 to 3 only light patches get a strip: the yellow 1 % patch does, black
  // 100 % does not.
  EXPECT_EQ(find(small, "COLOR:639.00,87,"), "COLOR:639.00,87,1,19,CHANNEL,255,0,0,0,");
  EXPECT_EQ(find(small, "COLOR:64.00,27,"), "none: COLOR:64.00,27,");
}

TEST_F(CalibrationPages, CalibrationPageMatchesItsGoldenFile) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(kPageInks, 681, 5);
  ASSERT_NE(calibration, nullptr);
  ASSERT_EQ(calibration->BuildPatchGrid(3), 1);
  calibration_pages::CalibrationPageOptions options;
  options.chipWidth = 12;
  options.chipHeight = 10;
  options.calibrationName = calibration->name;
  options.dateText = "Sun Dec 13 14:35:34 2026";
  options.valueCount = calibration->channelCount;
  std::ostringstream out;
  calibration_pages::WriteCalibrationPage(out, calibration->calibrationPage, options);
  const std::vector<std::string> all = lines(out.str());
  // A row that starts with its label has its patches moved past it.
  EXPECT_EQ(all[11], "TEXT:15,19,11,4,0,LEFT,A");
  EXPECT_THAT(all[12], HasSubstr("COLOR:42,17,10.40,9,CHANNEL,"));
  expectGolden(out.str(), "calibration_page_4_inks.txt");
}

TEST_F(CalibrationPages, EvaluationPagesMatchTheirGoldenFiles) {
  for (auto [inks, width, offset, file] :
       {std::tuple{kPageInks, 1000, 0, "evaluation_page_4_inks.txt"},
        std::tuple{kEightInks, 600, 5, "evaluation_page_8_inks_narrow.txt"}}) {
    SCOPED_TRACE(file);
    std::unique_ptr<KLT_CLASS_V600> calibration = open(inks, 700);
    ASSERT_NE(calibration, nullptr);
    std::ostringstream out;
    EXPECT_EQ(calibration->MakeEvaluationPage(out, offset, width), 0);
    std::vector<std::string> all = lines(out.str());
    ASSERT_GT(all.size(), 2U);
    // The title ends with the time of writing.
    EXPECT_THAT(all[0], HasSubstr("TEXT:0,0,300,6,0,LEFT,Evaluation test - Calibration Pages (v700 s2) - "));
    std::string text = out.str();
    text.replace(0, text.find('\r'), "TEXT:0,0,300,6,0,LEFT,Evaluation test - Calibration Pages (v700 s2) - <date>");
    expectGolden(text, file);
    CloseCalibration(std::move(calibration));
    calibration_test::RemoveAllCalibrations();
  }
}

TEST_F(CalibrationPages, EvaluationPageNarrowsBelow644AndClampsItsLevels) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(kPageInks, 700);
  ASSERT_NE(calibration, nullptr);
  auto page = [&](int offset, int width) {
    std::ostringstream out;
    calibration->MakeEvaluationPage(out, offset, width);
    std::vector<std::string> all = lines(out.str());
    all.erase(all.begin());  // the title's time
    return all;
  };
  // The first column heading: its width is the patch width, its text size follows.
  auto firstColumnHeading = [](const std::vector<std::string>& all) {
    for (const std::string& line : all)
      if (line.rfind("TEXT:21,54,", 0) == 0) return line;
    return std::string();
  };
  EXPECT_EQ(firstColumnHeading(page(0, 644)), "TEXT:21,54,10,3,0,CENTER,100%");
  EXPECT_EQ(firstColumnHeading(page(0, 643)), "TEXT:21,54,5,2,0,CENTER,100%");
  EXPECT_EQ(firstColumnHeading(page(2, 1000)), "TEXT:21,54,10,3,0,CENTER,90%");
  // Offsets beyond the level table take its last seven levels.
  EXPECT_EQ(page(9, 1000), page(5, 1000));
  EXPECT_EQ(page(-3, 1000), page(0, 1000));
}

TEST_F(CalibrationPages, EvaluationPageNeedsThreeChannels) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open({"Black", "Cyan"}, 700);
  ASSERT_NE(calibration, nullptr);
  std::ostringstream out;
  EXPECT_EQ(calibration->MakeEvaluationPage(out, 0, 1000), 1);
  EXPECT_TRUE(out.str().empty());
  // Other versions have no evaluation page.
  std::unique_ptr<KLT_CLASS_V600> older = open(kPageInks, 681);
  EXPECT_EQ(older->MakeEvaluationPage(out, 0, 1000), 0);
  EXPECT_TRUE(out.str().empty());
}

}  // namespace
