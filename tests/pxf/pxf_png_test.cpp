/*
 * Checks that PNG files written by the fixtures open through the PXF interface with the right
 * type, palette, profile, resolution and pixels. Each test writes a file into a scratch folder,
 * opens it with openImage and compares the rows read against values computed from the fixture
 * helpers. Files that are not interlaced stream forwards only: they report cannotSeek, and a row
 * above the last one read restarts the decoder. Interlaced files are decoded whole, so they read
 * in any order, and they are refused when the whole picture would pass the held limit.
 */
#include <png.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/pxf/pxf.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace pxf_test {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// A 4-bit palette image whose palette has 5 entries (3 of them with alpha): pixel
// indexes run to 15, so most pixels point past the palette.
PngSpec paletteImage() {
  PngSpec spec;
  spec.colourType = PNG_COLOR_TYPE_PALETTE;
  spec.bitDepth = 4;
  spec.palette = {{{10, 20, 30}}, {{40, 50, 60}}, {{70, 80, 90}}, {{100, 110, 120}}, {{130, 140, 150}}};
  // Only entries 0 to 2 get alpha; the test expects entries 3 and 4 to read as fully opaque.
  spec.paletteAlpha = {0, 128, 255};
  spec.icc = fakeIccProfile(1000);
  spec.pixelsPerMetre = 11811;  // 300 dots an inch
  return spec;
}

TEST(PxfPng, PaletteImageWithProfileAndTransparency) {
  test_support::ScratchFolder folder;
  const PngSpec spec = paletteImage();
  writePng(folder.path() / "palette.png", spec);
  std::string whyNot;
  OpenImage image = openImage(folder.path() / "palette.png", &whyNot);
  ASSERT_TRUE(image) << whyNot;

  const PxfImageInfo& info = PXF_GetInfo(image.get());
  EXPECT_EQ(info.formatName, "PNG Image");
  EXPECT_EQ(info.imageType, kPxfTypeIndexed);
  EXPECT_EQ(info.width, spec.width);
  EXPECT_EQ(info.height, spec.height);
  EXPECT_EQ(info.entryCount, 5);
  ASSERT_EQ(info.palette.size(), 5u);
  EXPECT_EQ(info.palette[1].alpha, 128);
  EXPECT_EQ(info.palette[4].alpha, 255);
  EXPECT_EQ(info.palette[3].green, 110);
  EXPECT_EQ(info.iccProfile, spec.icc);
  // Resolution is reported per millimetre: 11811 pixels a metre divided by 1000 gives 11.811.
  EXPECT_NEAR(info.xResolution, 11.811, 1e-9);
  EXPECT_NEAR(info.yResolution, 11.811, 1e-9);
  // A plain PNG streams its rows, so the reader cannot jump back to a row without decoding again.
  EXPECT_TRUE(info.cannotSeek);

  std::vector<std::uint32_t> indices(spec.width);
  std::vector<std::uint8_t> rgba(spec.width * 4);
  for (int y = 0; y < spec.height; ++y) {
    ASSERT_EQ(PXF_ReadIndexLine(image.get(), y, indices), 0) << PXF_LastError(image.get());
    ASSERT_EQ(PXF_ReadRGBALine(image.get(), y, rgba), 0);
    for (int x = 0; x < spec.width; ++x) {
      const int stored = sampleAt(x, y, 0, 4);
      // A stored index of 5 or more has no palette entry. It reads as index 0 but as opaque black
      // in RGBA, not as entry 0's colour. For example, index 7 gives 0 and {0, 0, 0, 255}.
      const bool inPalette = stored < 5;
      EXPECT_EQ(indices[x], inPalette ? static_cast<std::uint32_t>(stored) : 0u) << x << "," << y;
      Rgba expected = inPalette ? Rgba{spec.palette[stored][0], spec.palette[stored][1], spec.palette[stored][2],
                                       stored < 3 ? spec.paletteAlpha[stored] : std::uint8_t{255}}
                                : Rgba{0, 0, 0, 255};
      EXPECT_EQ((Rgba{rgba[4 * x], rgba[4 * x + 1], rgba[4 * x + 2], rgba[4 * x + 3]}), expected) << x << "," << y;
    }
  }
}

