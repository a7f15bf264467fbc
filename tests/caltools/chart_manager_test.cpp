/*
 * Tests the chart manager's rules without widgets. These cover the fixed-size byte record that
 * stores a chart definition, the bounding of definitions read from files, axis amounts, chip
 * codes, page and layout sizes, the layout text sent for printing, export to a colour chart file
 * and saving into the calibration. Most tests build a KLT_CLASS in memory with named channels and
 * nothing loaded, while the save tests write and open a calibration of each listed version. Charts
 * reach the manager either through its own calls, which write encoded entries into spotChartList,
 * or as entries placed there before the manager is built, the way values from a file arrive.
 */
#include "caltools/chart_manager/chart_manager.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace {

using namespace chart_manager;

// A calibration object with named channels and nothing loaded: enough for the manager's rules.
struct NamedChannels {
  // Owned by the helper and passed to managers by reference, so the helper must outlive any
  // manager built on it.
  KLT_CLASS calibration;
  // count must be at most 16, the number of names listed.
  explicit NamedChannels(int count) {
    calibration.name = "Chart test";
    calibration.channelCount = count;
    const char* names[] = {"Black", "Cyan", "Magenta", "Yellow", "Orange", "Green", "Red", "Blue",
                           "Light Cyan", "Light Magenta", "Grey", "Light Grey", "Violet", "White", "Varnish", "Silver"};
    for (int c = 0; c < count; ++c) calibration.channels[c].name = names[c];
  }
};

// Gives the current chart `steps` steps across and down; the first refusal, if any.
std::optional<std::string> SetStepsBothWays(ChartManager& manager, std::int32_t steps) {
  // Y is left untouched when X is refused, so the returned message belongs to the first axis that
  // failed.
  if (std::optional<std::string> refused = manager.SetRange(Axis::kX, RangeField::kSteps, steps)) return refused;
  return manager.SetRange(Axis::kY, RangeField::kSteps, steps);
}

// The layout of the manager's first page, `layoutWidthMm` wide.
std::string FirstPageLayout(const ChartManager& manager, int layoutWidthMm) {
  // Pages 0 through 0, that is the first page only, laid out at the given width.
  std::ostringstream layout;
  manager.WriteChartPages(layout, 0, 0, layoutWidthMm);
  return layout.str();
}

