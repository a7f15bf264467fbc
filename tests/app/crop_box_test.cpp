// The image crop dialog's arithmetic: the box it opens with and what OK answers, the
// millimetre fields, the reduced image's place in the window, rubber bands, moving the box
// by its centre, the conversions between window and image pixels, and the colour readout.

#include "app/dialogs/crop_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>

#include "app/dialogs/crop_readout.h"
#include "calibration/object/klt_class.h"

namespace {

// An image of 1000 x 500 pixels at 10 pixels a millimetre in a window of 212 x 112: five
// image pixels a window pixel, the image shown at (6, 6), 200 x 100.
constexpr int kImageWidth = 1000;
constexpr int kImageHeight = 500;

CropBox PlacedBox(PixelBox crop = {}) {
  CropBox box(kImageWidth, kImageHeight, 10.0, crop);
  box.Place(*PlacePreview(kImageWidth, kImageHeight, 212, 112));
  return box;
}

TEST(CropBoxTest, OpensWithTheObjectsCropOrTheWholeImage) {
  struct Case {
    PixelBox objectCrop;
    PixelBox shown;
    bool active;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 0, kImageWidth, kImageHeight}, false},
      {{10, 20, 0, 0}, {10, 20, kImageWidth, kImageHeight}, false},
      {{10, 20, 300, 0}, {10, 20, 300, kImageHeight}, true},
      {{10, 20, 300, 200}, {10, 20, 300, 200}, true},
  };
  for (const Case& c : cases) {
    CropBox box(kImageWidth, kImageHeight, 10.0, c.objectCrop);
    EXPECT_EQ(box.crop(), c.shown) << c.objectCrop.x << "," << c.objectCrop.width;
    EXPECT_EQ(box.active(), c.active) << c.objectCrop.x << "," << c.objectCrop.width;
  }
}

TEST(CropBoxTest, OkAnswersTheBoxOrTheWholeImage) {
  struct Case {
    PixelBox crop;
    ImageCrop answer;
  };
  const Case cases[] = {
      // Unchanged whole image: no crop, and the whole image's size prints.
      {{0, 0, 0, 0}, {false, 0, 0, kImageWidth, kImageHeight}},
      {{100, 50, 300, 200}, {true, 100, 50, 300, 200}},
      {{100, 50, 11, 11}, {true, 100, 50, 11, 11}},
      // Narrower or lower than 11 pixels: the whole image, without crop.
      {{100, 50, 10, 200}, {false, 0, 0, kImageWidth, kImageHeight}},
      {{100, 50, 300, 10}, {false, 0, 0, kImageWidth, kImageHeight}},
  };
  for (const Case& c : cases) {
    const ImageCrop answer = CropBox(kImageWidth, kImageHeight, 10.0, c.crop).Result();
    EXPECT_EQ(answer.enabled, c.answer.enabled) << c.crop.width << "x" << c.crop.height;
    EXPECT_EQ(PixelBox(answer.x, answer.y, answer.width, answer.height),
              PixelBox(c.answer.x, c.answer.y, c.answer.width, c.answer.height))
        << c.crop.width << "x" << c.crop.height;
  }
}

TEST(CropBoxTest, ResetTakesTheWholeImageAgain) {
  CropBox box(kImageWidth, kImageHeight, 10.0, {100, 50, 300, 200});
  box.Reset();
  EXPECT_EQ(box.crop(), PixelBox(0, 0, kImageWidth, kImageHeight));
  EXPECT_FALSE(box.active());
}

TEST(CropBoxTest, FieldsShowMillimetresWithTwoDecimals) {
  // 300 dpi: 11.811 pixels a millimetre.
  CropBox box(kImageWidth, kImageHeight, 300 / 25.4, {100, 7, 1000, 12});
  EXPECT_EQ(box.FieldTexts(), (std::array<std::string, 4>{" 8.47", " 0.59", "84.67", " 1.02"}));
  // A file without a resolution counts as 10 pixels a millimetre.
  EXPECT_EQ(CropBox(kImageWidth, kImageHeight, 0.0, {15, 0, 0, 0}).FieldTexts()[0], " 1.50");
}