struct PngPixelCase {
  const char* name;
  int colourType;
  int bitDepth;
  int imageType;
  std::function<Rgba(int x, int y)> expect;
};

TEST(PxfPng, RowsOfEachColourType) {
  const PngPixelCase cases[] = {
      {"rgb", PNG_COLOR_TYPE_RGB, 8, kPxfTypeRgb,
       [](int x, int y) { return Rgba{eight(x, y, 0), eight(x, y, 1), eight(x, y, 2), 255}; }},
      {"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, kPxfTypeRgb,
       [](int x, int y) { return Rgba{sixteen(x, y, 0), sixteen(x, y, 1), sixteen(x, y, 2), 255}; }},
      {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, kPxfTypeRgba,
       [](int x, int y) { return Rgba{eight(x, y, 0), eight(x, y, 1), eight(x, y, 2), eight(x, y, 3)}; }},
      {"grey and alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, kPxfTypeRgba,
       [](int x, int y) { return Rgba{sixteen(x, y, 0), sixteen(x, y, 0), sixteen(x, y, 0), sixteen(x, y, 1)}; }},
      {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, kPxfTypeGrey,
       [](int x, int y) {
         // Two-bit grey is widened by 85, so stored 1 reads as 85 and stored 3 reads as 255.
         auto v = static_cast<std::uint8_t>(sampleAt(x, y, 0, 2) * 85);
         return Rgba{v, v, v, 255};
       }},
  };
  test_support::ScratchFolder folder;
  for (const PngPixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    PngSpec spec;
    spec.colourType = c.colourType;
    spec.bitDepth = c.bitDepth;
    writePng(folder.path() / "pixels.png", spec);
    OpenImage image = openImage(folder.path() / "pixels.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(PXF_GetInfo(image.get()).imageType, c.imageType);
    // Four bytes a pixel whatever the colour type; 16-bit and grey cases all come out as 8-bit
    // RGBA.
    std::vector<std::uint8_t> row(spec.width * 4);
    for (int y = 0; y < spec.height; ++y) {
      ASSERT_EQ(PXF_ReadRGBALine(image.get(), y, row), 0) << PXF_LastError(image.get());
      for (int x = 0; x < spec.width; ++x)
        ASSERT_EQ((Rgba{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]}), c.expect(x, y)) << x << "," << y;
    }
  }
}

TEST(PxfPng, RowsAboveTheLastOneReadStartTheDecoderAgain) {
  test_support::ScratchFolder folder;
  PngSpec spec;
  spec.height = 9;
  writePng(folder.path() / "rgb.png", spec);
  OpenImage image = openImage(folder.path() / "rgb.png");
  ASSERT_TRUE(image);
  std::vector<std::uint8_t> row(spec.width * 3);
  // Going from 8 back to 2, then to 0 and from 5 to 3, each asks for a row above the last one read
  // and forces a restart. The repeated 2 reads the same row twice, and the final 8 moves forwards
  // again.
  for (int y : {8, 2, 2, 0, 5, 3, 8}) {
    ASSERT_EQ(PXF_ReadRGBLine(image.get(), y, row), 0) << PXF_LastError(image.get());
    EXPECT_EQ(row[0], eight(0, y, 0)) << y;
    EXPECT_EQ(row[3 * 5 + 1], eight(5, y, 1)) << y;
  }
  // Row 9 is one past the last row of this 9-row image. The read after it shows a failed read
  // leaves the handle usable.
  EXPECT_EQ(PXF_ReadRGBLine(image.get(), 9, row), kPxfFailed);
  EXPECT_EQ(PXF_ReadRGBLine(image.get(), 8, row), 0);
}

TEST(PxfPng, CropAppliesToStreamedRows) {
  test_support::ScratchFolder folder;
  writePng(folder.path() / "rgb.png", PngSpec{});
  OpenImage image = openImage(folder.path() / "rgb.png");
  ASSERT_TRUE(image);
  ASSERT_EQ(PXF_Crop(image.get(), 4, 2, 5, 5), 0);  // cut to 2 x 2
  EXPECT_EQ(PXF_GetInfo(image.get()).width, 2);
  std::vector<std::uint8_t> row(2 * 4);
  ASSERT_EQ(PXF_ReadRGBALine(image.get(), 1, row), 0);
  // After the crop, row 1 comes from stored row 3, and columns 0 and 1 come from stored columns 4
  // and 5.
  EXPECT_EQ(row[0], eight(4, 3, 0));
  // Byte 4 + 2 is the blue sample of the second cropped pixel.
  EXPECT_EQ(row[4 + 2], eight(5, 3, 2));
  // The crop leaves two rows, so row 2 lies outside it and fails.
  EXPECT_EQ(PXF_ReadRGBALine(image.get(), 2, row), kPxfFailed);
}