// The record is an 80-byte name field followed by fifteen little-endian int32 fields at four-byte
// steps from offset 80, then zero bytes to its end.
TEST(SpotChartDef, RecordKeepsEveryFieldAtItsOffsetLittleEndian) {
  SpotChartDef def;
  def.name = "Greens";
  def.xChannel = 2;
  def.yChannel = 5;
  def.pageChannel = -1;
  def.xStart = 10, def.yStart = 20, def.pageStart = 30;
  def.xEnd = 200, def.yEnd = 210, def.pageEnd = 220;
  def.xSteps = 12, def.ySteps = 7, def.pageSteps = 3;
  def.codeMode = 2, def.codeStart = 0x01020304, def.codeStep = 5;
  const SpotChartBytes bytes = EncodeSpotChartDef(def);

  // The name is read back as a C string, which also checks it is terminated within the field.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "Greens");
  const std::pair<std::size_t, std::int32_t> fields[] = {
      {80, 2},   {84, 5},   {88, -1},  {92, 10},  {96, 20},  {100, 30}, {104, 200}, {108, 210},
      {112, 220}, {116, 12}, {120, 7}, {124, 3}, {128, 2}, {132, 0x01020304}, {136, 5}};
  for (auto [offset, value] : fields)
    EXPECT_EQ(platform::loadLE<std::int32_t>(bytes, offset), value) << "offset " << offset;
  // Byte order spelled out once, for the field whose bytes differ.
  EXPECT_EQ(bytes[132], 0x04);
  EXPECT_EQ(bytes[135], 0x01);
  EXPECT_EQ(bytes[88], 0xff);
  // The last field starts at 136 and ends at 140, so every byte from 140 on is reserved and must
  // be written as zero.
  for (std::size_t i = 140; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << "reserved byte " << i;

  // Decoding gives back every field, so a definition survives the trip through its stored bytes.
  EXPECT_EQ(DecodeSpotChartDef(bytes), def);
}

TEST(SpotChartDef, LongNameIsCutAndStaysTerminated) {
  SpotChartDef def;
  // 78 + 2 = 80 bytes, one more than the 79 the field holds before its terminator. Cutting at 79
  // would split the character, so the name must come back as the 78 single-byte characters alone.
  def.name = std::string(78, 'a') + "\xc3\xa9";  // the two-byte character does not fit in 79
  const SpotChartBytes bytes = EncodeSpotChartDef(def);
  EXPECT_EQ(bytes[79], 0);
  EXPECT_EQ(DecodeSpotChartDef(bytes).name, std::string(78, 'a'));
}

// Each field is forced into range for a calibration of 4 channels. Channels outside 0..3 go to 0
// for X, 1 for Y and none for pages, and amounts are clamped to 0..255. An end below its start is
// raised to it, so yEnd 10 becomes 255 after yStart 300 is clamped. Steps go to 1..32 across and
// down and to at least 2 for pages, and an unknown code mode to 0.
TEST(SpotChartDef, DefinitionFromAFileIsBoundedToTheCalibration) {
  SpotChartDef hostile;
  hostile.xChannel = 40;
  hostile.yChannel = -3;
  hostile.pageChannel = 6;
  hostile.xStart = -5, hostile.xEnd = 999;
  hostile.yStart = 300, hostile.yEnd = 10;
  hostile.xSteps = 0, hostile.ySteps = 1000, hostile.pageSteps = 1;
  hostile.codeMode = 9;
  const SpotChartDef bounded = BoundSpotChartDef(hostile, 4);
  EXPECT_EQ(bounded.xChannel, 0);
  EXPECT_EQ(bounded.yChannel, 1);
  EXPECT_EQ(bounded.pageChannel, kNoPageChannel);
  EXPECT_EQ(bounded.xStart, 0);
  EXPECT_EQ(bounded.xEnd, 255);
  EXPECT_EQ(bounded.yStart, 255);
  EXPECT_EQ(bounded.yEnd, 255);
  EXPECT_EQ(bounded.xSteps, 1);
  EXPECT_EQ(bounded.ySteps, 32);
  EXPECT_EQ(bounded.pageSteps, 2);
  EXPECT_EQ(bounded.codeMode, 0);
}

// Each amount is start plus index times the whole part of (end − start) / (steps − 1). For
// example, 255 / 15 = 17 exactly, but 255 / 7 gives 36, so eight steps end at 252 rather than 255.
TEST(SpotChartDef, AxisAmounts) {
  struct Case {
    int start, end, steps;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {0, 255, 16, {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}},
      {0, 255, 8, {0, 36, 72, 108, 144, 180, 216, 252}},
      {40, 200, 1, {40}},  // one step: its start, no division by zero
      {100, 100, 3, {100, 100, 100}},
  };
  for (const Case& c : cases) {
    std::vector<int> amounts;
    for (int i = 0; i < c.steps; ++i) amounts.push_back(AxisAmount(c.start, c.end, c.steps, i));
    EXPECT_EQ(amounts, c.expected) << c.start << ".." << c.end << " in " << c.steps;
  }
}

// With no charts, the manager shows the default chart but enables neither its parameters nor the
// page buttons.
TEST(ChartManager, DefaultsGiveOnePageOf499By259) {
  NamedChannels cal(4);
  ChartManager manager(cal.calibration);
  EXPECT_FALSE(manager.parametersEnabled());
  EXPECT_FALSE(manager.pageButtonsEnabled());
  // At 1000 mm two 499 mm pages fit across, giving 998 mm; at 498 mm not even one does.
  EXPECT_EQ(manager.PageSizeText(1000), " Page size: 499mm x 259mm - Layout size: 998mm x 273mm");
  EXPECT_EQ(manager.PageSizeText(498), " Paper width not enough!");
}

// Pages go as many to a row as the layout width allows, and each further row needed adds to the
// layout's height.
TEST(ChartManager, LayoutHeightFollowsThePageRowsPrinted) {
  NamedChannels cal(4);
  ChartManager manager(cal.calibration);
  ASSERT_FALSE(manager.NewChart("Pages"));
  // Channel 2 carries the pages, and five page steps make five pages.
  ASSERT_FALSE(manager.ChooseChannel(Axis::kPage, 2));
  ASSERT_FALSE(manager.SetRange(Axis::kPage, RangeField::kSteps, 5));
  // 5 pages of 499 mm, two a row on a 1000 mm layout: three rows.
  EXPECT_EQ(manager.PageSizeText(1000), " Page size: 499mm x 259mm - Layout size: 998mm x 821mm");

  std::ostringstream layout;
  // Pages 0 through 4 are all five. The last caption found, that of page 5 on the third row, is
  // the one kept.
  manager.WriteChartPages(layout, 0, 4, 1000);
  std::string lastPage;
  std::istringstream lines(layout.str());
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("TEXT:") && line.find(",Page ") != std::string::npos) lastPage = line;
  EXPECT_EQ(lastPage, "TEXT:0,558,496,5,0,LEFT,Page 5");  // 558 + 7 + 256 = 821
}

