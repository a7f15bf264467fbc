/*
 * Checks the JPEG path of the pxf reader end to end. Each test writes a synthetic JPEG from a
 * JpegSpec into a scratch folder and opens it with openImage. It then compares PXF_GetInfo fields
 * and decoded rows against the spec and blockColour. RGB, greyscale and four-component images are
 * covered, as well as reading rows out of order and past the last row.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pxf/pxf.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace pxf_test {
namespace {

// JPEG at quality 100 without subsampling keeps flat blocks within a few levels.
constexpr int kTolerance = 3;

TEST(PxfJpeg, RgbImageWithProfileAndDensity) {
  test_support::ScratchFolder folder;
  JpegSpec spec;
  spec.icc = fakeIccProfile(70000);  // more than one marker holds
  spec.dotsPerInch = 300;
  writeJpeg(folder.path() / "rgb.jpg", spec);
  std::string whyNot;
  OpenImage image = openImage(folder.path() / "rgb.jpg", &whyNot);
  ASSERT_TRUE(image) << whyNot;

  const PxfImageInfo& info = PXF_GetInfo(image.get());
  EXPECT_EQ(info.formatName, "JPEG Image");
  EXPECT_EQ(info.imageType, kPxfTypeRgb);
  EXPECT_EQ(info.width, spec.width);
  EXPECT_EQ(info.height, spec.height);
  EXPECT_EQ(info.iccProfile, spec.icc);
  // The spec's 300 dots per inch is expected back per millimetre: 300 / 25.4 is about 11.81.
  EXPECT_NEAR(info.xResolution, 300 / 25.4, 1e-9);
  // The source reports that it cannot seek, yet the backward-read test shows that earlier rows can
  // still be read after later ones.
  EXPECT_TRUE(info.cannotSeek);
  EXPECT_TRUE(info.channels.empty());

  // RGBA lines take four bytes per pixel. Alpha sits at offset 3 and is expected to be 255
  // throughout.
  std::vector<std::uint8_t> row(spec.width * 4);
  for (int y = 0; y < spec.height; ++y) {
    ASSERT_EQ(PXF_ReadRGBALine(image.get(), y, row), 0) << PXF_LastError(image.get());
    for (int x = 0; x < spec.width; ++x) {
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(row[4 * x + c], blockColour(x, y, c), kTolerance) << x << "," << y;
      ASSERT_EQ(row[4 * x + 3], 255);
    }
  }
}

TEST(PxfJpeg, BackwardReadsGiveTheSameRows) {
  test_support::ScratchFolder folder;
  JpegSpec spec;
  writeJpeg(folder.path() / "rgb.jpg", spec);
  OpenImage image = openImage(folder.path() / "rgb.jpg");
  ASSERT_TRUE(image);
  // RGB lines take three bytes per pixel, with no alpha slot.
  std::vector<std::uint8_t> first(spec.width * 3), again(spec.width * 3), last(spec.width * 3);
  ASSERT_EQ(PXF_ReadRGBLine(image.get(), 3, first), 0);
  ASSERT_EQ(PXF_ReadRGBLine(image.get(), spec.height - 1, last), 0);
  ASSERT_EQ(PXF_ReadRGBLine(image.get(), 3, again), 0);
  EXPECT_EQ(first, again);
  // Row spec.height is one past the last valid row, so this read fails. The read that follows
  // checks that the failure leaves the image usable.
  EXPECT_EQ(PXF_ReadRGBLine(image.get(), spec.height, again), kPxfFailed);
  ASSERT_EQ(PXF_ReadRGBLine(image.get(), spec.height - 1, again), 0);
  EXPECT_EQ(last, again);
}

TEST(PxfJpeg, GreyImage) {
  test_support::ScratchFolder folder;
  JpegSpec spec;
  spec.components = 1;
  writeJpeg(folder.path() / "grey.jpg", spec);
  OpenImage image = openImage(folder.path() / "grey.jpg");
  ASSERT_TRUE(image);
  EXPECT_EQ(PXF_GetInfo(image.get()).imageType, kPxfTypeGrey);
  std::vector<std::uint8_t> row(spec.width * 4);
  ASSERT_EQ(PXF_ReadRGBALine(image.get(), 17, row), 0);
  EXPECT_NEAR(row[4 * 20], blockColour(20, 17, 0), kTolerance);
  // A grey sample is spread over all three colour bytes, so red equals blue.
  EXPECT_EQ(row[4 * 20], row[4 * 20 + 2]);
}

TEST(PxfJpeg, CmykImageReadsAsInkChannelsAndAsTheirComplement) {
  test_support::ScratchFolder folder;
  JpegSpec spec;
  spec.components = 4;
  spec.icc = fakeIccProfile(500);
  writeJpeg(folder.path() / "cmyk.jpg", spec);
  OpenImage image = openImage(folder.path() / "cmyk.jpg");
  ASSERT_TRUE(image);
  const PxfImageInfo& info = PXF_GetInfo(image.get());
  EXPECT_EQ(info.imageType, kPxfTypeInks);
  EXPECT_EQ(info.iccProfile, spec.icc);
  // The ground, then cyan, magenta, yellow and black.
  ASSERT_EQ(info.channels.size(), 5u);
  EXPECT_EQ(info.channels[1].name, "Cyan");
  EXPECT_EQ(info.channels[4].name, "Black");

  // Multi-channel lines take six bytes per pixel: alpha, the ground, then the four inks.
  std::vector<std::uint8_t> inks(spec.width * 6), rgba(spec.width * 4);
  for (int y : {0, 9, spec.height - 1}) {
    ASSERT_EQ(PXF_ReadMultiChannel(image.get(), y, inks), 0) << PXF_LastError(image.get());
    ASSERT_EQ(PXF_ReadRGBALine(image.get(), y, rgba), 0);
    for (int x = 0; x < spec.width; ++x) {
      const std::uint8_t* pixel = &inks[x * 6 + 1];  // after the alpha, from the ground on
      EXPECT_EQ(pixel[-1], 255);
      EXPECT_EQ(pixel[0], 255);
      for (int c = 0; c < 4; ++c) ASSERT_NEAR(pixel[1 + c], blockColour(x, y, c), kTolerance) << x << "," << y;
      // Each RGBA colour byte is the ink's complement times black's complement over 255, rounded.
      // For example, cyan 55 and black 55 give (200 * 200 + 127) / 255 = 157.
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(rgba[4 * x + c], ((255 - pixel[1 + c]) * (255 - pixel[4]) + 127) / 255) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace pxf_test
