/*
 * Tests how LayoutObject places itself on a LayoutView page. SetPlacement applies a
 * PlacementRequest within the page width and its page bands, rescales or clears the brick and drop
 * offsets, and reports whether a repaint or reload is needed. UpdateGeometry derives the outer
 * size and the pixel band sizes from the options, the remarks and engraving mode, and WindowRect
 * adds the page bands to the position. The remark helpers read an optional "#NN#" height prefix,
 * and CreateAtlasWindow accepts only atlas kinds with a chip count the atlas has.
 */
#include "layout/layout_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "layout/layout_view.h"

namespace {

// A page 1000 mm wide at 1 mm a pixel, and an image of 100 x 50 mm at (10, 10).
class PlacementTest : public testing::Test {
 protected:
  // The image size equals the placed size, so the tile starts at its natural 100 x 50 mm.
  // CreateImageWindow runs only after the fields are set.
  PlacementTest() {
    view.PageWidth = 1000;
    view.SetClientSize(1000, 500);
    object.x = object.y = 10;
    object.width = object.imageWidthMm = 100;
    object.height = object.imageHeightMm = 50;
    object.CreateImageWindow(view);
  }

  // Copies the object's current placement, so that a test changes one field and leaves every other
  // field as placed.
  PlacementRequest currentRequest() const {
    PlacementRequest request;
    request.x = object.x;
    request.y = object.y;
    request.width = object.width;
    request.height = object.height;
    request.repeatWidth = object.repeatWidth;
    request.repeatHeight = object.repeatHeight;
    request.stepX = object.stepX;
    request.stepY = object.stepY;
    return request;
  }