// The dialog refuses such names, but a calibration's spot_chart_list may hold one: written
// as it is, the rest of the name would be a layout record of its own.
TEST(ChartManager, NamesFromTheFilesAreCutAtTheirFirstLineBreak) {
  // Each chart or calibration name holds a line break followed by text shaped like a layout
  // record. Only the part before the first \n, \r or \r\n may reach the title.
  struct Case {
    std::string chartName, calibrationName;
    std::string title;  // the layout's first line
  };
  const Case cases[] = {
      {"Chart\nIMAGE:/any/file.tif,0,10", "Chart test",
       "TEXT:0,0,400,5,0,LEFT,SPOT Color charts Chart for the \"Chart test\" calibration"},
      {"Chart\rIMAGE:/any/file.tif,0,10", "Chart test",
       "TEXT:0,0,400,5,0,LEFT,SPOT Color charts Chart for the \"Chart test\" calibration"},
      {"Reds, light\r\nCOLOR:0,0,10,10,SPOT,255,", "Chart test",
       "TEXT:0,0,400,5,0,LEFT,SPOT Color charts Reds, light for the \"Chart test\" calibration"},
      {"Blues", "Cotton\nIMAGE:/any/file.tif,0,10",
       "TEXT:0,0,400,5,0,LEFT,SPOT Color charts Blues for the \"Cotton\" calibration"},
  };
  for (const Case& c : cases) {
    NamedChannels cal(4);
    cal.calibration.name = c.calibrationName;
    SpotChartDef def;
    def.name = c.chartName;
    def.xSteps = 2, def.ySteps = 1;
    // The entry goes straight into spotChartList, as a definition from a file would, so NewChart's
    // refusal of such names never applies.
    cal.calibration.spotChartList.entries.push_back(EncodeSpotChartDef(def));
    const ChartManager manager(cal.calibration);

    std::istringstream lines(FirstPageLayout(manager, 1000));
    std::vector<std::string> records;
    for (std::string line; std::getline(lines, line);) records.push_back(line);
    // Two X steps and one Y step give two chips, each with a COLOR record and its code text, after
    // the title and caption. A seventh record would mean part of a name was written as a line of
    // its own.
    ASSERT_EQ(records.size(), 6u) << "a title, the page's caption, two chips and their codes";
    EXPECT_EQ(records[0], c.title);
    // The caption is 62 mm wide: two chip columns of 31 mm.
    EXPECT_EQ(records[1], "TEXT:0,10,62,5,0,LEFT,Page 1");
    for (const std::string& record : records)
      EXPECT_TRUE(record.starts_with("TEXT:") || record.starts_with("COLOR:")) << record;
  }
}

