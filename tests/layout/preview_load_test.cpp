/*
 * Exercises LoadPreview, which reads an image file into a preview bitmap of the tile size a
 * PreviewJob gives, and SnapshotForLoad and InstallPreview on either side of it. Fixture writers
 * put TIFF, PNG and JPEG files in a ScratchFolder with pixels drawn by a formula, so every
 * expected byte is worked out by hand. Probes read the bitmap bytes in stored order, which the
 * expectations write blue first. Further tests cover the cancel and progress callbacks, the jobs
 * LoadPreview refuses, band colours from a palette, images below a screen pixel and installing a
 * result on a LayoutObject.
 */
#include "layout/preview_load.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "layout/image_band_colours.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

using Bgra = std::array<int, 4>;

// One pixel to check and its four bytes as stored: blue, green, red, alpha.
struct Probe {
  int x, y;
  Bgra expected;
};

// Image files whose pixels follow the fixtures' drawing rule: sample s of pixel (x, y) of
// an 8-bit file is (37x + 11y + 53s + 5) mod 256; the expected values below are worked out
// from it by hand.
std::string rgbTiff(const test_support::ScratchFolder& folder) {  // 7 x 5
  // Worked number: pixel (0, 0) has samples 5, 58, 111, stored blue first as {111, 58, 5}; pixel
  // (6, 4) gives (222 + 44 + 5) mod 256 = 15, then 68 and 121.
  const std::string path = folder.str() + "/rgb.tif";
  pxf_test::writeTiff(path, pxf_test::TiffSpec{});
  return path;
}

// 6 x 4, 2 bits: index (x, y) = (37x + 11y + 5) mod 4; entry 1 is transparent.
std::string palettePng(const test_support::ScratchFolder& folder) {
  const std::string path = folder.str() + "/palette.png";
  pxf_test::PngSpec spec;
  // By the rule, (0, 0) has index 1, the clear entry; (1, 0) has index 42 mod 4 = 2, green; (3, 0)
  // has 116 mod 4 = 0, stored as {30, 20, 10}.
  spec.colourType = 3;  // PNG_COLOR_TYPE_PALETTE
  spec.bitDepth = 2;
  spec.palette = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
  // Only entries 0 and 1 get an alpha; under PNG's rule the entries without one are opaque.
  spec.paletteAlpha = {255, 0};
  pxf_test::writePng(path, spec);
  return path;
}

// 7 x 5, three ink channels: channel c of (x, y) is sample c of the rule.
std::string multichannelTiff(const test_support::ScratchFolder& folder) {
  const std::string path = folder.str() + "/inks.tif";
  pxf_test::TiffSpec spec;
  spec.photometric = PHOTOMETRIC_SEPARATED;
  spec.inkSet = INKSET_MULTIINK;
  // The length 15 counts the literal's own terminator, so the names end in two NULs; without it
  // the string would stop at the first NUL.
  spec.inkNames = std::string("Red\0Gold\0Blue\0", 15);
  pxf_test::writeTiff(path, spec);
  return path;
}

// 6 x 4 with an embedded profile: the preview shows the file's own values.
std::string rgbPngWithProfile(const test_support::ScratchFolder& folder) {
  const std::string path = folder.str() + "/profiled.png";
  pxf_test::PngSpec spec;
  // The expected bytes equal the drawing rule untouched: (5, 3) gives 223, 20, 73, stored as {73,
  // 20, 223}.
  spec.icc = pxf_test::fakeIccProfile(400);
  pxf_test::writePng(path, spec);
  return path;
}

// Loaded into a 16 x 12 tile below, so each tile pixel covers a 2 x 2 patch of one flat block.
std::string rgbJpeg(const test_support::ScratchFolder& folder) {  // 32 x 24, flat 8 x 8 blocks
  const std::string path = folder.str() + "/blocks.jpg";
  pxf_test::writeJpeg(path, pxf_test::JpegSpec{});
  return path;
}