TEST(CropBoxTest, TypedMillimetresWithinTheImageChangeTheBox) {
  struct Case {
    CropField field;
    const char* text;
    bool accepted;
    PixelBox box;  // after the edit, from (100, 100, 500, 300)
  };
  const Case cases[] = {
      {CropField::kOriginX, "20", true, {200, 100, 500, 300}},
      // An origin that pushes the box past the image shortens it.
      {CropField::kOriginX, "60", true, {600, 100, 400, 300}},
      {CropField::kOriginX, "100", true, {1000, 100, 0, 300}},
      // An origin beyond the image keeps the old one.
      {CropField::kOriginX, "100.1", false, {100, 100, 500, 300}},
      {CropField::kOriginX, "-0.2", false, {100, 100, 500, 300}},
      // Rounded to a whole pixel: -0.1 mm is pixel 0.
      {CropField::kOriginY, "-0.1", true, {100, 0, 500, 300}},
      {CropField::kOriginY, "45", true, {100, 450, 500, 50}},
      {CropField::kOriginY, "51", false, {100, 100, 500, 300}},
      {CropField::kWidth, "90", true, {100, 100, 900, 300}},
      {CropField::kWidth, "90.1", false, {100, 100, 500, 300}},
      {CropField::kWidth, "12.34", true, {100, 100, 123, 300}},
      {CropField::kHeight, "40", true, {100, 100, 500, 400}},
      {CropField::kHeight, "40.1", false, {100, 100, 500, 300}},
      // Texts that are no number within reach of a whole pixel count.
      {CropField::kWidth, "1e300", false, {100, 100, 500, 300}},
      {CropField::kWidth, "-1e300", false, {100, 100, 500, 300}},
      {CropField::kWidth, "nan", false, {100, 100, 500, 300}},
      {CropField::kWidth, "abc", false, {100, 100, 500, 300}},
      {CropField::kWidth, "", false, {100, 100, 500, 300}},
      {CropField::kWidth, "000000000000001", true, {100, 100, 10, 300}},
      {CropField::kWidth, "0000000000000001", false, {100, 100, 500, 300}},
  };
  for (const Case& c : cases) {
    CropBox box(kImageWidth, kImageHeight, 10.0, {100, 100, 500, 300});
    EXPECT_EQ(box.EditField(c.field, c.text), c.accepted) << c.text;
    EXPECT_EQ(box.crop(), c.box) << c.text;
  }
}