// A channel may serve one axis only. X keeps channel 0 when asked for Y's channel 1, and channel 3
// is refused for Y while pages hold it, then taken once pages are set to none.
TEST(ChartManager, ChannelAlreadyUsedOnAnotherAxisIsRefused) {
  NamedChannels cal(4);
  ChartManager manager(cal.calibration);
  ASSERT_FALSE(manager.NewChart("Reds"));
  EXPECT_EQ(manager.ChooseChannel(Axis::kX, 1).value_or(""), kColourAlreadySelected);
  EXPECT_EQ(manager.shown().xChannel, 0);
  EXPECT_FALSE(manager.ChooseChannel(Axis::kPage, 3));
  EXPECT_EQ(manager.ChooseChannel(Axis::kY, 3).value_or(""), kColourAlreadySelected);
  EXPECT_FALSE(manager.ChooseChannel(Axis::kPage, kNoPageChannel));
  EXPECT_FALSE(manager.ChooseChannel(Axis::kY, 3));
  EXPECT_EQ(manager.charts()[0].yChannel, 3);
}

// Cases act in order on one chart after the three settings above, so each is judged against what
// the earlier cases left.
TEST(ChartManager, RangeChecks) {
  NamedChannels cal(4);
  ChartManager manager(cal.calibration);
  ASSERT_FALSE(manager.NewChart("Range"));
  ASSERT_FALSE(manager.SetRange(Axis::kX, RangeField::kEnd, 100));
  ASSERT_FALSE(manager.SetRange(Axis::kY, RangeField::kStart, 50));
  ASSERT_FALSE(manager.SetRange(Axis::kPage, RangeField::kEnd, 80));
  struct Case {
    Axis axis;
    RangeField field;
    int value;
    const char* message;  // nullptr: accepted
    int stored;
  };
  // A refused value leaves the field as it was. An accepted one out of range is clamped: X start
  // −20 becomes 0 and X end 400 becomes 255.
  const Case cases[] = {
      {Axis::kX, RangeField::kStart, 101, "X start cannot be greater than X end", 0},
      {Axis::kX, RangeField::kStart, -20, nullptr, 0},
      {Axis::kX, RangeField::kEnd, 400, nullptr, 255},
      {Axis::kY, RangeField::kEnd, 49, "Y end cannot be lower than Y start", 255},
      {Axis::kY, RangeField::kStart, 255, nullptr, 255},
      {Axis::kPage, RangeField::kStart, 81, "Page start cannot be greater than Page end", 0},
      {Axis::kPage, RangeField::kEnd, 0, nullptr, 0},
      {Axis::kPage, RangeField::kStart, 1, "Page start cannot be greater than Page end", 0},
      {Axis::kX, RangeField::kSteps, 0, nullptr, 1},
      {Axis::kY, RangeField::kSteps, 99, nullptr, 32},
      {Axis::kPage, RangeField::kSteps, 1, nullptr, 2},
  };
  for (const Case& c : cases) {
    const auto message = manager.SetRange(c.axis, c.field, c.value);
    EXPECT_EQ(message.value_or(""), c.message ? c.message : "") << c.value;
    const SpotChartDef& d = manager.charts()[0];
    // Picks, out of the stored definition, the field the case changed.
    const int stored = c.field == RangeField::kSteps
                           ? (c.axis == Axis::kX ? d.xSteps : c.axis == Axis::kY ? d.ySteps : d.pageSteps)
                       : c.field == RangeField::kStart
                           ? (c.axis == Axis::kX ? d.xStart : c.axis == Axis::kY ? d.yStart : d.pageStart)
                           : (c.axis == Axis::kX ? d.xEnd : c.axis == Axis::kY ? d.yEnd : d.pageEnd);
    EXPECT_EQ(stored, c.stored) << c.value;
  }
}