// The tile size is the exact size the loaded bitmap must have; tolerance is the allowed difference
// for each byte.
struct PreviewCase {
  const char* name;
  std::string (*file)(const test_support::ScratchFolder&);
  void (*adjust)(PreviewJob&);
  int tileWidth, tileHeight;
  std::vector<Probe> probes;
  int tolerance = 0;  // JPEG keeps its blocks within a few levels
};

void asIs(PreviewJob&) {}

// Worked numbers: rotation 90 makes a 5 x 7 tile with source (0, 0) at (4, 0); the crop's (0, 0)
// is source (2, 1) = 90, 143, 196; brightness 2 raises each 8-bit value by 10 here, 138 to 148;
// the engraved ink layer takes channel 1, 58, as red and green 58 * 175 / 255 + 80 = 119, blue 58
// * 135 / 255 + 120 = 150.
TEST(PreviewLoad, SamplesEachKindOfImageIntoItsTile) {
  const PreviewCase cases[] = {
      {"rgb at its own size", rgbTiff, asIs, 7, 5, {{0, 0, {111, 58, 5, 255}}, {6, 4, {121, 68, 15, 255}}, {3, 2, {244, 191, 138, 255}}}},
      {"rgb enlarged twice", rgbTiff, asIs, 14, 10, {{13, 9, {121, 68, 15, 255}}, {3, 5, {170, 117, 64, 255}}}},
      {"rgb cropped to (2, 1) 3 x 3", rgbTiff,
       [](PreviewJob& job) {
         job.cropEnabled = true;
         job.cropX = 2, job.cropY = 1, job.cropWidth = 3, job.cropHeight = 3;
       },
       3, 3, {{0, 0, {196, 143, 90, 255}}}},
      {"rgb turned 90 degrees", rgbTiff, [](PreviewJob& job) { job.rotation = 90; }, 5, 7,
       {{4, 0, {111, 58, 5, 255}}, {0, 6, {121, 68, 15, 255}}}},
      {"rgb turned 180 degrees", rgbTiff, [](PreviewJob& job) { job.rotation = 180; }, 7, 5,
       {{0, 0, {121, 68, 15, 255}}, {6, 4, {111, 58, 5, 255}}}},
      {"rgb turned 270 degrees", rgbTiff, [](PreviewJob& job) { job.rotation = 270; }, 5, 7,
       {{0, 6, {111, 58, 5, 255}}, {4, 0, {121, 68, 15, 255}}}},
      {"rgb brightened by the tone curve", rgbTiff, [](PreviewJob& job) { job.brightness = 2; }, 7, 5,
       {{0, 0, {121, 68, 15, 255}}, {3, 2, {254, 201, 148, 255}}}},
      {"rgb engraved on the engraving paper", rgbTiff,
       [](PreviewJob& job) {
         job.engravingMode = true;
         job.finish.paper = {80, 80, 120};
       },
       7, 5,
       // L(5, 58, 111) = 48: red and green 48 * 175 / 255 + 80, blue 48 * 135 / 255 + 120.
       {{0, 0, {145, 112, 112, 255}}}},
      {"palette with a transparent entry over the paper", palettePng,
       [](PreviewJob& job) { job.finish.paper = {100, 150, 200}; }, 6, 4,
       {{0, 0, {200, 150, 100, 0}}, {1, 0, {0, 200, 0, 255}}, {3, 0, {30, 20, 10, 255}}}},
      {"palette engraved: the layer's entry white", palettePng,
       [](PreviewJob& job) {
         job.engravingMode = true;
         job.layer = 2;
         job.finish.paper = {0, 0, 0};
       },
       6, 4, {{1, 0, {255, 255, 255, 255}}, {0, 0, {0, 0, 0, 255}}}},
      {"ink channels engraved: the layer's amount as a tint", multichannelTiff,
       [](PreviewJob& job) {
         job.engravingMode = true;
         job.layer = 2;  // the file's second ink: channel 0 is the ground
         job.finish.paper = {80, 80, 120};
       },
       7, 5, {{0, 0, {150, 119, 119, 255}}}},
      {"ink channels engraved: a layer past the channels is the last", multichannelTiff,
       [](PreviewJob& job) {
         job.engravingMode = true;
         job.layer = 7;
         job.finish.paper = {0, 0, 0};
       },
       7, 5, {{0, 0, {111, 111, 111, 255}}, {6, 4, {121, 121, 121, 255}}}},
      {"ink channels shown by the calibration in channels mode", multichannelTiff,
       [](PreviewJob& job) {
         job.brightness = 2;
         job.environment.driverMode = 6;
         job.environment.inkScreenColour = [](std::span<const std::uint8_t> inks) {
           return std::array<int, 3>{255 - inks[0], inks[1], inks[2] / 2};
         };
       },
       7, 5, {{0, 0, {65, 68, 255, 255}}, {6, 4, {70, 78, 250, 255}}}},
      {"png with an embedded profile", rgbPngWithProfile, asIs, 6, 4,
       {{0, 0, {111, 58, 5, 255}}, {5, 3, {73, 20, 223, 255}}}},
      {"jpeg halved", rgbJpeg, asIs, 16, 12,
       {{0, 0, {160, 90, 20, 255}}, {5, 7, {54, 240, 170, 255}}, {15, 11, {8, 194, 124, 255}}}, 3},
  };
  for (const PreviewCase& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScratchFolder folder;
    PreviewJob job;
    job.imagePath = c.file(folder);
    job.tileWidth = c.tileWidth;
    job.tileHeight = c.tileHeight;
    c.adjust(job);
    // The second argument carries the cancel and progress callbacks; an empty one gives neither.
    platform::Result<LoadedPreview> loaded = LoadPreview(job, {});
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_EQ(loaded->bitmap.width, c.tileWidth);
    ASSERT_EQ(loaded->bitmap.height, c.tileHeight);
    for (const Probe& probe : c.probes) {
      const std::uint8_t* p = loaded->bitmap.pixel(probe.x, probe.y);
      // Each byte must be within the case's tolerance, exact for all but the JPEG.
      for (int b = 0; b < 4; ++b)
        EXPECT_LE(std::abs(p[b] - probe.expected[static_cast<std::size_t>(b)]), c.tolerance)
            << "pixel (" << probe.x << ", " << probe.y << ") byte " << b;
    }
  }
}