// Every row of an image, RGBA, read from the bottom up and then from the top down.
std::vector<std::vector<std::uint8_t>> rowsOf(PxfHandle image) {
  const PxfImageInfo& info = PXF_GetInfo(image);
  // Each row has its own buffer, so the second, top-down pass overwrites the first with what
  // should be the same bytes. A decoder that restarts wrongly would show up as a mismatch.
  std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(info.height),
                                              std::vector<std::uint8_t>(static_cast<std::size_t>(info.width) * 4));
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < info.height; ++i) {
      const int y = pass == 0 ? info.height - 1 - i : i;
      if (PXF_ReadRGBALine(image, y, rows[static_cast<std::size_t>(y)]) != 0) {
        ADD_FAILURE() << "row " << y << ": " << PXF_LastError(image);
        // An empty result makes the caller's comparison fail as well as recording which row broke.
        return {};
      }
    }
  }
  return rows;
}

// An interlaced file reads as the same file without interlacing does; it is decoded whole
// once and then reads in any order.
TEST(PxfPng, InterlacedFilesReadLikePlainOnes) {
  auto typed = [](int colourType, int bitDepth) {
    PngSpec spec;
    spec.width = 13;  // not a multiple of the 8 x 8 interlacing block
    spec.height = 11;
    spec.colourType = colourType;
    spec.bitDepth = bitDepth;
    return spec;
  };
  const struct {
    const char* name;
    PngSpec spec;
  } cases[] = {
      {"rgb", typed(PNG_COLOR_TYPE_RGB, 8)},
      {"rgba 16-bit", typed(PNG_COLOR_TYPE_RGB_ALPHA, 16)},
      {"grey 2-bit", typed(PNG_COLOR_TYPE_GRAY, 2)},
      {"palette 4-bit with transparency", paletteImage()},
  };
  test_support::ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PngSpec spec = c.spec;
    writePng(folder.path() / "plain.png", spec);
    spec.interlaced = true;
    writePng(folder.path() / "interlaced.png", spec);
    OpenImage plain = openImage(folder.path() / "plain.png");
    std::string whyNot;
    OpenImage interlaced = openImage(folder.path() / "interlaced.png", &whyNot);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(interlaced) << whyNot;
    // Decoding the whole picture at open is what lets an interlaced file seek, unlike its plain
    // twin.
    EXPECT_FALSE(PXF_GetInfo(interlaced.get()).cannotSeek);
    EXPECT_EQ(PXF_GetInfo(interlaced.get()).imageType, PXF_GetInfo(plain.get()).imageType);
    // Both files are read bottom up and then top down, so this checks both contents and random
    // access.
    EXPECT_EQ(rowsOf(interlaced.get()), rowsOf(plain.get()));
  }
}

TEST(PxfPng, InterlacedFilesLargerThanTheHeldLimitAreRefused) {
  test_support::ScratchFolder folder;
  PngSpec spec;
  spec.interlaced = true;
  writePng(folder.path() / "interlaced.png", spec);
  std::vector<std::uint8_t> bytes = readBytes(folder.path() / "interlaced.png");
  patchPngSize(bytes, 1'000'000, 23);  // 69,000,000 bytes of RGB rows, over the 64 MB limit
  writeBytes(folder.path() / "huge.png", bytes);
  std::string whyNot;
  EXPECT_FALSE(openImage(folder.path() / "huge.png", &whyNot));
  EXPECT_NE(whyNot.find("interlaced PNG file is decoded whole"), std::string::npos) << whyNot;
  // 69,000,000 bytes divided by 1,048,576 is about 65.8, which the message rounds to 66 MB. Only
  // the header is patched, so the refusal comes from the declared size before any pixel is
  // decoded.
  EXPECT_NE(whyNot.find("this one has 66 MB"), std::string::npos) << whyNot;
}

}  // namespace
}  // namespace pxf_test