// Arguments are page, row, column and a running number. Page 1, row 2, column 9 print one-based as
// 2.03.10, with two-digit row and column. In the head/density mode each amount follows its own
// prefix: column 9 at the default sixteen steps gives 9 × 17 = 153, row 2 gives 34, and page 1 of
// the default eight gives 36, left out without a page channel.
TEST(ChartManager, ChipCodes) {
  SpotChartDef def;
  def.xChannel = 1, def.yChannel = 3, def.pageChannel = 2;
  def.codeMode = static_cast<int>(CodeMode::kPageRowColumn);
  EXPECT_EQ(ChipCode(def, 1, 2, 9, 0), "2.03.10");
  def.codeMode = static_cast<int>(CodeMode::kHeadDensity);
  EXPECT_EQ(ChipCode(def, 1, 2, 9, 0), "B153D34C36");
  def.pageChannel = kNoPageChannel;
  EXPECT_EQ(ChipCode(def, 0, 2, 9, 0), "B153D34");
  def.codeMode = static_cast<int>(CodeMode::kNumerical);
  EXPECT_EQ(ChipCode(def, 0, 2, 9, 47), "47");
}

// Two pages of 2 × 2 chips. The running number is advanced by PageChips and carries on from one
// page to the next, so the eight codes go 10, 15, …, 45.
TEST(ChartManager, NumericalCodesRunAcrossPages) {
  NamedChannels cal(4);
  ChartManager manager(cal.calibration);
  ASSERT_FALSE(manager.NewChart("Numbers"));
  ASSERT_FALSE(SetStepsBothWays(manager, 2));
  ASSERT_FALSE(manager.ChooseChannel(Axis::kPage, 2));
  ASSERT_FALSE(manager.SetRange(Axis::kPage, RangeField::kSteps, 2));
  manager.SetCodeMode(CodeMode::kNumerical, 10, 5);
  std::int32_t running = manager.shown().codeStart;
  std::vector<std::string> codes;
  for (int page = 0; page < manager.pageCount(); ++page)
    for (const ChartChip& chip : manager.PageChips(page, running)) codes.push_back(chip.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"10", "15", "20", "25", "30", "35", "40", "45"}));
}

// A chart's code start and step come from its file as any int32: the numbers of its
// chips stop at the int32 bounds instead of overflowing.
TEST(ChartManager, NumericalCodesFromAFileStopAtTheInt32Bounds) {
  // Four chips at 2 × 2 steps; each step from the previous code saturates at the int32 bound
  // instead of wrapping.
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::int32_t start, step;
    std::vector<std::string> codes;
  };
  // kMax + kMin is −1, and −1 + kMin would fall one below kMin, so the third and fourth codes stay
  // at kMin.
  const Case cases[] = {
      {kMax - 3, 1, {"2147483644", "2147483645", "2147483646", "2147483647"}},  // ends on the bound
      {kMax - 2, 1, {"2147483645", "2147483646", "2147483647", "2147483647"}},
      {0, kMax, {"0", "2147483647", "2147483647", "2147483647"}},
      {kMin + 1, -1, {"-2147483647", "-2147483648", "-2147483648", "-2147483648"}},
      {kMax, kMin, {"2147483647", "-1", "-2147483648", "-2147483648"}},
  };
  for (const Case& c : cases) {
    NamedChannels cal(4);
    SpotChartDef def;
    def.name = "Numbers";
    def.xSteps = 2, def.ySteps = 2;
    def.codeStart = c.start, def.codeStep = c.step;
    cal.calibration.spotChartList.entries.push_back(EncodeSpotChartDef(def));
    ChartManager manager(cal.calibration);

    // Export and layout share the numbering: the patch names must equal the codes, and the layout
    // must hold the last of them.
    const ColorChartFile chart = manager.ExportChart(ColorChartFile{});
    std::vector<std::string> codes;
    for (const ColorPatchRecord& patch : chart.patches()) codes.push_back(patch.name());
    EXPECT_EQ(codes, c.codes) << c.start << " by " << c.step;
    const std::string layout = FirstPageLayout(manager, 1000);
    EXPECT_NE(layout.find(",LEFT," + c.codes.back() + "\n"), std::string::npos) << layout;
  }
}