TEST(PreviewLoad, ReportsProgressEveryFortyRowsAndStopsWhenCancelled) {
  test_support::ScratchFolder folder;
  PreviewJob job;
  job.imagePath = rgbTiff(folder);
  job.tileWidth = 3;
  job.tileHeight = 100;
  std::vector<int> reported;
  // The first callback is the cancel check, left null; the second receives a percentage, here
  // after rows 40 and 80 and once more at the end with 100.
  platform::Result<LoadedPreview> loaded = LoadPreview(job, {nullptr, [&](int percent) { reported.push_back(percent); }});
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(reported, (std::vector<int>{40, 80, 100}));

  int rowsAsked = 0;
  // The cancel check is asked once per row and says stop on its 11th call; the count of 11 shows
  // loading asks no more after that and returns an error.
  platform::Result<LoadedPreview> cancelled = LoadPreview(job, {[&] { return ++rowsAsked > 10; }, nullptr});
  EXPECT_FALSE(cancelled.ok());
  EXPECT_EQ(rowsAsked, 11);
}

TEST(PreviewLoad, RefusesWhatCannotBecomeAPreview) {
  test_support::ScratchFolder folder;
  struct Case {
    const char* name;
    void (*adjust)(PreviewJob&);
  } cases[] = {
      {"a missing file", [](PreviewJob& job) { job.imagePath += ".gone"; }},
      {"an empty tile", [](PreviewJob& job) { job.tileHeight = 0; }},
      {"a tile beyond 16384 x 16384", [](PreviewJob& job) { job.tileWidth = job.tileHeight = 20000; }},
      {"a crop box outside the image", [](PreviewJob& job) {
         job.cropEnabled = true;
         job.cropX = 50, job.cropY = 50, job.cropWidth = 5, job.cropHeight = 5;
       }},
  };
  // Each case starts from a job that would load (the 7 x 5 file in a 7 x 5 tile) and breaks one
  // thing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewJob job;
    job.imagePath = rgbTiff(folder);
    job.tileWidth = 7;
    job.tileHeight = 5;
    c.adjust(job);
    EXPECT_FALSE(LoadPreview(job, {}).ok());
  }
}

