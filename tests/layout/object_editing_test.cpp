// What a double click opens for each kind and edition, and what the crop dialog's OK does
// to an image.

#include "layout/object_editing.h"

#include <gtest/gtest.h>

#include "layout/layout_view.h"

namespace {

TEST(EditorFor, CropForImagesTextDialogOnlyInTheStandardEdition) {
  struct Case {
    ObjectKind kind;
    int edition;
    ObjectEditor editor;
  };
  // Images open the crop in any edition, text opens its dialog only in edition 0, and missing
  // images and chart pages open nothing.
  const Case cases[] = {
      {ObjectKind::kImage, 0, ObjectEditor::kImageCrop},  {ObjectKind::kImage, 4, ObjectEditor::kImageCrop},
      {ObjectKind::kText, 0, ObjectEditor::kTextDialog},  {ObjectKind::kText, 1, ObjectEditor::kNone},
      {ObjectKind::kMissingImage, 0, ObjectEditor::kNone}, {ObjectKind::kChartPage, 0, ObjectEditor::kNone},
  };
  for (const Case& c : cases) {
    LayoutObject object;
    object.kind = c.kind;
    EXPECT_EQ(EditorFor(object, c.edition), c.editor) << static_cast<int>(c.kind) << " in edition " << c.edition;
  }
}

// An 80 x 60 mm image at 10 pixels a millimetre, so 800 x 600 pixels, on a view 1000 pixels wide
// for a 1000 mm page.
class ImageCropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.PageWidth = 1000;
    view.SetClientSize(1000, 600);
    object.kind = ObjectKind::kImage;
    object.pixelsPerMm = 10;
    object.width = object.imageWidthMm = object.repeatWidth = 80;
    object.height = object.imageHeightMm = object.repeatHeight = 60;
    object.UpdateGeometry(view);
    object.loaded = true;
  }

  LayoutView view;
  LayoutObject object;
};

TEST_F(ImageCropTest, TheCroppedPartPrintsAtTheImagesResolution) {
  // A crop box of 200 x 100 pixels from (30, 40). At 10 pixels a millimetre it prints 20 x 10 mm,
  // and the view's 1 pixel a millimetre makes the tile 20 pixels wide.
  const PlacementResult result = ApplyImageCrop(object, {true, 30, 40, 200, 100}, view, 0);
  EXPECT_TRUE(object.cropEnabled);
  EXPECT_EQ(object.cropX, 30);
  EXPECT_EQ(object.cropHeight, 100);
  for (double size : {object.width, object.imageWidthMm, object.repeatWidth}) EXPECT_DOUBLE_EQ(size, 20);
  for (double size : {object.height, object.imageHeightMm, object.repeatHeight}) EXPECT_DOUBLE_EQ(size, 10);
  EXPECT_EQ(object.pxTileWidth, 20) << "placed again";
  EXPECT_TRUE(result.reloadRequested);
  EXPECT_TRUE(object.reloadPending);
}

TEST_F(ImageCropTest, WithoutACropTheBoxIsClearedAndTheWholeImagePrints) {
  object.cropEnabled = true;
  object.cropX = 5;
  // A disabled crop zeroes the box and keeps the whole image's 80 x 60 mm.
  ApplyImageCrop(object, {false, 30, 40, 800, 600}, view, 0);
  EXPECT_FALSE(object.cropEnabled);
  EXPECT_EQ(object.cropX, 0);
  EXPECT_EQ(object.cropWidth, 0);
  EXPECT_DOUBLE_EQ(object.width, 80);
  EXPECT_DOUBLE_EQ(object.height, 60);
}

TEST_F(ImageCropTest, AnImageOfUnknownResolutionKeepsItsSizes) {
  // With a resolution of 0 the crop is still taken, but the millimetre sizes are not recomputed
  // from it.
  object.pixelsPerMm = 0;
  ApplyImageCrop(object, {true, 0, 0, 200, 100}, view, 0);
  EXPECT_TRUE(object.cropEnabled);
  EXPECT_DOUBLE_EQ(object.width, 80);
  EXPECT_DOUBLE_EQ(object.height, 60);
}

}  // namespace