TEST(CropBoxTest, ThePreviewIsPlacedInsideAMarginOfSixPixels) {
  struct Case {
    int imageWidth, imageHeight, windowWidth, windowHeight;
    bool placed;
    double scale;
    int shownX, shownY, shownWidth, shownHeight;
  };
  const Case cases[] = {
      {1000, 500, 212, 112, true, 5.0, 6, 6, 200, 100},
      {300, 600, 212, 212, true, 3.0, 56, 6, 100, 200},
      // A small image is enlarged to the window.
      {50, 25, 112, 112, true, 0.5, 6, 31, 100, 50},
      {1, 1, 13, 13, true, 1.0, 6, 6, 1, 1},
      // No room, or no pixels: no preview.
      {1000, 500, 12, 112, false, 0, 0, 0, 0, 0},
      {1000, 500, 212, 12, false, 0, 0, 0, 0, 0},
      {0, 500, 212, 112, false, 0, 0, 0, 0, 0},
      {1000, 0, 212, 112, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto placement = PlacePreview(c.imageWidth, c.imageHeight, c.windowWidth, c.windowHeight);
    ASSERT_EQ(placement.has_value(), c.placed) << c.imageWidth << "x" << c.imageHeight;
    if (!placement) continue;
    EXPECT_DOUBLE_EQ(placement->scale, c.scale);
    EXPECT_EQ(placement->shownX, c.shownX);
    EXPECT_EQ(placement->shownY, c.shownY);
    EXPECT_EQ(placement->shownWidth, c.shownWidth);
    EXPECT_EQ(placement->shownHeight, c.shownHeight);
  }
}

TEST(CropBoxTest, RubberBandsBecomeTheBoxOrAreIgnored) {
  struct Case {
    const char* name;
    WindowBox band;
    bool taken;
    PixelBox crop;  // from (0, 0, 200, 100)
  };
  const Case cases[] = {
      {"drawn down and right", {16, 16, 56, 46}, true, {50, 50, 200, 150}},
      {"11 x 11 pixels", {20, 20, 31, 31}, true, {70, 70, 55, 55}},
      {"8 x 40 pixels", {20, 20, 28, 60}, false, {0, 0, 200, 100}},
      {"40 x 8 pixels", {20, 20, 60, 28}, false, {0, 0, 200, 100}},
      // Up and to the right: the corners are exchanged and right comes out left of left.
      {"drawn up and right", {50, 80, 150, 30}, false, {0, 0, 200, 100}},
      {"drawn down and left", {150, 30, 50, 80}, false, {0, 0, 200, 100}},
      // Drawn up and to the left the exchange gives a proper box.
      {"drawn up and left", {56, 46, 16, 16}, true, {50, 50, 200, 150}},
      {"beyond the image", {0, 0, 300, 200}, true, {0, 0, kImageWidth, kImageHeight}},
      {"narrow once inside the image", {200, 50, 260, 80}, false, {0, 0, 200, 100}},
  };
  for (const Case& c : cases) {
    CropBox box = PlacedBox({0, 0, 200, 100});
    EXPECT_EQ(box.FinishBand(c.band), c.taken) << c.name;
    EXPECT_EQ(box.crop(), c.crop) << c.name;
    EXPECT_EQ(box.windowBox(), box.ToWindow(box.crop())) << c.name;
  }
}

TEST(CropBoxTest, ThePressNearTheCentreGrabsTheBox) {
  CropBox box = PlacedBox({0, 0, 200, 100});  // window box (6, 6)-(46, 26), centre (26, 16)
  EXPECT_TRUE(box.NearCentre(26 + 9, 16 - 9, CropBox::kHandleReach));
  EXPECT_FALSE(box.NearCentre(26 + 10, 16, CropBox::kHandleReach));
  EXPECT_FALSE(box.NearCentre(26, 16 - 10, CropBox::kHandleReach));
  EXPECT_TRUE(box.NearCentre(26 + 10, 16, CropBox::kMoveCursorReach));
  // Without a preview there is nothing to grab.
  EXPECT_FALSE(CropBox(kImageWidth, kImageHeight, 10.0, {}).NearCentre(0, 0, CropBox::kHandleReach));
}

TEST(CropBoxTest, TheMovedBoxStopsAtTheEdgeAndLagsOnTheWayBack) {
  CropBox box = PlacedBox({0, 0, 200, 100});
  box.BeginMove(26, 16);
  // The box (40 window pixels wide) reaches the right edge (206) when the mouse is at 186.
  struct Step {
    int mouseX;
    int left;
    int cropX;
  };
  const Step steps[] = {
      {76, 56, 250},
      {186, 166, 800},
      {226, 166, 800},  // past the edge: the box stays
      {196, 166, 800},  // on the way back, not yet where it stopped
      {186, 166, 800},
      {176, 156, 750},  // past that point it follows again
  };
  for (const Step& step : steps) {
    box.MoveTo(step.mouseX, 16);
    EXPECT_EQ(box.windowBox(), WindowBox(step.left, 6, step.left + 40, 26)) << step.mouseX;
    EXPECT_EQ(box.crop(), PixelBox(step.cropX, 0, 200, 100)) << step.mouseX;
  }
  // Up and left beyond the image: the box stops at the shown origin, its size unchanged.
  box.MoveTo(-500, -500);
  EXPECT_EQ(box.windowBox(), WindowBox(6, 6, 46, 26));
  box.EndMove(-500, -500);
  EXPECT_FALSE(box.moving());
  EXPECT_EQ(box.crop(), PixelBox(0, 0, 200, 100));
}

TEST(CropBoxTest, WindowAndImageBoxesConvertWithinOneWindowPixel) {
  struct Case {
    int imageWidth, imageHeight, windowWidth, windowHeight;
  };
  // Reduced images (a window pixel holds one image pixel or more), and an enlarged one.
  const Case cases[] = {{1000, 500, 212, 112}, {333, 777, 300, 250}, {4321, 1234, 517, 389}, {50, 40, 400, 300}};
  for (const Case& c : cases) {
    CropBox box(c.imageWidth, c.imageHeight, 10.0, {});
    const PreviewPlacement p = *PlacePreview(c.imageWidth, c.imageHeight, c.windowWidth, c.windowHeight);
    box.Place(p);
    const int tolerance = p.scale >= 1.0 ? 1 : static_cast<int>(1.0 / p.scale) + 1;
    for (int left = p.shownX; left < p.shownX + p.shownWidth; left += 7)
      for (int width = 1; left + width <= p.shownX + p.shownWidth; width += 13) {
        const int top = p.shownY + (left - p.shownX) % p.shownHeight;
        const WindowBox window{left, top, left + width, std::min(top + width / 2 + 1, p.shownY + p.shownHeight)};
        const PixelBox image = box.ToImage(window);
        EXPECT_LE(image.x + image.width, c.imageWidth);
        EXPECT_LE(image.y + image.height, c.imageHeight);
        const WindowBox back = box.ToWindow(image);
        const auto where = [&] { return std::to_string(c.imageWidth) + " " + std::to_string(left) + " " +
                                        std::to_string(width); };
        EXPECT_LE(std::abs(back.left - window.left), tolerance) << where();
        EXPECT_LE(std::abs(back.right - window.right), tolerance) << where();
        EXPECT_LE(std::abs(back.top - window.top), tolerance) << where();
        EXPECT_LE(std::abs(back.bottom - window.bottom), tolerance) << where();
      }
  }
}

// A calibration of four channels whose every colour prints with fixed ink values.
class FixedInksCalibration : public KLT_CLASS {
 public:
  FixedInksCalibration() {
    channelCount = 4;
    const char* names[] = {"Black", "Cyan", "Magenta", "Nobody's ink"};
    for (int channel = 0; channel < 4; ++channel) channels[static_cast<std::size_t>(channel)].SetName(names[channel]);
  }
  void RgbToInks(int red, int, int, std::span<std::uint8_t> inks) override {
    lastRed = red;
    const std::uint8_t values[] = {255, 128, 0, 51};
    for (std::size_t i = 0; i < 4 && i < inks.size(); ++i) inks[i] = values[i];
  }
  int lastRed = -1;
};

TEST(CropReadoutTest, ShowsTheColourAndEachChannelsInk) {
  EXPECT_EQ(ColourReadout(12, 34, 56, nullptr), (std::array<std::string, 2>{"RGB: 12 34 56", ""}));
  FixedInksCalibration calibration;
  EXPECT_EQ(ColourReadout(12, 34, 56, &calibration),
            (std::array<std::string, 2>{"RGB: 12 34 56", "CHANNELS: K=100%, C=50%, M=0%, x=20%, "}));
  EXPECT_EQ(calibration.lastRed, 12);
}

}  // namespace
