// Snapping to the grid and to guide lines, the drag of one object and of a selection, and
// the view's scroll step while a drag leaves it.

#include "layout/object_mouse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/layout_view.h"

namespace {

// A page of `pageWidth` mm shown `clientWidth` pixels wide: mmPerPixel = pageWidth / clientWidth.
LayoutView MakePage(double pageWidth, int clientWidth, double pageLength = 3000) {
  LayoutView view;
  view.PageWidth = pageWidth;
  view.PageLength = pageLength;
  // The client is fixed at 600 pixels high, so in the scroll-step cases a y of -1 or 600 lies
  // outside the view.
  view.SetClientSize(clientWidth, 600);
  return view;
}

// Sets the object's size and place in millimetres and gives it its window on the view, then moves
// the unique_ptr into the view, which keeps the object; the pointer returned is what the tests
// hold.
LayoutObject* AddImage(LayoutView& view, double x, double y, double width, double height) {
  auto object = std::make_unique<LayoutObject>();
  object->x = x;
  object->y = y;
  object->width = width;
  object->height = height;
  object->CreateImageWindow(view);
  return view.AddObject(std::move(object)).value();
}

TEST(SnapToGrid, PullsWithinFiveScreenPixelsAndKeepsThePositionOnThePage) {
  struct Case {
    const char* what;
    int clientWidth;  // page 1000 mm wide
    int gridSnap;
    double step;
    double x, y;
    double snappedX, snappedY;
  };
  // Worked at 0.5 mm a pixel, where the reach is 5 px × 0.5 = 2.5 mm: 12.4 lies 2.4 from 10 and
  // snaps; 16 lies 4 from 20 and stays. Even with snapping off, the position is kept on the page:
  // 999 stops at 1000 − 2.5 = 997.5 and 2999 at 3000 − 2.5. At 50 mm a pixel the reach of 250 mm
  // spans many steps, so the nearest line wins.
  const Case cases[] = {
      // 0.5 mm per pixel: a grid line pulls within 2.5 mm.
      {"down to the line below", 2000, 1, 10, 12.4, 31, 10, 30},
      {"beyond the reach stays", 2000, 1, 10, 16, 25, 16, 25},
      {"up to the line above", 2000, 1, 10, 17.6, 8, 20, 10},
      {"snap off", 2000, 0, 10, 12.4, 31, 12.4, 31},
      {"a grid step of 0 never snaps", 2000, 1, 0, 12.4, 31, 12.4, 31},
      {"left of the page", 2000, 0, 10, -3, -1, 0, 0},
      {"past the right edge and the end", 2000, 0, 10, 999, 2999, 997.5, 2997.5},
      // 50 mm per pixel: the reach is larger than the step.
      {"coarse zoom", 20, 1, 10, 12.4, 31, 10, 30},
  };
  for (const Case& c : cases) {
    LayoutView view = MakePage(1000, c.clientWidth);
    view.GridSnap = c.gridSnap;
    view.GridStepX = view.GridStepY = c.step;
    double x = c.x, y = c.y;
    SnapToGrid(view, x, y);
    EXPECT_DOUBLE_EQ(x, c.snappedX) << c.what;
    EXPECT_DOUBLE_EQ(y, c.snappedY) << c.what;
  }
}

// A page length of 0 puts no lower limit on y, so 5000 is kept although no page of that length was
// set.
TEST(SnapToGrid, APageOfNoKnownLengthSetsNoEnd) {
  LayoutView view = MakePage(1000, 2000, 0);
  double x = 10, y = 5000;
  SnapToGrid(view, x, y);
  EXPECT_DOUBLE_EQ(y, 5000);
}

TEST(SnapToGuides, TakesTheNearEdgeTheFarEdgeOrTheMiddle) {
  struct Case {
    const char* what;
    std::vector<GuideLine> lines;
    bool pageBands;
    double x, y;
    double snappedX, snappedY;
    bool vertical, horizontal;
  };
  // The fourth value 1 lets a line take part in snapping; the case with 0 shows that such a line
  // is passed over.
  const GuideLine at100{100, 0, GuideType::kVertical, 1, 0};
  const GuideLine row200{0, 200, GuideType::kHorizontal, 1, 0};
  // The object is 40 x 30 mm; the snap distance 3 mm.
  const Case cases[] = {
      {"left edge", {at100}, false, 98.5, 0, 100, 0, true, false},
      {"right edge (a half millimetre in)", {at100}, false, 59, 0, 60.5, 0, true, false},
      {"middle", {at100}, false, 79, 0, 80, 0, true, false},
      {"too far", {at100}, false, 50, 0, 50, 0, false, false},
      {"a line that does not snap", {{100, 0, GuideType::kVertical, 0, 0}}, false, 98.5, 0, 98.5, 0, false, false},
      {"the first matching line wins", {at100, {101, 0, GuideType::kVertical, 1, 0}}, false, 99.5, 0, 100, 0, true,
       false},
      {"bottom edge", {row200}, false, 0, 171, 0, 170.5, false, true},
      {"both at once", {at100, row200}, false, 98.5, 199, 100, 200, true, true},
      // Bands of 10 + 2 mm on the left and 5 + 1 mm at the top move the object's zero.
      {"past the page bands", {at100, row200}, true, 87, 193, 88, 194, true, true},
  };
  for (const Case& c : cases) {
    LayoutView view = MakePage(1000, 1000);
    // Without kShowLines nothing snaps, as the hidden-lines check below shows.
    view.Guides.flags = GuideState::kShowLines;
    view.Guides.snapDistance = 3;
    view.Guides.lines = c.lines;
    if (c.pageBands) {
      view.Options = object_options::kPageBands;
      view.BandSizeLeft = 10;
      view.BandSpaceLeft = 2;
      view.BandSizeTop = 5;
      view.BandSpaceTop = 1;
    }
    LayoutObject object;
    object.width = 40;
    object.height = 30;
    double x = c.x, y = c.y;
    const GuideSnap snap = SnapToGuides(view, object, x, y);
    EXPECT_DOUBLE_EQ(x, c.snappedX) << c.what;
    EXPECT_DOUBLE_EQ(y, c.snappedY) << c.what;
    EXPECT_EQ(snap.vertical.has_value(), c.vertical) << c.what;
    EXPECT_EQ(snap.horizontal.has_value(), c.horizontal) << c.what;
  }
}

// With a repeat of 60 the right edge is taken at 39 + 60 = 99, which is 1 mm from the line; x
// becomes 100 − 60 + 0.5 = 40.5. The 40 mm width alone would leave the right edge at 79, too far
// from the line.
TEST(SnapToGuides, UsesTheRepeatSizeAndNothingWhileTheLinesAreHidden) {
  LayoutView view = MakePage(1000, 1000);
  view.Guides.snapDistance = 3;
  view.Guides.lines = {{100, 0, GuideType::kVertical, 1, 0}};
  LayoutObject object;
  object.width = 40;
  object.repeatWidth = 60;
  double x = 39, y = 0;
  SnapToGuides(view, object, x, y);
  EXPECT_DOUBLE_EQ(x, 39) << "hidden lines";
  view.Guides.flags = GuideState::kShowLines;
  SnapToGuides(view, object, x, y);
  EXPECT_DOUBLE_EQ(x, 40.5) << "the repeat's right edge";
}

TEST(AutoScrollStep, TenPixelsOutsideTheViewSidewaysOnlyWhenZoomedIn) {
  struct Case {
    int zoom;
    int x, y;
    ScrollStep step;
  };
  // The view is 1000 x 600 pixels. Leaving the top or the bottom gives a step of 10 pixels.
  // Leaving the side gives a sideways step only at zoom 2, when the page is wider than the view.
  const Case cases[] = {
      {1, 100, 100, {0, 0}},   {1, 100, -1, {0, -10}}, {1, 100, 600, {0, 10}},
      {1, -5, 100, {0, 0}},    {2, -5, 100, {-10, 0}}, {2, 1000, 700, {10, 10}},
  };
  for (const Case& c : cases) {
    LayoutView view = MakePage(1000, 1000);
    ASSERT_TRUE(view.SetZoomFactor(c.zoom).ok());
    EXPECT_EQ(AutoScrollStep(view, c.x, c.y), c.step) << c.zoom << " " << c.x << "," << c.y;
  }
}

// A page 1000 mm wide at 1 mm a pixel with three objects.
class ObjectDragTest : public ::testing::Test {
 protected:
  // The page is 1000 mm over 1000 pixels, so a mouse pixel is one millimetre and b's window pixel
  // equals its x when unscrolled.
  void SetUp() override {
    view = MakePage(1000, 1000);
    a = AddImage(view, 100, 100, 50, 40);
    b = AddImage(view, 300, 120, 80, 60);
    c = AddImage(view, 500, 200, 100, 50);
  }

