/*
 * Checks the colour chart placement dialog against a layout 300 mm wide and recording services.
 * Open reads a chart file and offers its pages. It derives chip sizes from the page size and
 * writes them back into the chart record. Recalc turns the chip size, spacing, font and code
 * options into a page size, the enabled states and the total length over the layout. OnOk then
 * inserts every chosen page as a layout object with its own patches.
 */
#include "caltools/colour_chart/colour_chart_placement.h"

#include <gtest/gtest.h>

#include "layout/layout_view.h"
#include "tests/support/recording_dialog_services.h"

namespace {

using caltools::RecordingDialogServices;

// A chart of `present` named patches in pages of columns x rows, padded with empty
// patches to `padded`.
ColorChartFile Chart(int columns, int rows, int present, int padded, std::uint16_t width = 84,
                     std::uint16_t height = 80) {
  ColorChartRecord record;
  record.setColumns(static_cast<std::uint8_t>(columns));
  record.setRows(static_cast<std::uint8_t>(rows));
  record.setPageWidth(width);
  record.setPageHeight(height);
  record.setSpacing(1);
  // Patches from `present` to `padded` stay not present but still count toward pages.
  std::vector<ColorPatchRecord> patches(static_cast<std::size_t>(padded));
  for (int i = 0; i < present; ++i) {
    patches[std::size_t(i)].setPresent(true);
    // Each present patch gets red equal to its index and the name "P<index>", so the placement
    // test can tell which patches went to which page.
    patches[std::size_t(i)].setDisplayColour(std::uint8_t(i), 0, 0);
    patches[std::size_t(i)].setName("P" + std::to_string(i));
  }
  auto chart = ColorChartFile::fromParts(record, std::move(patches));
  EXPECT_TRUE(chart);
  return *chart;
}

class ColourChartPlacement : public ::testing::Test {
 protected:
  static LayoutView Layout() {
    LayoutView view;
    view.PageWidth = 300;
    view.PageLength = 3000;
    view.SetClientSize(800, 600);
    return view;
  }
  LayoutView view = Layout();
  RecordingDialogServices services;
};

TEST_F(ColourChartPlacement, OffersThePaddedPagesAndSharesTheChartSizeOut) {
  ColorChartFile chart = Chart(4, 5, 25, 40);
  ColorChart dialog(view, services, chart, "/charts/a.xcd");
  ASSERT_TRUE(dialog.Open());
  // 40 patches in pages of 4 x 5 make two pages, although only 25 are present.
  EXPECT_EQ(dialog.pageItems(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(dialog.values.firstPage, 0);
  EXPECT_EQ(dialog.values.lastPage, 1);
  EXPECT_EQ(dialog.values.spacingIndex, 1);
  // 84 / 4 and 80 / 5, written into the chart record.
  EXPECT_EQ(dialog.values.chipWidth, 21);
  EXPECT_EQ(dialog.values.chipHeight, 16);
  EXPECT_EQ(chart.record().chipWidth(), 21);
  EXPECT_EQ(chart.record().chipHeight(), 16);
}

TEST_F(ColourChartPlacement, PageSizeFollowsChipsSpacingAndCodes) {
  ColorChartFile chart = Chart(4, 5, 25, 40);
  ColorChart dialog(view, services, chart, "/charts/a.xcd");
  ASSERT_TRUE(dialog.Open());
  struct Case {
    int chipWidth, chipHeight;
    bool codeInside, printCodes;
    int pageWidth, pageHeight;
    bool ok;
  };
  // With spacing index 1, four 20 mm chips give 83 mm, which leaves 3 mm of gaps, as the 0-width
  // case shows. Five 15 mm rows give 79 mm. Codes below the chips add 30 mm, which is 109. A zero
  // chip size disables OK.
  const Case cases[] = {
      {20, 15, false, true, 83, 109, true},  // font "4": codes below the chips
      {20, 15, true, true, 83, 79, true},
      {0, 15, true, true, 3, 79, false},
      {20, 0, true, false, 83, 4, false},
  };
  for (const Case& c : cases) {
    dialog.values.chipWidth = c.chipWidth;
    dialog.values.chipHeight = c.chipHeight;
    dialog.values.spacingIndex = 1;
    dialog.values.fontIndex = 1;
    dialog.values.codeInside = c.codeInside;
    dialog.values.printCodes = c.printCodes;
    dialog.Recalc();
    EXPECT_EQ(dialog.pageWidth(), c.pageWidth) << c.chipWidth << "x" << c.chipHeight;
    EXPECT_EQ(dialog.pageHeight(), c.pageHeight) << c.chipWidth << "x" << c.chipHeight;
    EXPECT_EQ(dialog.okEnabled(), c.ok) << c.chipWidth << "x" << c.chipHeight;
    EXPECT_EQ(dialog.codeSettingsEnabled(), c.printCodes);
  }
}

TEST_F(ColourChartPlacement, TotalLengthCountsRowsOfPagesAcrossTheLayout) {
  ColorChartFile chart = Chart(4, 5, 200, 200);  // 10 pages
  ColorChart dialog(view, services, chart, "/charts/a.xcd");
  ASSERT_TRUE(dialog.Open());
  dialog.values.chipWidth = 20;
  dialog.values.chipHeight = 15;
  dialog.values.codeInside = true;
  dialog.Recalc();
  // 10 pages 83 mm wide, 3 to a 300 mm row: 4 rows of 79 + 10 mm.
  EXPECT_EQ(dialog.totalText(), "Total size: \t0.4 m");
  // Index 4 keeps pages 1 and 6, one row of 89 mm, shown as 0.1 m.
  dialog.values.printEveryIndex = 4;  // pages 1 and 6: one row
  dialog.Recalc();
  EXPECT_EQ(dialog.totalText(), "Total size: \t0.1 m");
}

TEST_F(ColourChartPlacement, PlacesEveryChosenPageWithItsOwnPatches) {
  ColorChartFile chart = Chart(2, 2, 20, 20);  // 5 pages
  chart.record().setColumnOrder(true);
  ColorChart dialog(view, services, chart, "/charts/a.xcd");
  ASSERT_TRUE(dialog.Open());
  dialog.values.firstPage = 0;
  dialog.values.lastPage = 4;
  // Index 1 takes every second page, so pages 0, 2 and 4 are placed out of five.
  dialog.values.printEveryIndex = 1;  // "2"
  dialog.values.chipWidth = 20;
  dialog.values.chipHeight = 15;
  dialog.values.spacingIndex = 2;
  dialog.values.fontIndex = 2;
  dialog.values.codeInside = false;
  ASSERT_EQ(dialog.OnOk(), 3);
  ASSERT_EQ(view.ObjectCount(), 3);
  const int pages[] = {0, 2, 4};
  for (int i = 0; i < 3; ++i) {
    const LayoutObject& object = *view.Object(i);
    EXPECT_EQ(object.kind, ObjectKind::kChartPage);
    EXPECT_EQ(object.chartPage, pages[i]);
    EXPECT_EQ(object.imagePath, "/charts/a.xcd");
    // Two 20 mm chips with a 2 mm gap at spacing index 2.
    EXPECT_EQ(object.width, 42);
    EXPECT_EQ(object.height, (15 + 5 + 2 + 2) * 2 - 2);
    EXPECT_EQ(object.chartGap, 2);
    EXPECT_EQ(object.labelSize, 5);
    EXPECT_EQ(object.chartLabelsInside, 0);
    EXPECT_EQ(object.chartLabels, 1);
    EXPECT_EQ(object.chartTransposed, 1);
    ASSERT_EQ(object.chartPatches.size(), 4u);
    // Page p carries patches 4p to 4p+3 in order; the column order only sets the transposed flag.
    EXPECT_EQ(object.chartPatches[0].name(), "P" + std::to_string(pages[i] * 4));
    EXPECT_EQ(object.chartPatches[3].name(), "P" + std::to_string(pages[i] * 4 + 3));
  }
  // The last placed page is left selected.
  EXPECT_EQ(view.SelectedObject(), view.Object(2));
  EXPECT_NE(view.Object(0)->x, view.Object(1)->x);
  EXPECT_TRUE(services.messages.empty());
}

TEST_F(ColourChartPlacement, RefusesAChartWithoutChipsAndStopsAtAFullLayout) {
  // Zero columns make a chart without chips, so Open fails and reports kChartWithoutChips.
  ColorChartFile empty = Chart(0, 5, 0, 0);
  ColorChart refused(view, services, empty, "/charts/empty.xcd");
  EXPECT_FALSE(refused.Open());
  EXPECT_EQ(services.LastMessage(), std::string(kChartWithoutChips));

  services.messages.clear();
  while (view.ObjectCount() < LayoutView::kMaxObjects - 1) ASSERT_TRUE(view.AddObject(std::make_unique<LayoutObject>()));
  ColorChartFile chart = Chart(4, 5, 40, 40);
  ColorChart dialog(view, services, chart, "/charts/a.xcd");
  ASSERT_TRUE(dialog.Open());
  EXPECT_EQ(dialog.OnOk(), 1);
  EXPECT_EQ(view.ObjectCount(), LayoutView::kMaxObjects);
  EXPECT_EQ(services.LastMessage(), std::string(kLayoutFull));
}

}  // namespace