// A calibration whose head counts no inks has no channels, yet takes new charts.
TEST(ChartManager, ChartOfACalibrationWithoutChannelsDrawsChipsWithoutAmounts) {
  // With no channels a COLOR record ends right after SPOT, as it carries one amount per channel.
  NamedChannels cal(0);
  ChartManager manager(cal.calibration);
  ASSERT_FALSE(manager.NewChart("Inkless"));
  ASSERT_FALSE(SetStepsBothWays(manager, 2));

  const std::string layout = FirstPageLayout(manager, 1000);
  // Chip 4 is row 1, column 1: 31 mm across and 17 + 16 = 33 mm down, numbered by the default
  // codes that count from 1.
  EXPECT_NE(layout.find("COLOR:31,33,30,15,SPOT,\nTEXT:31.500000,33.500000,0,3,0,LEFT,4\n"), std::string::npos)
      << layout;
  EXPECT_EQ(manager.ExportChart(ColorChartFile{}).patchCount(), 4u);
  EXPECT_EQ(manager.PreviewCells(100, 100).size(), 4u);
}

TEST(ChartManager, EveryChannelOfTheCalibrationIsPrinted) {
  // Fourteen channels with X on 13 and Y on 12. A COLOR record lists one amount per channel in
  // channel order, so the axis amounts land at its end.
  NamedChannels cal(14);
  ChartManager manager(cal.calibration);
  ASSERT_FALSE(manager.NewChart("Wide"));
  ASSERT_FALSE(manager.ChooseChannel(Axis::kX, 13));
  ASSERT_FALSE(manager.ChooseChannel(Axis::kY, 12));
  ASSERT_FALSE(SetStepsBothWays(manager, 2));
  const std::string layout = FirstPageLayout(manager, 2000);
  // Row 0, column 1 has X 255 on channel 13 and everything else 0. The next record, row 1, column
  // 1, has 255 on both 12 and 13.
  EXPECT_NE(layout.find("COLOR:31,17,30,15,SPOT,0,0,0,0,0,0,0,0,0,0,0,0,0,255,\n"), std::string::npos) << layout;
  EXPECT_NE(layout.find("COLOR:31,33,30,15,SPOT,0,0,0,0,0,0,0,0,0,0,0,0,255,255,\n"), std::string::npos);
  EXPECT_NE(layout.find("TEXT:31.500000,33.500000,0,3,0,LEFT,4\n"), std::string::npos);
}

// A new chart becomes current and is stored at once as an encoded entry. A duplicate name and a
// name with a line break are refused without adding one.
TEST(ChartManager, NewAndDeleteCharts) {
  NamedChannels cal(4);
  ChartManager manager(cal.calibration);
  ASSERT_FALSE(manager.NewChart("One"));
  ASSERT_FALSE(manager.NewChart("Two"));
  EXPECT_EQ(manager.currentIndex(), 1);
  EXPECT_EQ(manager.NewChart("One").value_or(""), kChartExists);
  EXPECT_EQ(manager.NewChart("Bad\nname").value_or(""), kChartNameRefused);
  ASSERT_EQ(cal.calibration.spotChartList.entries.size(), 2u);
  EXPECT_EQ(DecodeSpotChartDef(cal.calibration.spotChartList.entries[1]).name, "Two");

  // Deleting chart 0 leaves Two current. Deleting the last chart brings back the default
  // definition as the shown one.
  manager.SelectChart(0);
  manager.DeleteChart();
  ASSERT_EQ(manager.charts().size(), 1u);
  EXPECT_EQ(manager.shown().name, "Two");
  manager.DeleteChart();
  EXPECT_FALSE(manager.hasCharts());
  EXPECT_TRUE(cal.calibration.spotChartList.entries.empty());
  EXPECT_EQ(manager.shown().xSteps, 16);  // the defaults again
  manager.DeleteChart();                  // nothing left: nothing happens
}