  LayoutView view;
  LayoutObject *a = nullptr, *b = nullptr, *c = nullptr;
  ObjectDrag drag;
};

// A press starts the drag in kPressed, and a move to the same point leaves it there. The first
// release ends the drag and returns the object; the second finds no drag and returns nullptr.
TEST_F(ObjectDragTest, APressSelectsAndAMoveWithoutTravelDoesNothing) {
  ASSERT_TRUE(drag.Press(view, *b, 310, 130, false));
  EXPECT_EQ(view.SelectedObject(), b);
  EXPECT_EQ(view.MultiSelect, 0);
  EXPECT_FALSE(drag.Move(view, 310, 130));
  EXPECT_EQ(drag.state(), ObjectDrag::State::kPressed);
  EXPECT_EQ(drag.Release(view), b);
  EXPECT_EQ(drag.state(), ObjectDrag::State::kIdle);
  EXPECT_DOUBLE_EQ(b->x, 300);
  EXPECT_DOUBLE_EQ(b->y, 120);
  EXPECT_EQ(drag.Release(view), nullptr) << "no drag runs";
}

TEST_F(ObjectDragTest, OneObjectFollowsTheCursorAndStopsAtThePageEdges) {
  struct Case {
    const char* what;
    int dx, dy;
    double x, y;
  };
  const Case cases[] = {
      {"right and down", 30, 45, 330, 165},
      {"above the page", 0, -500, 300, 0},
      {"left of the page", -400, 0, 0, 120},
      {"past the right edge", 800, 0, 995, 120},  // five pixels before the edge
  };
  for (const Case& t : cases) {
    // Each case moves b again from its starting place, because a release leaves the object where
    // it was dragged.
    b->x = 300;
    b->y = 120;
    ASSERT_TRUE(drag.Press(view, *b, 310, 130, false));
    EXPECT_TRUE(drag.Move(view, 310 + t.dx, 130 + t.dy)) << t.what;
    EXPECT_EQ(drag.state(), ObjectDrag::State::kMoving);
    EXPECT_EQ(b->pxX, static_cast<int>(t.x + 0.5)) << t.what << ": the window follows";
    drag.Release(view);
    EXPECT_DOUBLE_EQ(b->x, t.x) << t.what;
    EXPECT_DOUBLE_EQ(b->y, t.y) << t.what;
  }
  EXPECT_DOUBLE_EQ(a->x, 100) << "objects not selected stay";
}

TEST_F(ObjectDragTest, OneObjectSnapsToTheGridAndMarksTheGuideItMet) {
  view.GridSnap = 1;
  view.GridStepX = view.GridStepY = 50;
  view.Guides.flags = GuideState::kShowLines;
  view.Guides.snapDistance = 3;
  view.Guides.lines = {{420, 0, GuideType::kVertical, 1, 0}};
  ASSERT_TRUE(drag.Press(view, *b, 0, 0, false));
  // The grid reach is 5 px = 5 mm. x 347 goes to 350 and y 148 to 150. The right edge at 347 + 80
  // = 427 is 7 mm from the guide, beyond its 3 mm reach, so nothing is marked.
  drag.Move(view, 47, 28);  // 347, 148: the grid pulls y to 150, x is 3 mm from 350
  EXPECT_DOUBLE_EQ(b->x, 350);
  EXPECT_DOUBLE_EQ(b->y, 150);
  EXPECT_FALSE(drag.marks().any());
  drag.Move(view, 39, 28);  // 339: the right edge (80 mm) is 1 mm from the guide at 420
  EXPECT_DOUBLE_EQ(b->x, 340.5);
  ASSERT_TRUE(drag.marks().column.has_value());
  // The column is the guide's distance from the object's left edge: 420 − 340.5 = 79.5, which
  // becomes 79.
  EXPECT_EQ(*drag.marks().column, 79) << "the guide's column inside the object";
  EXPECT_FALSE(drag.marks().row.has_value());
  drag.ClearMarks();
  EXPECT_EQ(drag.Release(view), b);
  EXPECT_DOUBLE_EQ(b->x, 340.5) << "snapped again where it was let go";
  EXPECT_TRUE(drag.marks().column.has_value()) << "the release draws the mark again";
}

TEST_F(ObjectDragTest, ASelectionMovesAsOneAndItsBoxStopsAtThePageEdges) {
  drag.Press(view, *a, 0, 0, false);
  drag.Release(view);
  drag.Press(view, *c, 0, 0, true);
  drag.Release(view);
  ASSERT_TRUE(drag.Press(view, *b, 0, 0, true));
  EXPECT_EQ(view.MultiSelect, 1);
  // A press with the extend flag adds to the selection. The box is the union of a (100..150,
  // 100..140) and c (500..600, 200..250).
  EXPECT_EQ(view.RubberBand, (PixelRect{100, 100, 600, 250}));

  // c's right edge would reach 1200, so the selection moves 400 instead: a goes to 100 + 400 and b
  // to 300 + 400. A selection stops at the page's full width, not five pixels before it.
  drag.Move(view, 700, 0);  // far right: c's right edge stops at the page's width
  EXPECT_DOUBLE_EQ(c->x + c->width, 1000);
  EXPECT_DOUBLE_EQ(a->x, 500);
  EXPECT_DOUBLE_EQ(b->x, 700);

  // a's top at 100 allows a move of only 100 up, so b goes to 120 − 100 and c to 200 − 100.
  drag.Move(view, 0, -300);  // far up: a's top stops at the page's top, the rest keep their distance
  EXPECT_DOUBLE_EQ(a->y, 0);
  EXPECT_DOUBLE_EQ(b->y, 20);
  EXPECT_DOUBLE_EQ(c->y, 100);

  drag.Move(view, -5000, 10);  // far left
  EXPECT_DOUBLE_EQ(a->x, 0);
  EXPECT_DOUBLE_EQ(b->x, 200);
  EXPECT_DOUBLE_EQ(c->x, 400);
  drag.Release(view);
  EXPECT_TRUE(a->selected && b->selected && c->selected);
}

TEST_F(ObjectDragTest, ASelectionSnapsOnReleaseAndKeepsItsShape) {
  view.GridSnap = 1;
  view.GridStepX = view.GridStepY = 50;
  drag.Press(view, *a, 0, 0, false);
  drag.Release(view);
  ASSERT_TRUE(drag.Press(view, *b, 0, 0, true));
  // The grid leaves the selection alone while it moves; only the release snaps it.
  drag.Move(view, 3, 4);  // b at 303, 124: no snapping while the selection moves
  EXPECT_DOUBLE_EQ(b->x, 303);
  EXPECT_DOUBLE_EQ(a->x, 103);
  // b's x of 303 is 3 mm from 300 and snaps, while its y of 124 is 24 mm from the nearest line and
  // stays. a moves by the same −3, so the spacing between the objects is kept.
  drag.Release(view);  // b snaps to 300 (124 stays): a moves by as much
  EXPECT_DOUBLE_EQ(b->x, 300);
  EXPECT_DOUBLE_EQ(b->y, 124);
  EXPECT_DOUBLE_EQ(a->x, 100);
  EXPECT_DOUBLE_EQ(a->y, 104);
}

TEST_F(ObjectDragTest, ScrollingUnderAStillCursorMovesTheObjectWithThePage) {
  // RecalcZoom follows the new factor, before the scroll position is set and the object is
  // pressed.
  ASSERT_TRUE(view.SetZoomFactor(2).ok());  // 0.5 mm a pixel
  view.RecalcZoom();
  view.SetScrollPosition(0, 100);
  ASSERT_TRUE(drag.Press(view, *b, 50, 50, false));
  view.SetScrollPosition(0, 140);
  EXPECT_TRUE(drag.Move(view, 50, 50));
  // The extra 40 pixels of scroll at 0.5 mm a pixel are 20 mm, so b goes from 120 to 140. Its
  // window at 280 page pixels minus the 140 scrolled stays under the same client point.
  EXPECT_DOUBLE_EQ(b->y, 140);  // 40 pixels of scrolling: 20 mm
  EXPECT_EQ(b->pxY, 280 - 140) << "the window stays under the cursor";
}

TEST(ObjectDrag, NothingMovesBeforeThePageHasAZoom) {
  // Without a client size the view has no mm-per-pixel. The press still succeeds, but the move
  // reports no change and the object keeps 10, 10.
  LayoutView view;  // no client size yet
  view.PageWidth = 1000;
  LayoutObject* object = AddImage(view, 10, 10, 20, 20);
  ObjectDrag drag;
  ASSERT_TRUE(drag.Press(view, *object, 0, 0, false));
  EXPECT_FALSE(drag.Move(view, 30, 30));
  drag.Release(view);
  EXPECT_DOUBLE_EQ(object->x, 10);
  // This object was never added to the view, so the press is refused.
  LayoutObject stranger;
  EXPECT_FALSE(drag.Press(view, stranger, 0, 0, false)) << "not on this page";
}

}  // namespace
