/*
 * Tests of the PXF TIFF reader. Each test describes a file with a TiffSpec, or writes one by hand
 * through libtiff or raw bytes, into a ScratchFolder. It opens the file with openImage, then
 * checks PXF_GetInfo and the row readers against values computed independently of the reader: the
 * fixture samples (eight, sixteen, sampleAt), colour maps or ink arithmetic. The tests cover the
 * description of colour models, channels, palette, resolution and profile, and RGBA, RGB, index
 * and multi-channel rows over many layouts and codings. They also cover CIELab conversion,
 * cropping, out-of-range rows, colourways, and streaming of strips too large to hold.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pxf/pxf.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace pxf_test {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Builds an InkNames value: each name followed by a NUL byte, so {"Gold"} gives the five
// characters "Gold\0".
std::string inkNames(std::initializer_list<const char*> names) {
  std::string text;
  for (const char* name : names) text += std::string(name) + '\0';
  return text;
}

// Returns n red entries, then n green, then n blue, with n = 1 << bits and a different ramp in
// each block, so mixing up the planes shows. For bits 4 and i = 5: red 20495, green 65490, blue
// 1285. For bits 8, red wraps modulo 65536 from i = 16 on.
std::vector<std::uint16_t> greyRampColourMap(int bits) {
  const int n = 1 << bits;
  std::vector<std::uint16_t> map(3 * n);
  for (int i = 0; i < n; ++i) {
    map[i] = static_cast<std::uint16_t>(i * 4099);           // red
    map[n + i] = static_cast<std::uint16_t>(65535 - i * 9);  // green
    map[2 * n + i] = static_cast<std::uint16_t>(i * 257);    // blue
  }
  return map;
}

// Rounded product of the two complements. Ink 100 over black 50 gives (155 * 205 + 127) / 255 =
// 125.
std::uint8_t complement(int ink, int black) { return static_cast<std::uint8_t>(((255 - ink) * (255 - black) + 127) / 255); }

// Keeps every other TiffSpec default. The tests treat these defaults as 3-sample RGB, 7 x 5 per
// the crop test.
TiffSpec rgb(std::uint16_t compression) {
  TiffSpec spec;
  spec.compression = compression;
  return spec;
}

// An empty extra list leaves the ExtraSamples values unset, which one description case uses on
// purpose.
TiffSpec withSamples(int samples, std::uint16_t photometric, std::vector<std::uint16_t> extra = {}) {
  TiffSpec spec;
  spec.samples = samples;
  spec.photometric = photometric;
  spec.extraSamples = std::move(extra);
  return spec;
}

// Six separated samples named by InkNames. The last, "@white", is expected to come back as a
// special layer with no effect on the RGB preview.
TiffSpec sixInks() {
  TiffSpec spec = withSamples(6, PHOTOMETRIC_SEPARATED);
  spec.inkSet = INKSET_MULTIINK;
  spec.inkNames = inkNames({"Cyan", "Magenta", "Yellow", "Black", "Orange", "@white"});
  return spec;
}

// --- Description --------------------------------------------------------------------

struct DescriptionCase {
  const char* name;
  // A factory, so each case builds a fresh spec whose width and height the checks compare against.
  std::function<TiffSpec()> spec;
  int imageType;
  // Empty when the image is expected to report no channel records.
  std::vector<std::string> channelNames;
  // Expected palette size; zero for every non-palette model.
  int entryCount;
};

// A fourth RGB sample without an ExtraSamples value still counts as alpha. A grey image with a
// spot channel and alpha is expected as RGBA with one unnamed channel.
TEST(PxfTiff, DescribesEachColourModel) {
  const DescriptionCase cases[] = {
      {"rgb", [] { return rgb(COMPRESSION_LZW); }, kPxfTypeRgb, {}, 0},
      {"rgba", [] { return withSamples(4, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNASSALPHA}); }, kPxfTypeRgba, {}, 0},
      {"rgb with a fourth sample and no extra-sample tag", [] { return withSamples(4, PHOTOMETRIC_RGB); },
       kPxfTypeRgba, {}, 0},
      {"grey 16-bit",
       [] {
         TiffSpec spec = withSamples(1, PHOTOMETRIC_MINISBLACK);
         spec.bits = 16;
         return spec;
       },
       kPxfTypeGrey, {}, 0},
      {"palette 4-bit",
       [] {
         TiffSpec spec = withSamples(1, PHOTOMETRIC_PALETTE);
         spec.bits = 4;
         spec.colourMap = greyRampColourMap(4);
         return spec;
       },
       kPxfTypeIndexed, {}, 16},
      // Channel 0 is the ground under the inks; every ink of the file follows it.
      {"cmyk", [] { return withSamples(4, PHOTOMETRIC_SEPARATED); }, kPxfTypeInks,
       {"Ground", "Cyan", "Magenta", "Yellow", "Black"}, 0},
      {"six named inks", sixInks, kPxfTypeMultiChannel,
       {"Ground", "Cyan", "Magenta", "Yellow", "Black", "Orange", "@white"}, 0},
      // A grey or RGB picture stays one, its spot channels the inks over it.
      {"rgb with a named spot channel",
       [] {
         TiffSpec spec = withSamples(4, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNSPECIFIED});
         spec.inkNames = inkNames({"Gold"});
         return spec;
       },
       kPxfTypeRgb, {"Ground", "Gold"}, 0},
      {"grey with an unnamed spot channel and alpha",
       [] { return withSamples(3, PHOTOMETRIC_MINISBLACK, {EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_ASSOCALPHA}); },
       kPxfTypeRgba, {"Ground", ""}, 0},
  };
  test_support::ScratchFolder folder;
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case overwrites the same file name.
    const auto path = folder.path() / "image.tif";
    TiffSpec spec = c.spec();
    writeTiff(path, spec);
    std::string whyNot;
    // whyNot receives the reason when opening fails, shown by the assertion.
    OpenImage image = openImage(path, &whyNot);
    ASSERT_TRUE(image) << whyNot;
    const PxfImageInfo& info = PXF_GetInfo(image.get());
    EXPECT_EQ(info.formatName, "TIFF Image");
    EXPECT_EQ(info.imageType, c.imageType);
    EXPECT_EQ(info.width, spec.width);
    EXPECT_EQ(info.height, spec.height);
    EXPECT_EQ(info.entryCount, c.entryCount);
    // The palette vector must hold exactly entryCount entries.
    EXPECT_EQ(info.palette.size(), static_cast<std::size_t>(c.entryCount));
    // These small files are stored in normal strips, which the reader can seek within.
    EXPECT_FALSE(info.cannotSeek);
    std::vector<std::string> names;
    for (const PxfChannel& channel : info.channels) names.push_back(channel.name);
    // Channel order is Ground, then the inks in sample order.
    EXPECT_EQ(names, c.channelNames);
  }
}

// Channel records follow the names: index 0 is the white ground, so ink k of the file sits at
// index k + 1.
TEST(PxfTiff, ChannelRecordsCarryInkColoursAndIdentityTables) {
  test_support::ScratchFolder folder;
  writeTiff(folder.path() / "inks.tif", sixInks());
  OpenImage image = openImage(folder.path() / "inks.tif");
  ASSERT_TRUE(image);
  const std::vector<PxfChannel>& channels = PXF_GetInfo(image.get()).channels;
  ASSERT_EQ(channels.size(), 7u);
  EXPECT_EQ((std::array{channels[0].red, channels[0].green, channels[0].blue}), (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ((std::array{channels[1].red, channels[1].green, channels[1].blue}), (std::array<std::uint8_t, 3>{0, 255, 255}));
  // Orange, channel 5, is expected at (255, 128, 0). Cyan at index 1 is (0, 255, 255), the white
  // ground (255, 255, 255).
  EXPECT_EQ((std::array{channels[5].red, channels[5].green, channels[5].blue}), (std::array<std::uint8_t, 3>{255, 128, 0}));
  EXPECT_TRUE(channels[6].isSpecialLayer());
  EXPECT_FALSE(channels[5].isSpecialLayer());
  // The ground and Yellow (index 3) both carry 256-level identity tables: tint[v] and opacity[v]
  // equal v.
  for (std::size_t c : {0u, 3u}) {
    EXPECT_EQ(channels[c].levelCount, 256);
    EXPECT_EQ(channels[c].tint[200], 200);
    EXPECT_EQ(channels[c].opacity[37], 37);
  }
}

// Entry 5 of the 4-bit ramp holds red 20495, green 65490 and blue 1285. The reader narrows each to
// 8 bits, and 1285 / 257 gives exactly 5.
TEST(PxfTiff, PaletteComesFromTheColourMap) {
  test_support::ScratchFolder folder;
  TiffSpec spec = withSamples(1, PHOTOMETRIC_PALETTE);
  spec.bits = 4;
  spec.colourMap = greyRampColourMap(4);
  writeTiff(folder.path() / "palette.tif", spec);
  OpenImage image = openImage(folder.path() / "palette.tif");
  ASSERT_TRUE(image);
  const PxfPaletteEntry& entry = PXF_GetInfo(image.get()).palette[5];
  EXPECT_EQ(entry.red, rounded16(5 * 4099));
  EXPECT_EQ(entry.green, rounded16(65535 - 45));
  EXPECT_EQ(entry.blue, 5);
  // The TIFF colour map has no alpha, so every entry is opaque.
  EXPECT_EQ(entry.alpha, 255);
}

struct ResolutionCase {
  float x, y;
  std::uint16_t unit;
  // Expected pixels per millimetre in each direction.
  double expectX, expectY;
};

// Inches divide by 25.4 (300 gives 11.811). Centimetres divide by 10 (118 gives 11.8). No unit
// yields 0, and a zero Y takes the X value.
TEST(PxfTiff, ResolutionInPixelsPerMillimetreAndTheProfileBytes) {
  const ResolutionCase cases[] = {
      {300.0f, 150.0f, RESUNIT_INCH, 300.0 / 25.4, 150.0 / 25.4},
      {118.0f, 118.0f, RESUNIT_CENTIMETER, 11.8, 11.8},
      {72.0f, 72.0f, RESUNIT_NONE, 0.0, 0.0},  // an aspect ratio only
      {200.0f, 0.0f, RESUNIT_INCH, 200.0 / 25.4, 200.0 / 25.4},  // one direction serves both
  };
  test_support::ScratchFolder folder;
  // A 3000-byte profile must come back byte for byte in each case.
  const std::vector<std::uint8_t> icc = fakeIccProfile(3000);
  for (const ResolutionCase& c : cases) {
    // Every case has a different x, so the x resolution names the case.
    SCOPED_TRACE(c.x);
    TiffSpec spec;
    spec.xResolution = c.x;
    spec.yResolution = c.y;
    spec.resolutionUnit = c.unit;
    spec.icc = icc;
    writeTiff(folder.path() / "res.tif", spec);
    OpenImage image = openImage(folder.path() / "res.tif");
    ASSERT_TRUE(image);
    const PxfImageInfo& info = PXF_GetInfo(image.get());
    EXPECT_NEAR(info.xResolution, c.expectX, 1e-4);
    EXPECT_NEAR(info.yResolution, c.expectY, 1e-4);
    EXPECT_EQ(info.iccProfile, icc);
  }
}

// --- Pixels -------------------------------------------------------------------------

struct TiffPixelCase {
  // Label shown by SCOPED_TRACE.
  const char* name;
  std::function<TiffSpec()> spec;
  // Expected RGBA at (x, y), computed apart from the reader.
  std::function<Rgba(int x, int y)> expect;
};

// Opaque pixel from the fixture's first three 8-bit samples.
Rgba rgbOf(int x, int y) { return {eight(x, y, 0), eight(x, y, 1), eight(x, y, 2), 255}; }

// Tiles of 16 over 40 x 35 leave right tiles 8 wide and bottom tiles 3 high. Over 20 x 17 they
// leave 4 and 1, so both clipped edges are read.
TEST(PxfTiff, RgbaRowsOfEveryLayoutAndCompression) {
  const TiffPixelCase cases[] = {
      {"uncompressed", [] { return rgb(COMPRESSION_NONE); }, rgbOf},
      {"LZW", [] { return rgb(COMPRESSION_LZW); }, rgbOf},
      {"Deflate", [] { return rgb(COMPRESSION_ADOBE_DEFLATE); }, rgbOf},
      {"PackBits", [] { return rgb(COMPRESSION_PACKBITS); }, rgbOf},
      {"one plane a sample",
       [] {
         TiffSpec spec = rgb(COMPRESSION_LZW);
         spec.planar = PLANARCONFIG_SEPARATE;
         return spec;
       },
       rgbOf},
      {"tiles cut at the right and bottom edges",
       [] {
         TiffSpec spec = rgb(COMPRESSION_LZW);
         spec.width = 40;
         spec.height = 35;
         spec.tileWidth = 16;
         spec.tileHeight = 16;
         return spec;
       },
       rgbOf},
      {"tiles, one plane a sample",
       [] {
         TiffSpec spec = rgb(COMPRESSION_NONE);
         spec.width = 20;
         spec.height = 17;
         spec.tileWidth = 16;
         spec.tileHeight = 16;
         spec.planar = PLANARCONFIG_SEPARATE;
         return spec;
       },
       rgbOf},
      {"rgba", [] { return withSamples(4, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNASSALPHA}); },
       [](int x, int y) { return Rgba{eight(x, y, 0), eight(x, y, 1), eight(x, y, 2), eight(x, y, 3)}; }},
      {"rgb 16-bit rounded to 8",
       [] {
         TiffSpec spec = rgb(COMPRESSION_LZW);
         spec.bits = 16;
         return spec;
       },
       [](int x, int y) { return Rgba{sixteen(x, y, 0), sixteen(x, y, 1), sixteen(x, y, 2), 255}; }},
      {"grey 16-bit",
       [] {
         TiffSpec spec = withSamples(1, PHOTOMETRIC_MINISBLACK);
         spec.bits = 16;
         return spec;
       },
       [](int x, int y) { return Rgba{sixteen(x, y, 0), sixteen(x, y, 0), sixteen(x, y, 0), 255}; }},
      {"bilevel, white is zero",
       [] {
         TiffSpec spec = withSamples(1, PHOTOMETRIC_MINISWHITE);
         spec.bits = 1;
         // Width 19 is not a whole number of bytes, so each row ends in padding bits.
         spec.width = 19;
         return spec;
       },
       [](int x, int y) {
         // With min-is-white a set bit is black.
         std::uint8_t v = sampleAt(x, y, 0, 1) ? 0 : 255;
         return Rgba{v, v, v, 255};
       }},
      {"grey 2-bit stretched",
       [] {
         TiffSpec spec = withSamples(1, PHOTOMETRIC_MINISBLACK);
         spec.bits = 2;
         return spec;
       },
       [](int x, int y) {
         // Two bits stretch by 85: 0, 1, 2, 3 map to 0, 85, 170, 255.
         auto v = static_cast<std::uint8_t>(sampleAt(x, y, 0, 2) * 85);
         return Rgba{v, v, v, 255};
       }},
      {"palette 4-bit",
       [] {
         TiffSpec spec = withSamples(1, PHOTOMETRIC_PALETTE);
         spec.bits = 4;
         spec.colourMap = greyRampColourMap(4);
         return spec;
       },
       [](int x, int y) {
         int i = sampleAt(x, y, 0, 4);
         // The same wrapping casts as greyRampColourMap; blue i * 257 narrows to exactly i.
         return Rgba{rounded16(static_cast<std::uint16_t>(i * 4099)), rounded16(static_cast<std::uint16_t>(65535 - i * 9)),
                     static_cast<std::uint8_t>(i), 255};
       }},
      {"cmyk by the plain complement", [] { return withSamples(4, PHOTOMETRIC_SEPARATED); },
       [](int x, int y) {
         int k = eight(x, y, 3);
         return Rgba{complement(eight(x, y, 0), k), complement(eight(x, y, 1), k), complement(eight(x, y, 2), k), 255};
       }},
      {"premultiplied grey and alpha",
       [] { return withSamples(2, PHOTOMETRIC_MINISBLACK, {EXTRASAMPLE_ASSOCALPHA}); },
       [](int x, int y) {
         int a = eight(x, y, 1);
         // Undoes premultiplication with rounding, clamped to 255; zero alpha gives black. Grey 40
         // under alpha 128 gives (10200 + 64) / 128 = 80.
         int v = a == 0 ? 0 : std::min(255, (eight(x, y, 0) * 255 + a / 2) / a);
         auto g = static_cast<std::uint8_t>(v);
         return Rgba{g, g, g, static_cast<std::uint8_t>(a)};
       }},
  };
  test_support::ScratchFolder folder;
  for (const TiffPixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    TiffSpec spec = c.spec();
    writeTiff(folder.path() / "pixels.tif", spec);
    OpenImage image = openImage(folder.path() / "pixels.tif");
    ASSERT_TRUE(image);
    // Four bytes per pixel: red, green, blue, alpha.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(spec.width) * 4);
    // Bottom to top, then top to bottom: strips and tiles are read in any order.
    std::vector<int> order;
    for (int y = spec.height - 1; y >= 0; --y) order.push_back(y);
    for (int y = 0; y < spec.height; ++y) order.push_back(y);
    // Each row is read twice, so every strip or tile is revisited after others.
    for (int y : order) {
      ASSERT_EQ(PXF_ReadRGBALine(image.get(), y, row), 0) << PXF_LastError(image.get());
      for (int x = 0; x < spec.width; ++x) {
        Rgba got{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
        ASSERT_EQ(got, c.expect(x, y)) << "pixel " << x << ", " << y;
      }
    }
  }
}

// RGB rows are three bytes a pixel; the fourth (alpha) sample is left out.
TEST(PxfTiff, RgbRowsDropTheAlpha) {
  test_support::ScratchFolder folder;
  writeTiff(folder.path() / "rgba.tif", withSamples(4, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNASSALPHA}));
  OpenImage image = openImage(folder.path() / "rgba.tif");
  ASSERT_TRUE(image);
  std::vector<std::uint8_t> row(7 * 3);
  // Row 3 of the default 7-wide image.
  ASSERT_EQ(PXF_ReadRGBLine(image.get(), 3, row), 0);
  for (int x = 0; x < 7; ++x) {
    EXPECT_EQ(row[3 * x], eight(x, 3, 0));
    EXPECT_EQ(row[3 * x + 2], eight(x, 3, 2));
  }
}

// With 8 bits the whole 256-entry map is used, and index rows return the raw samples, not colours.
TEST(PxfTiff, IndexRowsOfAPaletteImage) {
  test_support::ScratchFolder folder;
  TiffSpec spec = withSamples(1, PHOTOMETRIC_PALETTE);
  spec.bits = 8;
  spec.colourMap = greyRampColourMap(8);
  writeTiff(folder.path() / "palette.tif", spec);
  OpenImage image = openImage(folder.path() / "palette.tif");
  ASSERT_TRUE(image);
  std::vector<std::uint32_t> indices(7);
  ASSERT_EQ(PXF_ReadIndexLine(image.get(), 4, indices), 0);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(indices[x], sampleAt(x, 4, 0, 8));

  std::vector<std::uint8_t> bytes(7 * 8);
  // A palette image has no channel records, so multi-channel reads fail.
  EXPECT_EQ(PXF_ReadMultiChannel(image.get(), 0, bytes), kPxfFailed);  // no channels
}

// --- JPEG and fax coding ---------------------------------------------------------------

TEST(PxfTiff, JpegAndFaxCompressedFilesRead) {
  struct Case {
    const char* name;
    std::function<TiffSpec()> spec;
    std::function<Rgba(int x, int y)> expect;
    // Largest allowed difference per byte; fax cases must match exactly.
    int tolerance;  // JPEG is lossy
  };
  // 45 wide, so rows end in padding bits. 9 rows in strips of 4 leave a last strip of one row.
  auto bilevel = [](std::uint16_t compression) {
    TiffSpec spec = withSamples(1, PHOTOMETRIC_MINISWHITE);
    spec.bits = 1;
    spec.width = 45;
    spec.height = 9;
    spec.rowsPerStrip = 4;
    spec.compression = compression;
    return spec;
  };
  auto bilevelPixel = [](int x, int y) {
    std::uint8_t v = sampleAt(x, y, 0, 1) ? 0 : 255;
    return Rgba{v, v, v, 255};
  };
  // 24 x 20 in strips of 16 gives a full strip and a short one of 4 rows.
  auto jpeg = [](std::uint16_t photometric, int samples) {
    TiffSpec spec = withSamples(samples, photometric);
    spec.compression = COMPRESSION_JPEG;
    spec.width = 24;
    spec.height = 20;
    spec.rowsPerStrip = 16;
    return spec;
  };
  const Case cases[] = {
      {"JPEG YCbCr strips", [&] { return jpeg(PHOTOMETRIC_YCBCR, 3); }, rgbOf, 3},
      {"JPEG YCbCr tiles",
       [&] {
         TiffSpec spec = jpeg(PHOTOMETRIC_YCBCR, 3);
         // 16 x 16 tiles over 24 x 20 give four tiles, three of them clipped.
         spec.tileWidth = 16;
         spec.tileHeight = 16;
         return spec;
       },
       rgbOf, 3},
      {"JPEG RGB", [&] { return jpeg(PHOTOMETRIC_RGB, 3); }, rgbOf, 3},
      {"JPEG grey", [&] { return jpeg(PHOTOMETRIC_MINISBLACK, 1); },
       [](int x, int y) { return Rgba{eight(x, y, 0), eight(x, y, 0), eight(x, y, 0), 255}; }, 3},
      {"CCITT group 3", [&] { return bilevel(COMPRESSION_CCITTFAX3); }, bilevelPixel, 0},
      {"CCITT group 4", [&] { return bilevel(COMPRESSION_CCITTFAX4); }, bilevelPixel, 0},
  };
  test_support::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TiffSpec spec = c.spec();
    writeTiff(folder.path() / "coded.tif", spec);
    std::string whyNot;
    OpenImage image = openImage(folder.path() / "coded.tif", &whyNot);
    ASSERT_TRUE(image) << whyNot;
    // YCbCr JPEG is described as RGB; every one-sample case as grey.
    EXPECT_EQ(PXF_GetInfo(image.get()).imageType, spec.samples == 3 ? kPxfTypeRgb : kPxfTypeGrey);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(spec.width) * 4);
    // Rows go bottom to top, so each strip's decoder is started after a later one.
    for (int y = spec.height - 1; y >= 0; --y) {
      ASSERT_EQ(PXF_ReadRGBALine(image.get(), y, row), 0) << PXF_LastError(image.get());
      for (int x = 0; x < spec.width; ++x) {
        const Rgba expected = c.expect(x, y);
        for (int s = 0; s < 4; ++s)
          ASSERT_NEAR(row[4 * x + s], expected[s], c.tolerance) << "pixel " << x << ", " << y << " sample " << s;
      }
    }
  }
}

// --- CIELab ---------------------------------------------------------------------------

// A CIELab TIFF of one row of the given L, a, b pixels (and alpha 0, 80, 160, ... when
// asked), 8 or 16 bits a sample as Adobe writes them: L unsigned over 0..100, a and b
// signed (in 1/256 with 16 bits).
void writeLabTiff(const std::filesystem::path& path, const std::vector<std::array<double, 3>>& lab, int bits,
                  bool alpha, std::uint16_t planar) {
  // TIFFClose runs on every return, including an early one from a failed assertion, so the file is
  // complete before it is opened.
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "w"), &TIFFClose);
  ASSERT_TRUE(tiff);
  TIFF* t = tiff.get();
  // Alpha, when asked, is a fourth sample marked as unassociated.
  const int samples = alpha ? 4 : 3;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(lab.size()));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
  if (alpha) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  // Stored value of sample s at pixel x. Alpha runs 0, 80, 160, 240, 64, 144 (x * 80 mod 256),
  // times 257 with 16 bits. L = 50 stores lround(127.5) = 128 in 8 bits. a = -79.27 stores -79 &
  // 0xFF = 177 in 8 bits, or lround(-20293.12) & 0xFFFF = 45243 in 16.
  auto stored = [&](std::size_t x, int s) -> int {
    if (s == 3) return static_cast<int>(x * 80 % 256) * (bits == 16 ? 257 : 1);
    const double v = lab[x][static_cast<std::size_t>(s)];
    if (s == 0) return static_cast<int>(std::lround(v / 100 * (bits == 16 ? 65535 : 255)));
    return static_cast<int>(std::lround(bits == 16 ? v * 256 : v)) & (bits == 16 ? 0xFFFF : 0xFF);
  };
  // Separate planes write one scanline per sample; contiguous writes one holding all samples.
  const bool separate = planar == PLANARCONFIG_SEPARATE;
  for (int plane = 0; plane < (separate ? samples : 1); ++plane) {
    std::vector<std::uint16_t> values;
    for (std::size_t x = 0; x < lab.size(); ++x)
      for (int s = separate ? plane : 0; s < (separate ? plane + 1 : samples); ++s)
        values.push_back(static_cast<std::uint16_t>(stored(x, s)));
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t v : values) {
      if (bits == 8) {
        bytes.push_back(static_cast<std::uint8_t>(v));
      } else {
        bytes.resize(bytes.size() + 2);
        // Sixteen-bit values go in host byte order, the order TIFFWriteScanline takes its buffer
        // in.
        std::memcpy(bytes.data() + bytes.size() - 2, &v, 2);
      }
    }
    // The fourth argument names the plane; it is ignored for contiguous data.
    ASSERT_GE(TIFFWriteScanline(t, bytes.data(), 0, static_cast<std::uint16_t>(plane)), 0);
  }
}

// Mid grey L = 50 is expected as 119 in sRGB. Alpha must pass through exactly, whatever the colour
// tolerance.
TEST(PxfTiff, CielabReadsAsSrgb) {
  // Colours whose sRGB is known: the white and black of the picture, a mid grey and the
  // sRGB primaries (Lab against the D50 white of ICC profiles).
  const std::vector<std::array<double, 3>> lab = {
      {100, 0, 0}, {0, 0, 0}, {50, 0, 0}, {54.29, 80.80, 69.89}, {87.82, -79.27, 80.99}, {29.57, 68.29, -112.03}};
  const std::vector<Rgba> srgb = {{255, 255, 255, 255}, {0, 0, 0, 255},   {119, 119, 119, 255},
                                  {255, 0, 0, 255},     {0, 255, 0, 255}, {0, 0, 255, 255}};
  // 8-bit a and b are whole numbers, which moves the primaries at the edge of sRGB by a
  // few levels where the sRGB curve is steep.
  const struct {
    const char* name;
    int bits;
    bool alpha;
    std::uint16_t planar;
    int tolerance;
  } cases[] = {
      {"8 bits", 8, false, PLANARCONFIG_CONTIG, 10},
      {"16 bits", 16, false, PLANARCONFIG_CONTIG, 2},
      {"8 bits and alpha", 8, true, PLANARCONFIG_CONTIG, 10},
      {"16 bits in planes", 16, false, PLANARCONFIG_SEPARATE, 2},
  };
  test_support::ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeLabTiff(folder.path() / "lab.tif", lab, c.bits, c.alpha, c.planar);
    std::string whyNot;
    OpenImage image = openImage(folder.path() / "lab.tif", &whyNot);
    ASSERT_TRUE(image) << whyNot;
    // Lab is described as RGB, or as RGBA with alpha.
    EXPECT_EQ(PXF_GetInfo(image.get()).imageType, c.alpha ? kPxfTypeRgba : kPxfTypeRgb);
    std::vector<std::uint8_t> row(lab.size() * 4);
    ASSERT_EQ(PXF_ReadRGBALine(image.get(), 0, row), 0) << PXF_LastError(image.get());
    for (std::size_t x = 0; x < lab.size(); ++x) {
      for (int s = 0; s < 3; ++s) EXPECT_NEAR(row[4 * x + s], srgb[x][s], c.tolerance) << "pixel " << x << " sample " << s;
      EXPECT_EQ(row[4 * x + 3], c.alpha ? x * 80 % 256 : 255) << "pixel " << x;
    }
  }
}

// --- Multi-channel rows ---------------------------------------------------------------

TEST(PxfTiff, MultiChannelRowsLeadEachPixelWithItsAlpha) {
  struct Case {
    const char* name;
    TiffSpec spec;
    // Which of the file's samples are inks, in order.
    std::vector<int> inkSamples;  // the file's samples that are inks, in order
    // File sample carrying alpha; -1 means the leading byte is 255.
    int alphaSample;              // -1: the leading byte is 255
  };
  // Adds a seventh sample as unassociated alpha after the six inks.
  TiffSpec inksWithAlpha = sixInks();
  inksWithAlpha.samples = 7;
  inksWithAlpha.extraSamples = {EXTRASAMPLE_UNASSALPHA};
  // RGB, then a spot sample (3), then alpha (4); only the spot becomes an ink channel.
  TiffSpec spotBeforeAlpha = withSamples(5, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNASSALPHA});
  const Case cases[] = {
      {"six inks", sixInks(), {0, 1, 2, 3, 4, 5}, -1},
      {"six inks and alpha", inksWithAlpha, {0, 1, 2, 3, 4, 5}, 6},
      {"rgb, a spot channel, then alpha", spotBeforeAlpha, {3}, 4},
      {"cmyk", withSamples(4, PHOTOMETRIC_SEPARATED), {0, 1, 2, 3}, -1},
  };
  test_support::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeTiff(folder.path() / "inks.tif", c.spec);
    OpenImage image = openImage(folder.path() / "inks.tif");
    ASSERT_TRUE(image);
    const int inks = static_cast<int>(c.inkSamples.size());
    // One channel record for the ground plus one per ink.
    ASSERT_EQ(PXF_GetInfo(image.get()).channels.size(), static_cast<std::size_t>(inks + 1));
    // The alpha, the ground at its top level, then the inks.
    const int stride = inks + 2;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(c.spec.width) * stride);
    ASSERT_EQ(PXF_ReadMultiChannel(image.get(), 2, row), 0) << PXF_LastError(image.get());
    for (int x = 0; x < c.spec.width; ++x) {
      EXPECT_EQ(row[x * stride], c.alphaSample < 0 ? 255 : eight(x, 2, c.alphaSample));
      EXPECT_EQ(row[x * stride + 1], 255);
      for (int ink = 0; ink < inks; ++ink)
        EXPECT_EQ(row[x * stride + 2 + ink], eight(x, 2, c.inkSamples[static_cast<std::size_t>(ink)]))
            << "pixel " << x << " ink " << ink;
    }
    // A buffer one byte short of width times stride is refused.
    std::vector<std::uint8_t> shortRow(row.size() - 1);
    EXPECT_EQ(PXF_ReadMultiChannel(image.get(), 2, shortRow), kPxfFailed);
  }
}

// Each ink filters the light by amount * (255 - colour) / 255, rounded. Cyan at 5 over white
// leaves red (255 * 250 + 127) / 255 = 250, green and blue at 255.
TEST(PxfTiff, InkImagesReadAsRgbThroughTheirInkColours) {
  // Inks preview as their display colours laid over white, each filtering the light in
  // proportion to its amount; a white ink takes nothing away.
  test_support::ScratchFolder folder;
  TiffSpec spec = sixInks();
  spec.width = 1;
  spec.height = 1;
  writeTiff(folder.path() / "inks.tif", spec);
  OpenImage image = openImage(folder.path() / "inks.tif");
  ASSERT_TRUE(image);
  std::vector<std::uint8_t> rgba(4);
  ASSERT_EQ(PXF_ReadRGBALine(image.get(), 0, rgba), 0);
  // Sample values of pixel (0, 0): 5, 58, 111, 164, 217, 14 (white adds nothing).
  auto filter = [](int value, int amount, int colour) {
    return (value * (255 - (amount * (255 - colour) + 127) / 255) + 127) / 255;
  };
  int r = 255, g = 255, b = 255;
  // The "@white" sample, 14, is left out.
  const int amounts[] = {5, 58, 111, 164, 217};
  const int colours[][3] = {{0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {0, 0, 0}, {255, 128, 0}};
  for (int i = 0; i < 5; ++i) {
    r = filter(r, amounts[i], colours[i][0]);
    g = filter(g, amounts[i], colours[i][1]);
    b = filter(b, amounts[i], colours[i][2]);
  }
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                             static_cast<std::uint8_t>(b), 255}));
}

// --- Crop and edges -----------------------------------------------------------------

TEST(PxfTiff, CropBoxIsCutToTheImageOrRefused) {
  test_support::ScratchFolder folder;
  // Crop boxes are given in file coordinates, not relative to the box before them. The cases run
  // in order, so a refused crop keeps the box from case three.
  writeTiff(folder.path() / "crop.tif", rgb(COMPRESSION_LZW));  // 7 x 5
  OpenImage image = openImage(folder.path() / "crop.tif");
  ASSERT_TRUE(image);
  PxfHandle h = image.get();
  struct Case {
    int x, y, w, h;
    int result;
    int expectX, expectY, expectW, expectH;
  };
  // (5, 3, 10, 10) clips to 2 x 2. (-2, -1, 4, 3) loses its negative part: 2 x 2 at the origin. A
  // start at or past an edge, or a single zero size, fails. Both sizes zero restore the whole 7 x
  // 5 wherever x and y point.
  const Case cases[] = {
      {2, 1, 3, 2, 0, 2, 1, 3, 2},         {5, 3, 10, 10, 0, 5, 3, 2, 2},   {-2, -1, 4, 3, 0, 0, 0, 2, 2},
      {7, 0, 2, 2, kPxfFailed, 0, 0, 2, 2}, {0, 5, 1, 1, kPxfFailed, 0, 0, 2, 2},
      {1, 1, 0, 3, kPxfFailed, 0, 0, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 7, 5},   {3, 2, 0, 0, 0, 0, 0, 7, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    EXPECT_EQ(PXF_Crop(h, c.x, c.y, c.w, c.h), c.result);
    EXPECT_EQ(PXF_GetInfo(h).width, c.expectW);
    EXPECT_EQ(PXF_GetInfo(h).height, c.expectH);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(c.expectW) * 4);
    // Row indices count from the top of the box; this reads its last row.
    ASSERT_EQ(PXF_ReadRGBALine(h, c.expectH - 1, row), 0);
    EXPECT_EQ(row[0], eight(c.expectX, c.expectY + c.expectH - 1, 0));
    EXPECT_EQ(row[4 * (c.expectW - 1) + 2], eight(c.expectX + c.expectW - 1, c.expectY + c.expectH - 1, 2));
  }
}

// The image is 7 x 5, so rows 0 to 4 are valid.
TEST(PxfTiff, RowsOutsideTheBoxAreErrors) {
  test_support::ScratchFolder folder;
  writeTiff(folder.path() / "edges.tif", rgb(COMPRESSION_LZW));
  OpenImage image = openImage(folder.path() / "edges.tif");
  ASSERT_TRUE(image);
  PxfHandle h = image.get();
  std::vector<std::uint8_t> row(7 * 4);
  EXPECT_EQ(PXF_ReadRGBALine(h, 0, row), 0);
  EXPECT_EQ(PXF_ReadRGBALine(h, 4, row), 0);
  EXPECT_EQ(PXF_ReadRGBALine(h, 5, row), kPxfFailed);
  // A failed read leaves a message for PXF_LastError.
  EXPECT_FALSE(PXF_LastError(h).empty());
  EXPECT_EQ(PXF_ReadRGBALine(h, -1, row), kPxfFailed);
  std::vector<std::uint8_t> shortRow(7 * 4 - 1);
  // A buffer one byte short of a 7-pixel RGBA row is refused.
  EXPECT_EQ(PXF_ReadRGBALine(h, 0, shortRow), kPxfFailed);

  ASSERT_EQ(PXF_Crop(h, 1, 1, 3, 3), 0);
  // Box row 2 is file row 3, starting at file column 1.
  EXPECT_EQ(PXF_ReadRGBALine(h, 2, row), 0);
  EXPECT_EQ(PXF_ReadRGBALine(h, 3, row), kPxfFailed);  // row 4 of the file, outside the box
  EXPECT_EQ(row[0], eight(1, 3, 0));                    // the failed read left the buffer alone
}

// Without colourways, non-negative counts are accepted and a negative count is refused.
TEST(PxfTiff, ColourwaysOfAnImageWithoutThem) {
  test_support::ScratchFolder folder;
  writeTiff(folder.path() / "plain.tif", rgb(COMPRESSION_NONE));
  OpenImage image = openImage(folder.path() / "plain.tif");
  ASSERT_TRUE(image);
  EXPECT_TRUE(PXF_GetInfo(image.get()).colorways.empty());
  EXPECT_EQ(PXF_SetColorways(image.get(), 0), 0);
  EXPECT_EQ(PXF_SetColorways(image.get(), 3), 0);
  EXPECT_EQ(PXF_SetColorways(image.get(), -1), kPxfFailed);
}

// --- Large images -------------------------------------------------------------------

// A compressed strip too large to hold decoded (a whole 5,600 x 4,000 RGB picture, 67 MB)
// is read row after row; a row above the last one read starts the strip again.
TEST(PxfTiff, OneHugeCompressedStripIsReadInOrderAndMarkedCannotSeek) {
  test_support::ScratchFolder folder;
  TiffSpec spec = rgb(COMPRESSION_ADOBE_DEFLATE);
  spec.width = 5600;
  spec.height = 4000;
  spec.rowsPerStrip = spec.height;
  writeTiff(folder.path() / "strip.tif", spec);
  OpenImage image = openImage(folder.path() / "strip.tif");
  ASSERT_TRUE(image);
  // The one 67 MB strip is too large to decode whole, so the image is marked as not seekable.
  EXPECT_TRUE(PXF_GetInfo(image.get()).cannotSeek);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(spec.width) * 3);
  // 10 after 3999, and 5 after 11, go back and restart the strip; 2000 reads forward.
  for (int y : {3999, 10, 11, 5, 2000}) {
    ASSERT_EQ(PXF_ReadRGBLine(image.get(), y, row), 0) << PXF_LastError(image.get());
    EXPECT_EQ(row[3 * 5599 + 1], eight(5599, y, 1)) << y;
    EXPECT_EQ(row[0], eight(0, y, 0)) << y;
  }
}

// A 30,000 x 30,000 grey TIFF in one uncompressed strip of 900 MB, written sparse: the
// layer must open it and serve rows without holding the strip.
TEST(PxfTiff, HugeSingleStripImageStreams) {
  test_support::ScratchFolder folder;
  const auto path = folder.path() / "huge.tif";
  constexpr std::uint32_t kSide = 30000;
  // Pixel data starts right after the head, one byte per pixel.
  const std::vector<std::uint8_t> head = minimalGreyTiffHead(kSide, kSide, kSide);
  const off_t kDataOffset = static_cast<off_t>(head.size());
  writeBytes(path, head);
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::uint8_t first = 7, last = 200;
  // Column 12345 of the last row: 29999 full rows past the data start.
  const off_t lastPixel = kDataOffset + off_t{kSide} * (kSide - 1) + 12345;
  ASSERT_EQ(::pwrite(fd, &first, 1, kDataOffset), 1);
  ASSERT_EQ(::pwrite(fd, &last, 1, lastPixel), 1);
  // Extends the file to the full 900,000,000 data bytes. The untouched bytes are a hole that reads
  // as zero.
  ASSERT_EQ(::ftruncate(fd, kDataOffset + off_t{kSide} * kSide), 0);
  ::close(fd);

  std::string whyNot;
  OpenImage image = openImage(path, &whyNot);
  ASSERT_TRUE(image) << whyNot;
  std::vector<std::uint8_t> row(std::size_t{kSide} * 4);
  ASSERT_EQ(PXF_ReadRGBALine(image.get(), kSide - 1, row), 0) << PXF_LastError(image.get());
  EXPECT_EQ(row[4 * 12345], last);
  // The neighbouring pixel lies in the hole.
  EXPECT_EQ(row[4 * 12346], 0);
  ASSERT_EQ(PXF_ReadRGBALine(image.get(), 0, row), 0) << PXF_LastError(image.get());
  EXPECT_EQ(row[0], first);
  // Row kSide is one past the last row.
  EXPECT_EQ(PXF_ReadRGBALine(image.get(), kSide, row), kPxfFailed);
}

}  // namespace
}  // namespace pxf_test