// The palette's four entries, the clear one included, become four band colours; the colour packs
// red into the low byte, then green, then blue at bit 16, and the hexadecimal label writes 10, 20,
// 30 as 0A141E.
TEST(PreviewLoad, TakesTheBandColoursFromThePalette) {
  test_support::ScratchFolder folder;
  PreviewJob job;
  job.imagePath = palettePng(folder);
  job.tileWidth = 6;
  job.tileHeight = 4;
  job.options = 0x800;  // labels as hexadecimal colours
  platform::Result<LoadedPreview> loaded = LoadPreview(job, {});
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ASSERT_TRUE(loaded->bandColours.has_value());
  ASSERT_EQ(loaded->bandColours->size(), 4u);
  const BandColour& first = loaded->bandColours->front();
  EXPECT_EQ(first.colour, 10u | 20u << 8 | 30u << 16);
  EXPECT_EQ(first.spec, "RGB,10,20,30");
  EXPECT_EQ(first.label, "0A141E");

  // An RGB file gives no band colours at all, so nothing would replace the object's own.
  job.imagePath = rgbTiff(folder);
  loaded = LoadPreview(job, {});
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_FALSE(loaded->bandColours.has_value()) << "an RGB image leaves the object's colours";
}

// The object's tile works out to 0 pixels, yet LoadPreview through SnapshotForLoad makes a 1 x 1
// bitmap instead of refusing it as an empty tile.
TEST(PreviewLoad, AnImageSmallerThanAScreenPixelGetsAOnePixelPreview) {
  test_support::ScratchFolder folder;
  LayoutView page;
  LayoutObject object;
  object.imagePath = rgbTiff(folder);
  object.width = object.imageWidthMm = 0.01;
  object.height = object.imageHeightMm = 0.01;
  object.CreateImageWindow(page);
  ASSERT_EQ(object.pxTileWidth, 0) << "the fixture must be below a pixel at this zoom";

  platform::Result<LoadedPreview> loaded = LoadPreview(SnapshotForLoad(object, page, {}), {});
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->bitmap.width, 1);
  EXPECT_EQ(loaded->bitmap.height, 1);
}

// InstallPreview takes the preview by move: the bitmap becomes object.preview, the tone curve
// fills toneTable and loaded is set, while a preview without band colours leaves bandColors as
// they were.
TEST(PreviewLoad, InstallingGivesTheObjectItsPreviewAndColours) {
  LayoutObject object;
  object.bandColors = {BandColour{1, "RGB,1,0,0", "old"}};
  LoadedPreview preview;
  preview.bitmap = PreviewBitmap(2, 3);
  preview.tone = BuildToneCurve(0, 0, 1);
  InstallPreview(object, std::move(preview));
  ASSERT_NE(object.preview, nullptr);
  EXPECT_EQ(object.preview->height, 3);
  EXPECT_EQ(object.toneTable[0], 5);
  EXPECT_EQ(object.bandColors.size(), 1u) << "no colours from the image: the old ones stay";
  EXPECT_TRUE(object.loaded);
}

}  // namespace
