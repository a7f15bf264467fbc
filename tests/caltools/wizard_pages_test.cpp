/*
 * Tests the page-script items the wizard builds for its colour calibration pages, from a Chart
 * whose patch records carry a grey level and three ink amounts. The standard page is compared line
 * by line as script text. The I1 page is checked by counting patches per column and by checking
 * the letter-pair labels and the marker bars. A further test covers the wrap into a lower band
 * when the columns reach the page limit.
 */
#include "caltools/wizard/wizard_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/caltools/synthetic_chart.h"

namespace caltools {
namespace {

using synthetic_chart::Chart;
using synthetic_chart::Label;
using synthetic_chart::Patch;

TEST(WizardPagesTest, StandardPageMarksLightPatchesAndTheirRowLabels) {
  Chart chart(3, {Label("1"), Patch(200, {1, 2, 3}), Patch(50, {4, 5, 6}),  //
                  Label("2"), Patch(130, {7, 8, 9}), Patch(20, {10, 11, 12})});
  // Only the fields printed in the title are set; every other field stays zero.
  std::tm time{};
  time.tm_wday = 0;
  time.tm_mon = 11;
  time.tm_mday = 3;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 7;
  time.tm_year = 126;
  const std::string page =
      PageScriptText(StandardCalibrationPage(chart.calibration, {9, 12, 15, 1000}, PageDate(time)));
  // Each row label is centred in its 12-dot row (7 + (12 - 4) / 2 = 11). A light patch gets a
  // one-dot bar on each side: one at 39, just left of the patch at 40, and one at 49, where that
  // patch ends (40 + 9). The patches of grey 50 and 20 get none.
  EXPECT_EQ(page,
            "TEXT:15,0,45,4,0,LEFT,Color Calibration Page V700: Chart (5) - Sun Dec  3 09:05:07 2026\r\n"
            "TEXT:15,11,9,4,0,CENTER,1\r\n"
            "COLOR:39,7,1,12,CHANNEL,255,0,0,\r\n"
            "COLOR:40,7,9,12,CHANNEL,1,2,3,\r\n"
            "COLOR:49,7,1,12,CHANNEL,255,0,0,\r\n"
            "COLOR:50,7,9,12,CHANNEL,4,5,6,\r\n"
            "TEXT:15,24,9,4,0,CENTER,2\r\n"
            "COLOR:39,20,1,12,CHANNEL,255,0,0,\r\n"
            "COLOR:40,20,9,12,CHANNEL,7,8,9,\r\n"
            "COLOR:49,20,1,12,CHANNEL,255,0,0,\r\n"
            "COLOR:50,20,9,12,CHANNEL,10,11,12,\r\n");
}

TEST(WizardPagesTest, I1PageHasColumnsOfNineteenPatchesLabelledWithLetterPairs) {
  std::vector<PatchRecord> records;
  for (int i = 0; i < 40; ++i) {
    if (i % 10 == 0) records.push_back(Label("r"));  // labels are skipped without counting
    records.push_back(Patch(i == 0 ? 200 : i == 1 ? 130 : 10, {static_cast<std::uint8_t>(i), 0, 0}));
  }
  Chart chart(11, records);
  const std::vector<page_script::Item> items = I1CalibrationPage(chart.calibration, {20, 20, 15, 1000});

  std::vector<std::string> labels;
  std::map<int, int> patchesAtX;
  std::vector<std::string> markers;
  for (const page_script::Item& item : items) {
    if (const auto* text = std::get_if<page_script::TextItem>(&item)) {
      labels.push_back(text->text);
    } else {
      const auto& colour = std::get<page_script::ColourItem>(item);
      if (colour.height.value == 1) markers.push_back(page_script::formatLine(item));
      else ++patchesAtX[static_cast<int>(colour.x.value)];
    }
  }
  // Each column is headed by two label items, one at y 0 and one at y 6.
  EXPECT_EQ(labels, (std::vector<std::string>{"A", "A", "A", "B", "A", "C"}));
  // The 40 patches fill columns of 19 placed ten dots apart: 19 + 19 + 2.
  EXPECT_EQ(patchesAtX, (std::map<int, int>{{15, 19}, {25, 19}, {35, 2}}));
  // Only the patch of luminance 200 is marked: 130 is too dark to need it on this page.
  EXPECT_EQ(markers, (std::vector<std::string>{"COLOR:15,42,9,1,CHANNEL,255,0,0,"}));
  // Items 0 and 1 are the first column's two labels, so item 2 is the first patch, at y 30. Its 12
  // dots end at 42, which is where the marker bar below it sits.
  EXPECT_EQ(page_script::formatLine(items[2]), "COLOR:15,30,9,12,CHANNEL,0,0,0,");
}

TEST(WizardPagesTest, I1ColumnsWrapIntoALowerBandAtThePageEdge) {
  std::vector<PatchRecord> records;
  for (int i = 0; i < 40; ++i) records.push_back(Patch(10, {1, 1, 1}));
  Chart chart(10, records);
  // With the last setting lowered to 40, the third column is not placed at x 35. It starts again
  // at x 15 in a lower band, with its labels at y 300 and 306.
  const std::vector<page_script::Item> items = I1CalibrationPage(chart.calibration, {20, 20, 15, 40});
  std::vector<std::string> labelLines;
  for (const page_script::Item& item : items)
    if (std::holds_alternative<page_script::TextItem>(item)) labelLines.push_back(page_script::formatLine(item));
  EXPECT_EQ(labelLines, (std::vector<std::string>{"TEXT:15,0,9,4,0,CENTER,A", "TEXT:15,6,9,4,0,CENTER,A",
                                                  "TEXT:25,0,9,4,0,CENTER,A", "TEXT:25,6,9,4,0,CENTER,B",
                                                  "TEXT:15,300,9,4,0,CENTER,A", "TEXT:15,306,9,4,0,CENTER,C"}));
}

}  // namespace
}  // namespace caltools
