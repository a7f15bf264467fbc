// What the page paints under its objects: grid crosses and lines, the page colour bands,
// guide lines and the positioning mask, in client pixels at the page's zoom and scroll.

#include "layout/page_paint.h"

#include <gtest/gtest.h>

#include <vector>

#include "layout/layout_view.h"

namespace {

LayoutView PageAt(double pageWidth, int clientWidth, int clientHeight) {
  LayoutView view;
  view.PageWidth = pageWidth;
  view.PageLength = 20000;
  view.SetClientSize(clientWidth, clientHeight);
  return view;
}

TEST(PageGrid, CrossesNeverCloserThanTenPixels) {
  struct Case {
    const char* what;
    double pageWidth, gridStep;
    int scrollY;
    int crossStep;            // mm
    std::vector<int> rowsY;   // client pixels
    std::vector<int> firstX;  // of the first row
  };
  const Case cases[] = {
      // 10 mm per pixel: a 50 mm grid would be 5 px; crosses go every 200 mm instead.
      {"fine grid at 10 mm per pixel", 8000, 50, 0, 200, {-1, 19, 39, 59, 79}, {-1, 19, 39}},
      {"50 mm at 1 mm per pixel", 800, 50, 0, 50, {-1, 49}, {-1, 49, 99}},
      // Scrolled 30 mm: the rows keep to the page's multiples of the step.
      {"scrolled", 800, 50, 30, 50, {-30, 19, 69}, {-1, 49, 99}},
  };
  for (const Case& c : cases) {
    LayoutView view = PageAt(c.pageWidth, 800, 100);
    view.GridShow = 1;
    view.GridStepX = view.GridStepY = c.gridStep;
    view.SetScrollPosition(0, c.scrollY);
    EXPECT_EQ(GridCrossStep(c.gridStep, view.MmPerPixel()), c.crossStep) << c.what;
    std::vector<int> rows, first;
    for (const PixelPoint& cross : GridCrosses(view)) {
      if (rows.empty() || rows.back() != cross.y) rows.push_back(cross.y);
      if (cross.y == rows.front() && first.size() < c.firstX.size()) first.push_back(cross.x);
    }
    EXPECT_EQ(rows, c.rowsY) << c.what;
    EXPECT_EQ(first, c.firstX) << c.what;
  }
  LayoutView hidden = PageAt(800, 800, 100);
  EXPECT_TRUE(GridCrosses(hidden).empty());
  EXPECT_EQ(GridCrossStep(0, 0.01), 1);  // a zero step never loops forever
}

TEST(PageGrid, LinesSkipColumnsCloserThanFifteenPixels) {
  LayoutView view = PageAt(400, 800, 100);  // 0.5 mm per pixel
  view.GridShow = 2;
  view.GridStepX = 5;   // 10 px: every other column is drawn
  view.GridStepY = 25;  // 50 px
  const GridLineSet lines = GridLines(view);
  ASSERT_GE(lines.columns.size(), 3u);
  EXPECT_EQ(std::vector<int>(lines.columns.begin(), lines.columns.begin() + 3), (std::vector<int>{0, 20, 40}));
  EXPECT_EQ(lines.rows, (std::vector<int>{0, 50}));

  // Rows closer than 15 pixels are thinned as the columns are; a very fine grid draws
  // no more lines than a coarse one.
  view.GridStepY = 5;
  EXPECT_EQ(GridLines(view).rows, (std::vector<int>{0, 20, 40, 60, 80}));
  view.GridStepX = view.GridStepY = 1e-9;
  EXPECT_LE(GridLines(view).columns.size(), 800u / 15 + 1);
  EXPECT_LE(GridLines(view).rows.size(), 100u / 15 + 1);

  view.GridStepX = view.GridStepY = 0;  // a zero step draws no lines
  EXPECT_TRUE(GridLines(view).columns.empty());
  EXPECT_TRUE(GridLines(view).rows.empty());
}

TEST(PageBands, StripesInTheChannelColours) {
  const std::vector<std::uint32_t> inks{0x0000FF, 0x00FF00, kNoInkColour};
  LayoutView view = PageAt(400, 800, 100);  // 0.5 mm per pixel
  view.BandSizeTop = 10;                     // 20 px
  view.BandSizeLeft = view.BandSizeRight = 6;  // 12 px: three stripes of 4 px
  EXPECT_TRUE(PageBandStripes(view, inks).empty()) << "bands off";
  view.Options = object_options::kPageBands;
  EXPECT_TRUE(PageBandStripes(view, {}).empty()) << "no calibration";

  std::vector<BandStripe> top, left, right;
  for (const BandStripe& stripe : PageBandStripes(view, inks)) {
    if (stripe.rect.bottom == 20) top.push_back(stripe);
    else if (stripe.rect.left < 400) left.push_back(stripe);
    else right.push_back(stripe);
  }
  ASSERT_EQ(top.size(), 400u);  // 2 px each over the 800 px page
  EXPECT_EQ(top[4].rect, (PixelRect{8, 0, 10, 20}));
  EXPECT_EQ(top[4].colour, inks[1]);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[2].rect, (PixelRect{8, 0, 12, 100}));
  EXPECT_EQ(left[2].colour, kNoInkColour);
  ASSERT_EQ(right.size(), 3u);
  EXPECT_EQ(right[0].rect, (PixelRect{788, 0, 792, 100}));

  view.SetScrollPosition(0, 40);  // the top band has scrolled out
  for (const BandStripe& stripe : PageBandStripes(view, inks)) EXPECT_EQ(stripe.rect.top, 0);
}

TEST(PageGuides, DrawnOnlyWhileTheSetIsShown) {
  LayoutView view = PageAt(400, 800, 100);
  view.Guides.lines = {{50, 0, GuideType::kVertical, 1, 0}, {0, 30, GuideType::kHorizontal, 1, 0}};
  view.Guides.selected = 1;
  EXPECT_TRUE(GuideStrokes(view).empty());
  view.Guides.flags = GuideState::kShowLines;
  view.SetScrollPosition(0, 20);
  const auto strokes = GuideStrokes(view);
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_TRUE(strokes[0].vertical);
  EXPECT_EQ(strokes[0].position, 100);
  EXPECT_FALSE(strokes[0].selected);
  EXPECT_FALSE(strokes[1].vertical);
  EXPECT_EQ(strokes[1].position, 40);  // 60 px down, 20 scrolled
  EXPECT_TRUE(strokes[1].selected);
}

TEST(PageMask, CoversThePageExceptItsCells) {
  LayoutView view = PageAt(400, 800, 100);  // 0.5 mm per pixel
  EXPECT_FALSE(MaskOverlayOf(view).has_value());
  view.MaskSettings.enabled = true;
  view.MaskSettings.columns = 2;
  view.MaskSettings.rows = 1;
  const auto overlay = MaskOverlayOf(view);
  ASSERT_TRUE(overlay.has_value());
  EXPECT_EQ(overlay->area, (PixelRect{0, 0, 2200, 8000}));  // at least 4000 mm long
  ASSERT_EQ(overlay->cells.size(), 2u);
  EXPECT_EQ(overlay->cells[0], (PixelRect{10, 10, 430, 604}));
  EXPECT_EQ(overlay->cells[1], (PixelRect{490, 10, 910, 604}));
}

}  // namespace
