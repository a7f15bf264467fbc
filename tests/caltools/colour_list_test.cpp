/*
 * Checks the colour list kept in a calibration's spot chart. It covers print copies padded to
 * whole pages, row texts by record kind, filling and case-blind search, adding, deleting, and
 * importing with kind filters and conversion. The fake calibration writes a recognisable value
 * into every ink, so a converted record shows which input it came from. ColourList reads and
 * replaces calibration.spotChart, so the tests set that chart before Fill and inspect it
 * afterwards. Messages and queued answers go through the recording services.
 */
#include "caltools/colour_list/colour_list.h"

#include <gtest/gtest.h>

#include "calibration/object/klt_class.h"
#include "tests/support/recording_dialog_services.h"

namespace {

using namespace colour_list;
using caltools::MessageAnswer;

ColorPatchRecord Named(const std::string& name, std::uint8_t kind, std::uint8_t red = 0) {
  ColorPatchRecord record;
  record.setName(name);
  record.setKind(kind);
  record.setPresent(true);
  // Green 20 and blue 30 are fixed, so only the red byte tells records apart.
  record.setDisplayColour(red, 20, 30);
  return record;
}

ColorChartFile ListOf(const std::vector<ColorPatchRecord>& records) {
  ColorChartFile list = NewColourList();
  for (const auto& record : records) EXPECT_TRUE(list.appendPatch(record));
  return list;
}

// An RGB-to-ink conversion that writes the red byte into every ink, so a converted record
// shows where its values came from.
struct RecipeCalibration : KLT_CLASS {
  RecipeCalibration() { channelCount = 4; }
  void RgbToInks(int red, int, int, std::span<std::uint8_t> inks) override {
    for (int c = 0; c < channelCount; ++c) inks[c] = static_cast<std::uint8_t>(red);
  }
  int LabToInks(float L, float, float, std::span<std::uint8_t> inks) override {
    for (int c = 0; c < channelCount; ++c) inks[c] = static_cast<std::uint8_t>(L);
    return 0;
  }
  int LabToDevice(float L, float, float, int& red, int& green, int& blue) override {
    // Lightness becomes an equal grey: L 50 gives 127, because 127.5 is truncated.
    red = green = blue = static_cast<int>(L * 2.55f);
    return 0;
  }
};

struct ColourListTest : ::testing::Test {
  RecipeCalibration calibration;
  caltools::RecordingDialogServices services;
  ColourList list{calibration, services};
};

TEST(ColourListPrint, CopyIsPaddedToWholePagesAndKeepsTheListCount) {
  struct Case {
    std::size_t records;
    int columns, rows;
    std::size_t expected;
  };
  // 25 records in a 10 x 10 grid pad to one page of 100. Exactly 100 records get a second page,
  // since the last patch must stay not present. One record in 1 x 1 gives 2, and 3 records in a
  // 255 x 1 grid give 255. Each chip adds 20 to the page size.
  const Case cases[] = {{25, 10, 10, 100}, {100, 10, 10, 200}, {1, 1, 1, 2}, {3, 255, 1, 255}};
  for (const Case& c : cases) {
    ColorChartFile source = NewColourList();
    for (std::size_t i = 0; i < c.records; ++i) ASSERT_TRUE(source.appendPatch(Named("C" + std::to_string(i), 1)));
    const auto copy = MakePrintCopy(source, c.columns, c.rows);
    ASSERT_TRUE(copy) << c.records;
    EXPECT_EQ(copy->chart.patchCount(), c.expected) << c.records;
    EXPECT_EQ(copy->listCount, c.records);
    EXPECT_EQ(copy->chart.record().columns(), c.columns);
    EXPECT_EQ(copy->chart.record().pageWidth(), c.columns * 20);
    EXPECT_EQ(copy->chart.record().pageHeight(), c.rows * 20);
    EXPECT_FALSE(copy->chart.patches().back().present());
  }
  // A grid of no chips, or wider than the chart record's byte, is refused.
  for (auto [columns, rows] : {std::pair{0, 10}, {10, 0}, {256, 1}, {-1, 5}})
    EXPECT_FALSE(MakePrintCopy(NewColourList(), columns, rows)) << columns << " x " << rows;
}

TEST(ColourListRows, TextsByKind) {
  ColorPatchRecord lab = Named("Grey", kKindLab);
  lab.setFloatValue(0, 50), lab.setFloatValue(1, 0), lab.setFloatValue(2, 0);
  const RowTexts labTexts = RowTextsOf(lab);
  // Lab values are shown with two decimals and leave the RGB texts empty. RGB 255, 20, 30 shows as
  // hex FF141E. Only the ink kind is marked spot.
  EXPECT_EQ(labTexts.lab, (std::array<std::string, 3>{"50.00", "0.00", "0.00"}));
  EXPECT_EQ(labTexts.rgb[0], "");
  EXPECT_FALSE(labTexts.spot);

  const RowTexts rgb = RowTextsOf(Named("Red", kKindRgb, 255));
  EXPECT_EQ(rgb.rgb, (std::array<std::string, 3>{"255", "20", "30"}));
  EXPECT_EQ(rgb.hex, "FF141E");
  EXPECT_EQ(rgb.code.size(), 5u);
  EXPECT_FALSE(rgb.spot);
  EXPECT_TRUE(RowTextsOf(Named("Ink", kKindInks)).spot);
}

TEST_F(ColourListTest, LabRecordIsShownInTheCalibrationsDisplayColour) {
  ColorPatchRecord lab = Named("Grey", kKindLab);
  lab.setFloatValue(0, 50);
  calibration.spotChart = ListOf({lab});
  list.Fill();
  ASSERT_EQ(list.rows().size(), 1u);
  const RowTexts texts = list.rowTexts(0);
  EXPECT_EQ(texts.swatch.red, 127);
  EXPECT_EQ(texts.swatch.red, texts.swatch.green);
  EXPECT_EQ(texts.swatch.green, texts.swatch.blue);
}

TEST_F(ColourListTest, CountTextAndSearchIgnoringCase) {
  EXPECT_EQ(list.countText(), "No color chart available");
  ColorPatchRecord undefined = Named("Hidden", 1);
  undefined.setPresent(false);
  calibration.spotChart = ListOf({Named("Red", 1), undefined, Named("Deep Blue", 1)});
  list.Fill();
  // Rows hold the chart indices of present records only, while the count text counts all 3
  // records.
  EXPECT_EQ(list.rows(), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(list.countText(), "3 colors");
  // The search ignores case and returns the row position, 1, not the chart index, 2.
  EXPECT_EQ(list.Search("deep BLUE"), 1);
  EXPECT_EQ(list.currentRow(), 1);
  EXPECT_TRUE(services.messages.empty());
  EXPECT_FALSE(list.Search("Green"));
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, kColourNotFound);
  // An empty search fails without adding a message.
  EXPECT_FALSE(list.Search(""));
  EXPECT_EQ(services.messages.size(), 1u);
}

TEST_F(ColourListTest, AddKeepsRowsValidAsTheListGrowsAndCancelDropsANewList) {
  // An editor that returns false cancels the add, so no list is created.
  EXPECT_FALSE(list.Add([](ColorPatchRecord&) { return false; }));
  EXPECT_FALSE(calibration.spotChart);

  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(list.Add([i](ColorPatchRecord& record) {
      record = Named("Colour " + std::to_string(i), kKindRgb, static_cast<std::uint8_t>(i));
      return true;
    }));
  ASSERT_EQ(list.rows().size(), 40u);
  EXPECT_EQ(list.rowTexts(0).name, "Colour 0");
  EXPECT_EQ(list.rowTexts(39).name, "Colour 39");
  EXPECT_EQ(list.countText(), "40 colors");
  EXPECT_TRUE(list.deleteEnabled());
}

TEST_F(ColourListTest, DeletingTheOnlyRecordLeavesNoList) {
  calibration.spotChart = ListOf({Named("Only", 1)});
  list.Fill();
  // Deleting with no current row is refused with kNoColourSelected. The queued kNo then declines
  // the confirmation and keeps the chart. Deleting the last record removes the chart entirely.
  EXPECT_FALSE(list.Delete({0}));  // no current row yet
  EXPECT_EQ(services.messages.back().text, kNoColourSelected);
  list.SetCurrentRow(0);
  services.answers.push_back(MessageAnswer::kNo);
  EXPECT_FALSE(list.Delete({0}));
  EXPECT_TRUE(calibration.spotChart);
  EXPECT_TRUE(list.Delete({0}));
  EXPECT_FALSE(calibration.spotChart);
  EXPECT_EQ(list.countText(), "No color chart available");
  EXPECT_FALSE(list.deleteEnabled());
}

TEST_F(ColourListTest, DeleteKeepsTheOthersInOrder) {
  calibration.spotChart = ListOf({Named("A", 1), Named("B", 1), Named("C", 1), Named("D", 1)});
  list.Fill();
  list.SetCurrentRow(1);
  // Deleting rows 1 and 3 leaves A and C in their order.
  ASSERT_TRUE(list.Delete({1, 3}));
  ASSERT_EQ(calibration.spotChart->patchCount(), 2u);
  EXPECT_EQ(list.rowTexts(0).name, "A");
  EXPECT_EQ(list.rowTexts(1).name, "C");
  EXPECT_EQ(list.countText(), "2 colors");
}

TEST_F(ColourListTest, ImportMergeByKindTicksAndConversion) {
  ColorPatchRecord lab = Named("Sky", kKindLab);
  lab.setFloatValue(0, 70);
  ColorPatchRecord inks = Named("Spot", kKindInks);
  inks.setInkValue(0, 9);
  const ColorChartFile source = ListOf({Named("Red", kKindDisplayRgb, 200), Named("Green", kKindRgb, 0), lab, inks,
                                        Named("Other", 3)});
  struct Case {
    ImportChoice choice;
    std::vector<std::string> names;  // of the target afterwards, in order
    std::vector<std::uint8_t> kinds;
  };
  // Red from the source replaces the target's same-named Red in place, and new names are appended.
  // The unfiltered kind 3 ("Other") is always imported. With the first flag off, the target keeps
  // its Red and Green is skipped. With the middle flags off, Sky (Lab) and Spot (inks) are
  // skipped. The last flag turns the imported records of kinds 0 to 2 into kind 5.
  const Case cases[] = {
      {{true, true, true, false}, {"Red", "Keep", "Green", "Sky", "Spot", "Other"}, {0, 1, 1, 2, 5, 3}},
      {{false, true, true, false}, {"Red", "Keep", "Sky", "Spot", "Other"}, {1, 1, 2, 5, 3}},
      {{true, false, false, false}, {"Red", "Keep", "Green", "Other"}, {0, 1, 1, 3}},
      {{true, true, true, true}, {"Red", "Keep", "Green", "Sky", "Spot", "Other"}, {5, 1, 5, 5, 5, 3}},
  };
  for (const Case& c : cases) {
    calibration.spotChart = ListOf({Named("Red", kKindRgb, 1), Named("Keep", kKindRgb, 2)});
    list.Import(source, c.choice);
    std::vector<std::string> names;
    std::vector<std::uint8_t> kinds;
    for (const auto& record : calibration.spotChart->patches()) {
      names.push_back(record.name());
      kinds.push_back(record.kind());
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(kinds, c.kinds);
  }
  // Converted: Red's display red and Sky's lightness as the target calibration's recipe.
  EXPECT_EQ(calibration.spotChart->patch(0).inkValue(3), 200);
  EXPECT_EQ(calibration.spotChart->patch(3).inkValue(1), 70);
  EXPECT_EQ(calibration.spotChart->patch(4).inkValue(0), 9);  // an ink recipe stays as it was
}

TEST_F(ColourListTest, ImportIntoACalibrationWithoutAList) {
  // With no chart yet, Import creates one whose record has 10 rows and fills it.
  list.Import(ListOf({Named("New", 1)}), ImportChoice{});
  ASSERT_TRUE(calibration.spotChart);
  EXPECT_EQ(calibration.spotChart->record().rows(), 10);
  EXPECT_EQ(list.rows().size(), 1u);
}

}  // namespace
