// Copying the selected image into masks of the mask grid: the target arithmetic, cells
// already taken, the colourway per copy, a full page, and the dialog's window size.

#include "layout/grid_replication.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/layout_object.h"
#include "layout/layout_view.h"

namespace {

// 3 x 2 masks of 100 x 80 mm, 10 mm apart, the first at (20, 20).
MaskGridSettings ThreeByTwo() {
  MaskGridSettings grid;
  grid.enabled = true;
  grid.columns = 3;
  grid.rows = 2;
  grid.left = grid.top = 20;
  // The column pitch is 100 + 10 = 110 and the row pitch is 80 + 10 = 90, so masks start at x 20,
  // 130, 240 and y 20, 110.
  grid.horizontalSpacing = grid.verticalSpacing = 10;
  grid.cellWidth = 100;
  grid.cellHeight = 80;
  return grid;
}

class GridReplicationTest : public ::testing::Test {
 protected:
  // Every test gets a 2000 × 5000 page viewed in an 800 × 600 client, with the mask grid already
  // on.
  void SetUp() override {
    page_.PageWidth = 2000;
    page_.PageLength = 5000;
    page_.SetClientSize(800, 600);
    page_.MaskSettings = ThreeByTwo();
  }

  // Adds a 50 × 40 image with four colourways, places it on the page, and returns the view's
  // pointer to it.
  LayoutObject* AddImage(double x, double y) {
    auto object = std::make_unique<LayoutObject>();
    object->kind = ObjectKind::kImage;
    object->imagePath = "tile.tif";
    object->width = object->imageWidthMm = object->totalWidth = 50;
    object->height = object->imageHeightMm = object->totalHeight = 40;
    object->x = x;
    object->y = y;
    object->colorwayNames = {"Red", "Sand", "Navy", "Moss"};
    LayoutObject* added = page_.AddObject(std::move(object)).value();
    added->SetPlacement(nullptr, page_, 0);
    return added;
  }

  LayoutView page_;
};

// Moving from mask {0,0} to {2,1} adds 2 × 110 and 1 × 90, so (25, 25) goes to (245, 115). A point
// at (137, 113) lies in mask {1,1}, offset (7, 3), and lands at (27, 23). A point left of the grid
// keeps no offset and lands on the mask's corner, (130, 110).
TEST(GridReplicationTarget, KeepsTheImagesOffsetInsideItsMask) {
  struct Case {
    const char* what;
    double x, y;
    MaskCell cell;
    double targetX, targetY;
  };
  const Case cases[] = {
      {"from the first mask", 25, 25, {2, 1}, 245, 115},
      {"its own mask", 25, 25, {0, 0}, 25, 25},
      {"from the middle mask", 137, 113, {0, 0}, 27, 23},
      {"left of the grid keeps no offset", 5, 5, {1, 1}, 130, 110},
  };
  for (const Case& c : cases) {
    const MaskPoint target = ReplicationTarget(ThreeByTwo(), c.x, c.y, 0.5, c.cell);
    EXPECT_DOUBLE_EQ(target.x, c.targetX) << c.what;
    EXPECT_DOUBLE_EQ(target.y, c.targetY) << c.what;
  }
}

// Passing 0 instead of 0.5 for the pixel size gives the same target, because the target is
// computed in page units only.
TEST(GridReplicationTarget, NeedsNoPixelSize) {
  const MaskPoint withPixels = ReplicationTarget(ThreeByTwo(), 25, 25, 0.5, {2, 1});
  const MaskPoint withoutPixels = ReplicationTarget(ThreeByTwo(), 25, 25, 0, {2, 1});
  EXPECT_DOUBLE_EQ(withoutPixels.x, withPixels.x);
  EXPECT_DOUBLE_EQ(withoutPixels.y, withPixels.y);
}

// Between 10 and 50 both sizes grow by 640, which is 16 per extra column or row. Grids above 50
// are sized as 50.
TEST(GridReplicatorWindow, GrowsWithTheGridFromItsMinimum) {
  struct Case {
    int columns, rows;
    int width, height;
  };
  const Case cases[] = {
      {1, 1, 160, 260},
      {10, 10, 218, 316},  // the last column header ends at 12 + 30 + 144 + 12, the last row at 80 + 144 + 12
      {50, 50, 858, 956},  // the largest grid offered
      {400, 400, 858, 956},
  };
  for (const Case& c : cases) {
    const WindowSize size = ReplicatorWindowSize(12, c.columns, c.rows);
    EXPECT_EQ(size.width, c.width) << c.columns << " x " << c.rows;
    EXPECT_EQ(size.height, c.height) << c.columns << " x " << c.rows;
  }
}

// The image at (25, 25) sits in mask {0,0}, so that tick is skipped. Copies follow the tick order
// {1,0}, {2,1}, {2,0} and take colourways 1, 2 and 3 after the image's 0. They are appended as
// objects 1 to 3, and the last copy ends up selected.
TEST_F(GridReplicationTest, CopiesIntoTickedFreeMasksWithTheNextColourwayEach) {
  LayoutObject* image = AddImage(25, 25);
  page_.SelectObject(image, false);

  const int copies = ReplicateIntoMasks(page_, {{0, 0}, {1, 0}, {2, 1}, {2, 0}}, 0);
  EXPECT_EQ(copies, 3) << "the image's own mask adds nothing";
  ASSERT_EQ(page_.ObjectCount(), 4);
  struct Expected {
    double x, y;
    int colorway;
  };
  const Expected expected[] = {{135, 25, 1}, {245, 115, 2}, {245, 25, 3}};
  for (int index = 0; index < 3; ++index) {
    const LayoutObject* copy = page_.Object(index + 1);
    EXPECT_DOUBLE_EQ(copy->x, expected[index].x) << index;
    EXPECT_DOUBLE_EQ(copy->y, expected[index].y) << index;
    EXPECT_EQ(copy->colorway, expected[index].colorway) << index;
  }
  EXPECT_EQ(page_.SelectedObject(), page_.Object(3));

  // Mask {1,0} now holds the first copy, so ticking it again adds nothing.
  EXPECT_EQ(ReplicateIntoMasks(page_, {{1, 0}}, 0), 0) << "a mask that holds a copy is taken";
}

// Filling the page to kMaxObjects leaves no room for copies. The checks confirm that neither the
// source image nor the last object moved.
TEST_F(GridReplicationTest, StopsOnAFullPageWithoutMovingAnyObject) {
  LayoutObject* image = AddImage(25, 25);
  while (page_.ObjectCount() < LayoutView::kMaxObjects) AddImage(1500, 4000);
  page_.SelectObject(image, false);
  EXPECT_EQ(ReplicateIntoMasks(page_, {{1, 0}, {2, 0}}, 0), 0);
  EXPECT_DOUBLE_EQ(image->x, 25);
  EXPECT_DOUBLE_EQ(page_.Object(LayoutView::kMaxObjects - 1)->x, 1500);
}

// Replication needs a selected image; with the selection cleared the object count stays at 1.
TEST_F(GridReplicationTest, DoesNothingWithoutASelectedImage) {
  AddImage(25, 25);
  page_.SelectObject(nullptr, false);
  EXPECT_EQ(ReplicateIntoMasks(page_, {{1, 0}}, 0), 0);
  EXPECT_EQ(page_.ObjectCount(), 1);
}

}  // namespace