  LayoutView view;
  LayoutObject object;
};

TEST(Placement, AppliesTheRulesOfAWantedPlacement) {
  struct Expected {
    double x, width, height, repeatWidth, repeatHeight, stepX, stepY;
  };
  struct Case {
    const char* what;
    double stepX, stepY;  // the object's offsets before the request
    std::function<void(PlacementRequest&, LayoutView&)> change;
    int edition;
    Expected expected;
  };
  // Worked numbers: an x of 1200 lies past the 1000 mm page and goes to 0. At x 900 a repeat of
  // 300 is cut to the 100 mm that remain. With page bands of 20 + 5 mm on each side the usable
  // width is 950, so at x 940 only 10 remains. Sizes below 1 mm become 1.
  const Case cases[] = {
      {"x beyond the page", 0, 0, [](PlacementRequest& r, LayoutView&) { r.x = 1200; }, 0,
       {0, 100, 50, 0, 0, 0, 0}},
      {"repeat area cut to the page", 0, 0,
       [](PlacementRequest& r, LayoutView&) {
         r.x = 900;
         r.repeatWidth = 300;
       },
       0, {900, 100, 50, 100, 0, 0, 0}},
      {"page bands narrow the page", 0, 0,
       [](PlacementRequest& r, LayoutView& v) {
         v.Options = object_options::kPageBands;
         v.BandSizeLeft = v.BandSizeRight = 20;
         v.BandSpaceLeft = v.BandSpaceRight = 5;
         r.x = 940;
         r.repeatWidth = 100;
       },
       0, {940, 100, 50, 10, 0, 0, 0}},
      {"sizes below a millimetre", 0, 0,
       [](PlacementRequest& r, LayoutView&) {
         r.width = 0.3;
         r.height = -2;
       },
       0, {10, 1, 1, 0, 0, 0, 0}},
      {"a new brick offset clears the drop offset", 0, 7, [](PlacementRequest& r, LayoutView&) { r.stepX = 20; }, 0,
       {10, 100, 50, 0, 0, 20, 0}},
      {"a new drop offset clears the brick offset", 7, 0, [](PlacementRequest& r, LayoutView&) { r.stepY = 30; }, 0,
       {10, 100, 50, 0, 0, 0, 30}},
      {"a doubled tile doubles its offset", 7, 0, [](PlacementRequest& r, LayoutView&) { r.width = 200; }, 0,
       {10, 200, 50, 0, 0, 14, 0}},
      {"keeping the aspect: half the width, half the height", 8, 0,
       [](PlacementRequest& r, LayoutView&) {
         r.keepAspect = true;
         r.width = 50;
       },
       0, {10, 50, 25, 0, 0, 4, 0}},
      {"keeping the aspect: a new height", 0, 0,
       [](PlacementRequest& r, LayoutView&) {
         r.keepAspect = true;
         r.height = 100;
       },
       0, {10, 200, 100, 0, 0, 0, 0}},
      {"editions whose repeat follows the size", 0, 0, [](PlacementRequest& r, LayoutView&) { r.width = 120; }, 4,
       {10, 120, 50, 120, 50, 0, 0}},
  };
  // Each case builds its own page and object, so a change to the view (page bands) cannot leak
  // into the next case.
  for (const Case& c : cases) {
    LayoutView page;
    page.PageWidth = 1000;
    page.SetClientSize(1000, 500);
    LayoutObject target;
    target.x = target.y = 10;
    target.width = target.imageWidthMm = 100;
    target.height = target.imageHeightMm = 50;
    target.stepX = c.stepX;
    target.stepY = c.stepY;
    target.CreateImageWindow(page);
    // The request starts as the target's own placement with keepAspect false, so the case's change
    // is the only difference.
    PlacementRequest request{target.x,           target.y,     target.width, target.height, target.repeatWidth,
                             target.repeatHeight, target.stepX, target.stepY, false};
    c.change(request, page);
    // Setting one offset clears the other. Widening the tile from 100 to 200 doubles a brick
    // offset of 7 to 14. With keepAspect, a width of 50 halves the height to 25 and the offset 8
    // to 4, and a height of 100 doubles the width to 200. Edition 4 makes the repeat follow the
    // new 120 x 50.
    target.SetPlacement(&request, page, c.edition);
    const Expected& e = c.expected;
    EXPECT_DOUBLE_EQ(target.x, e.x) << c.what;
    EXPECT_DOUBLE_EQ(target.width, e.width) << c.what;
    EXPECT_DOUBLE_EQ(target.height, e.height) << c.what;
    EXPECT_DOUBLE_EQ(target.repeatWidth, e.repeatWidth) << c.what;
    EXPECT_DOUBLE_EQ(target.repeatHeight, e.repeatHeight) << c.what;
    EXPECT_DOUBLE_EQ(target.stepX, e.stepX) << c.what;
    EXPECT_DOUBLE_EQ(target.stepY, e.stepY) << c.what;
  }
}

TEST_F(PlacementTest, ReloadsWhatChangedTheTile) {
  PlacementRequest request = currentRequest();
  PlacementResult first = object.SetPlacement(&request, view, 0);
  EXPECT_TRUE(first.reloadRequested);  // never loaded yet
  EXPECT_TRUE(object.reloadPending);

  object.reloadPending = false;
  object.loaded = true;
  // A null request re-applies the current placement. With the tile loaded and nothing changed,
  // there is nothing to repaint or reload.
  PlacementResult again = object.SetPlacement(nullptr, view, 0);
  EXPECT_FALSE(again.repaint);
  EXPECT_FALSE(again.reloadRequested);

  request.width = 150;
  PlacementResult resized = object.SetPlacement(&request, view, 0);
  EXPECT_TRUE(resized.repaint);
  EXPECT_TRUE(resized.reloadRequested);
  // At 1 px per mm the tile's pixel width follows the new width of 150.
  EXPECT_EQ(object.pxTileWidth, 150);

  LayoutObject missing;
  // A placeholder for a missing image has no file to reload, so RequestReload refuses and leaves
  // no reload pending.
  missing.CreateMissingImageWindow(view);
  EXPECT_FALSE(missing.RequestReload());
  EXPECT_FALSE(missing.reloadPending);
}

// An object without a size yet has no proportion for its offsets.
TEST_F(PlacementTest, AFirstSizeLeavesOffsetsAsGiven) {
  LayoutObject fresh;
  fresh.CreateImageWindow(view);
  PlacementRequest request;
  request.width = 80;
  request.height = 40;
  request.stepY = 12;
  fresh.SetPlacement(&request, view, 0);
  EXPECT_DOUBLE_EQ(fresh.stepY, 12);
  EXPECT_DOUBLE_EQ(fresh.stepX, 0);
  EXPECT_DOUBLE_EQ(fresh.width, 80);
}

TEST_F(PlacementTest, BandsAndRemarksAddToTheOuterSize) {
  // Worked: a top band of 15 and a left band of 30 give 100 + 30 = 130 by 50 + 15 = 65 mm, and the
  // same in pixels.
  object.options = object_options::kBands | object_options::kBandTop | object_options::kBandLeft;
  object.UpdateGeometry(view);
  EXPECT_DOUBLE_EQ(object.totalWidth, 130);
  EXPECT_DOUBLE_EQ(object.totalHeight, 65);
  EXPECT_EQ(object.pxBandTop, 15);
  EXPECT_EQ(object.pxBandLeft, 30);

  object.options = object_options::kRemarks;
  // A "#10#" prefix over two lines adds 2 x 10 = 20 below, so the height is 70. Without a prefix
  // the default height 4 adds 8, giving 58.
  object.remarks = "#10#first\r\nsecond";
  object.UpdateGeometry(view);
  EXPECT_DOUBLE_EQ(object.totalHeight, 70);
  EXPECT_EQ(object.pxBandBottom, 20);
  object.remarks = "first\r\nsecond";
  object.UpdateGeometry(view);
  EXPECT_DOUBLE_EQ(object.totalHeight, 58);

  // In engraving mode the 400 mm repeat is the outer width and the bands and remarks add nothing.
  // The tile itself stays 100 px wide.
  object.repeatWidth = 400;
  object.options |= object_options::kBands | object_options::kBandRight;
  view.EngravingMode = true;
  object.UpdateGeometry(view);
  EXPECT_DOUBLE_EQ(object.totalWidth, 400);
  EXPECT_DOUBLE_EQ(object.totalHeight, 50);
  EXPECT_EQ(object.pxWidth, 400);
  EXPECT_EQ(object.pxTileWidth, 100);
}

TEST_F(PlacementTest, WindowLiesPastThePageBands) {
  object.options = object_options::kBands | object_options::kBandBottom;
  view.Options = object_options::kPageBands;
  view.BandSizeLeft = 20;
  view.BandSpaceLeft = 5;
  view.BandSizeTop = 10;
  view.BandSpaceTop = 2.5;
  object.UpdateGeometry(view);
  // Worked: the left page band 20 + 5 plus x 10 gives 35, and 35 + 100 gives 135. The top band 10
  // + 2.5 plus y 10 gives 22. The bottom edge adds the 50 mm height and the 15 mm bottom band,
  // giving 87.
  EXPECT_EQ(object.WindowRect(view), (PixelRect{35, 22, 135, 87}));
}

TEST(RemarkText, ReadsItsHeightPrefix) {
  struct Case {
    const char* remarks;
    int height;
    const char* lines;
    int count;
  };
  // A prefix is stripped from the lines even when its number cannot be used ("#ab#", "#00#"), and
  // the height then falls back to 4. "#12" without a closing '#' stays in the text. The line count
  // is the number of CR LF plus one, so an empty text counts 1 and a trailing CR LF adds a line.
  const Case cases[] = {
      {"#05#a", 5, "a", 1},     {"# 7#a\r\nb", 7, "a\r\nb", 2}, {"#ab#a", 4, "a", 1},
      {"#00#a", 4, "a", 1},     {"plain", 4, "plain", 1},       {"", 4, "", 1},
      {"#12", 4, "#12", 1},     {"a\r\n\r\nb\r\n", 4, "a\r\n\r\nb\r\n", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RemarkTextHeight(c.remarks), c.height) << c.remarks;
    EXPECT_EQ(RemarkLines(c.remarks), c.lines) << c.remarks;
    EXPECT_EQ(RemarkLineCount(c.remarks), c.count) << c.remarks;
  }
}

TEST(ObjectKinds, AtlasPagesTakeOnlyTheirKindsAndChipCounts) {
  LayoutView view;
  LayoutObject object;
  // An image kind is refused, and so is a chip count of 5 that the atlas lacks. Neither refusal
  // leaves a kind set on the object.
  EXPECT_FALSE(object.CreateAtlasWindow("S12", 16, ObjectKind::kImage, view));
  EXPECT_FALSE(object.CreateAtlasWindow("S12", 5, ObjectKind::kAtlasPage, view));
  EXPECT_EQ(object.kind, ObjectKind::kNone);
  ASSERT_TRUE(object.CreateAtlasWindow("S12.5/120", 8, ObjectKind::kAtlasPage, view));
  EXPECT_EQ(object.atlasName, "S12.5/120");
  // The page code drops the part from '/' on, while atlasName keeps the whole name.
  EXPECT_EQ(object.atlasPage->GetPageCode(), "S12.5");
  EXPECT_EQ(object.atlasPage->chipsPerSide(), 8);

  object.colorwayNames = {"Blue", "Red"};
  object.colorway = 1;
  EXPECT_EQ(object.selectedColorwayName(), "Red");
  // A colorway index past the names gives an empty name.
  object.colorway = 2;
  EXPECT_EQ(object.selectedColorwayName(), "");
}

}  // namespace