// The export lays the chips on a 400 × 240 page in 16 columns with spacing 1, one present patch of
// kind 5 for each chip.
TEST(ChartManager, ExportHoldsOneKindFivePatchAChip) {
  NamedChannels cal(4);
  ChartManager manager(cal.calibration);
  ASSERT_FALSE(manager.NewChart("Export"));
  const ColorChartFile chart = manager.ExportChart(ColorChartFile{});
  EXPECT_EQ(chart.patchCount(), 256u);
  EXPECT_EQ(chart.record().pageWidth(), 400);
  EXPECT_EQ(chart.record().pageHeight(), 240);
  EXPECT_EQ(chart.record().columns(), 16);
  EXPECT_EQ(chart.record().spacing(), 1);
  for (const ColorPatchRecord& patch : chart.patches()) {
    ASSERT_EQ(patch.kind(), 5);
    ASSERT_TRUE(patch.present());
  }
  // The last chip is row 15, column 15, with both axes at 255, and is numbered 256 by the default
  // codes.
  const ColorPatchRecord& last = chart.patches().back();
  EXPECT_EQ(last.bytes()[36], 255);  // X channel 0 at its end
  EXPECT_EQ(last.bytes()[37], 255);  // Y channel 1 at its end
  EXPECT_EQ(last.name(), "256");
}

// Parameterised by the calibration version written. Each test writes its own Charts calibration in
// the fixture's folder.
class ChartManagerSave : public calibration_test::CalibrationFolderTest,
                         public ::testing::WithParamInterface<std::int32_t> {
 protected:
  // A calibration "Charts" of the version under test.
  static void WriteCharts() {
    calibration_test::SyntheticCalibration::Options options;
    options.name = "Charts";
    options.version = GetParam();
    calibration_test::SyntheticCalibration::Write(options);
  }
};

// Version 700 once saved neither its colour list nor its spot charts, though it loads both.
TEST_P(ChartManagerSave, OkStoresChartsAndColourListAndAReloadReadsThem) {
  WriteCharts();
  {
    auto calibration = OpenCalibration("Charts", 4);
    ASSERT_TRUE(calibration);
    ChartManager manager(*calibration);
    ASSERT_FALSE(manager.NewChart("Kept"));
    ASSERT_FALSE(manager.SetRange(Axis::kX, RangeField::kSteps, 5));
    ASSERT_TRUE(manager.Save());
    ColorPatchRecord colour;
    colour.setName("Brand red");
    colour.setKind(1);
    colour.setPresent(true);
    // A colour list of one patch is built on the calibration directly, so the reload checks both
    // the charts from Save and this list.
    calibration->spotChart.emplace();
    ASSERT_TRUE(calibration->spotChart->appendPatch(colour));
    ASSERT_NE(calibration->RunStep(6, 0), 0);
    CloseCalibration(std::move(calibration));
  }
  // Opened afresh from the file, so everything checked below was read back from disk.
  auto reopened = OpenCalibration("Charts", 4);
  ASSERT_TRUE(reopened);
  ChartManager manager(*reopened);
  ASSERT_EQ(manager.charts().size(), 1u);
  EXPECT_EQ(manager.charts()[0].name, "Kept");
  EXPECT_EQ(manager.charts()[0].xSteps, 5);
  ASSERT_TRUE(reopened->spotChart);
  ASSERT_EQ(reopened->spotChart->patchCount(), 1u);
  EXPECT_EQ(reopened->spotChart->patch(0).name(), "Brand red");
  CloseCalibration(std::move(reopened));
}

// A save that fails is reported as failed, with the calibration's reason, so the manager
// stays open instead of losing the charts.
TEST_P(ChartManagerSave, FailedSaveIsReportedWithItsReason) {
  WriteCharts();
  auto calibration = OpenCalibration("Charts", 4);
  ASSERT_TRUE(calibration);
  ChartManager manager(*calibration);
  ASSERT_FALSE(manager.NewChart("Lost"));
  const std::string folder = calibration->folder;
  // Pointing the calibration at a folder that does not exist makes Save fail and leaves its reason
  // in GetCalibrationError.
  calibration->folder = folder + "/missing/folder";
  EXPECT_FALSE(manager.Save());
  EXPECT_FALSE(GetCalibrationError().empty());
  // Restored before closing, so the close uses the folder the calibration was opened from.
  calibration->folder = folder;
  CloseCalibration(std::move(calibration));
}

// Both save tests run once for each of versions 600, 681 and 700.
INSTANTIATE_TEST_SUITE_P(Versions, ChartManagerSave, ::testing::Values(600, 681, 700));

}  // namespace
