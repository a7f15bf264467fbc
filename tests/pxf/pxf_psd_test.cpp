// Photoshop files: pictures saved by another program read as the PNG they were saved
// from; designs give their ink channels with names, display colours and amounts; damaged
// and unread kinds of file are refused with the reason.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/pxf/printable_size.h"
#include "platform/pxf/pxf.h"
#include "tests/pxf/design_files.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace pxf_test {
namespace {

namespace fs = std::filesystem;
using platform::pxf::kMaxPrintableWidth;

const fs::path kFixtures = PXF_FIXTURE_DIR;

// Every RGBA row of the image, top to bottom.
std::vector<std::uint8_t> rgbaPixels(PxfHandle image) {
  const PxfImageInfo& info = PXF_GetInfo(image);
  std::vector<std::uint8_t> pixels, row(static_cast<std::size_t>(info.width) * 4);
  for (int y = 0; y < info.height; ++y) {
    EXPECT_EQ(PXF_ReadRGBALine(image, y, row), 0) << PXF_LastError(image);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  return pixels;
}

std::vector<std::uint8_t> channelRow(PxfHandle image, int row) {
  const PxfImageInfo& info = PXF_GetInfo(image);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.width) * (info.channels.size() + 1));
  EXPECT_EQ(PXF_ReadMultiChannel(image, row, bytes), 0) << PXF_LastError(image);
  return bytes;
}

std::vector<std::string> channelNames(const PxfImageInfo& info) {
  std::vector<std::string> names;
  for (const PxfChannel& channel : info.channels) names.push_back(channel.name);
  return names;
}

std::array<std::uint8_t, 3> colourOf(const PxfChannel& channel) { return {channel.red, channel.green, channel.blue}; }

TEST(PxfPsd, PicturesSavedByAnotherProgramReadAsThePngTheyCameFrom) {
  struct Case {
    const char* psd;
    const char* png;
    int imageType;
    int tolerance;  // CMYK went through the saving program's own conversion
  };
  const Case cases[] = {
      {"picture.psd", "picture.png", kPxfTypeRgb, 0},
      {"picture-raw.psd", "picture.png", kPxfTypeRgb, 0},
      {"picture-indexed.psd", "picture.png", kPxfTypeIndexed, 0},
      {"picture-cmyk.psd", "picture.png", kPxfTypeInks, 2},
      {"picture-grey16.psd", "picture-grey16.png", kPxfTypeGrey, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.psd);
    std::string whyNot;
    OpenImage psd = openImage(kFixtures / c.psd, &whyNot);
    ASSERT_TRUE(psd) << whyNot;
    OpenImage png = openImage(kFixtures / c.png, &whyNot);
    ASSERT_TRUE(png) << whyNot;
    const PxfImageInfo& info = PXF_GetInfo(psd.get());
    EXPECT_EQ(info.formatName, "Photoshop Image");
    EXPECT_EQ(info.imageType, c.imageType);
    ASSERT_EQ(info.width, PXF_GetInfo(png.get()).width);
    ASSERT_EQ(info.height, PXF_GetInfo(png.get()).height);
    const std::vector<std::uint8_t> fromPsd = rgbaPixels(psd.get()), fromPng = rgbaPixels(png.get());
    ASSERT_EQ(fromPsd.size(), fromPng.size());
    int worst = 0;
    for (std::size_t i = 0; i < fromPsd.size(); ++i) worst = std::max(worst, std::abs(fromPsd[i] - fromPng[i]));
    EXPECT_LE(worst, c.tolerance);
  }
}

// A multichannel design of 5 x 3 pixels: four inks whose display colours are given in
// four colour spaces, each ink's amount at (x, y) being 40 x + 10 y + 20 c.
PsdSpec multichannelDesign(int depth, bool packBits) {
  PsdSpec spec;
  spec.mode = 7;
  spec.depth = depth;
  spec.packBits = packBits;
  spec.channelNames = {"Ground", "Leaf", "Petal", "Stem"};
  spec.display = {{0, {65535, 65535, 0, 0}, 2},         // RGB yellow
                  {2, {0, 65535, 65535, 65535}, 2},     // CMYK: full cyan
                  {1, {0, 65535, 65535, 0}, 2},         // HSB: red
                  {7, {5000, 0, 0, 0}, 2}};             // Lab 50, 0, 0
  for (int c = 0; c < 4; ++c) {
    std::vector<std::uint16_t> plane;
    for (int y = 0; y < spec.height; ++y)
      for (int x = 0; x < spec.width; ++x) {
        const int amount = 40 * x + 10 * y + 20 * c;
        plane.push_back(static_cast<std::uint16_t>(depth == 16 ? (255 - amount) * 257 : 255 - amount));
      }
    spec.planes.push_back(plane);
  }
  return spec;
}

TEST(PxfPsd, BitmapAndDuotoneFilesReadAsGrey) {
  // Ten pixels across two bytes of bits: a set bit is black.
  PsdSpec bitmap;
  bitmap.mode = 0;
  bitmap.depth = 1;
  bitmap.width = 10;
  bitmap.height = 1;
  bitmap.planes = {{1, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
  // A duotone file's data is the grey of its first ink.
  PsdSpec duotone;
  duotone.mode = 8;
  duotone.width = 10;
  duotone.height = 1;
  duotone.palette = std::vector<std::uint8_t>(20, 0);  // the duotone description, not read
  duotone.planes = {{0, 255, 255, 0, 255, 255, 255, 255, 0, 255}};
  test_support::ScratchFolder folder;
  for (const PsdSpec& spec : {bitmap, duotone}) {
    SCOPED_TRACE(spec.mode);
    writeBytes(folder.path() / "grey.psd", psdBytes(spec));
    std::string whyNot;
    OpenImage image = openImage(folder.path() / "grey.psd", &whyNot);
    ASSERT_TRUE(image) << whyNot;
    EXPECT_EQ(PXF_GetInfo(image.get()).imageType, kPxfTypeGrey);
    std::vector<std::uint8_t> rgba = rgbaPixels(image.get()), shown;
    for (std::size_t x = 0; x < 10; ++x) shown.push_back(rgba[4 * x]);
    EXPECT_EQ(shown, (std::vector<std::uint8_t>{0, 255, 255, 0, 255, 255, 255, 255, 0, 255}));
  }
}

TEST(PxfPsd, MultichannelDesignsGiveTheirInksWithNamesColoursAndAmounts) {
  struct Case {
    const char* name;
    PsdSpec spec;
  };
  PsdSpec pascal = multichannelDesign(8, true);
  pascal.unicodeNames = false;
  const Case cases[] = {
      {"8 bits raw", multichannelDesign(8, false)},
      {"16 bits run-length", multichannelDesign(16, true)},
      {"Pascal names", pascal},
  };
  test_support::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(folder.path() / "design.psd", psdBytes(c.spec));
    std::string whyNot;
    OpenImage image = openImage(folder.path() / "design.psd", &whyNot);
    ASSERT_TRUE(image) << whyNot;
    const PxfImageInfo& info = PXF_GetInfo(image.get());
    EXPECT_EQ(info.imageType, kPxfTypeMultiChannel);
    // The white ground, then every channel of the file as an ink: its first one too.
    EXPECT_EQ(channelNames(info), (std::vector<std::string>{"Ground", "Ground", "Leaf", "Petal", "Stem"}));
    ASSERT_EQ(info.channels.size(), 5u);
    EXPECT_EQ(colourOf(info.channels[0]), (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(colourOf(info.channels[1]), (std::array<std::uint8_t, 3>{255, 255, 0}));
    EXPECT_EQ(colourOf(info.channels[2]), (std::array<std::uint8_t, 3>{0, 255, 255}));
    EXPECT_EQ(colourOf(info.channels[3]), (std::array<std::uint8_t, 3>{255, 0, 0}));
    for (std::uint8_t component : colourOf(info.channels[4])) EXPECT_NEAR(component, 119, 2);
    // Rows in any order; the ground lies everywhere, the amounts are the inks laid down,
    // 255 for full ink.
    for (int y : {2, 0, 1}) {
      const std::vector<std::uint8_t> row = channelRow(image.get(), y);
      for (int x = 0; x < c.spec.width; ++x) {
        EXPECT_EQ(row[static_cast<std::size_t>(x) * 6], 255);
        EXPECT_EQ(row[static_cast<std::size_t>(x) * 6 + 1], 255);
        for (int ink = 0; ink < 4; ++ink)
          EXPECT_EQ(row[static_cast<std::size_t>(x) * 6 + 2 + ink], 40 * x + 10 * y + 20 * ink) << x << "," << y;
      }
    }
  }
}

TEST(PxfPsd, RgbPictureWithASpotAMaskAndTransparency) {
  // Channels: red, green, blue, the merged transparency, a gold spot colour, a mask. The
  // names and display information leave the transparency out.
  PsdSpec spec;
  spec.width = 2;
  spec.height = 1;
  spec.layerCount = -1;
  spec.planes = {{200, 255}, {100, 255}, {50, 255}, {128, 255}, {255 - 90, 0}, {7, 7}};
  // Photoshop mattes the colours it keeps under transparency with white.
  for (int c = 0; c < 3; ++c) spec.planes[c][0] = static_cast<std::uint16_t>((spec.planes[c][0] * 128 + 255 * 127 + 127) / 255);
  spec.channelNames = {"Gold", "Selection"};
  spec.display = {{0, {55000, 45000, 10000, 0}, 2}, {0, {65535, 0, 0, 0}, 0}};
  test_support::ScratchFolder folder;
  writeBytes(folder.path() / "gold.psd", psdBytes(spec));
  std::string whyNot;
  OpenImage image = openImage(folder.path() / "gold.psd", &whyNot);
  ASSERT_TRUE(image) << whyNot;
  // The RGB picture stays a picture; its spot is its one ink channel, over the ground.
  const PxfImageInfo& info = PXF_GetInfo(image.get());
  EXPECT_EQ(info.imageType, kPxfTypeRgba);
  EXPECT_EQ(channelNames(info), (std::vector<std::string>{"Ground", "Gold"}));
  EXPECT_EQ(colourOf(info.channels[1]), (std::array<std::uint8_t, 3>{214, 175, 39}));

  const std::vector<std::uint8_t> channels = channelRow(image.get(), 0);
  EXPECT_EQ(channels, (std::vector<std::uint8_t>{128, 255, 90, 255, 255, 255}));  // alpha, ground, gold

  // The gold lies over the picture as Photoshop shows it: 90 of 255 over the first pixel,
  // full on the white second one.
  const std::vector<std::uint8_t> rgba = rgbaPixels(image.get());
  const int expected[] = {189, 89, 35, 128, 214, 175, 39, 255};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(rgba[i], expected[i], 1) << i;
}

TEST(PxfPsd, UnreadAndDamagedFilesAreRefusedWithTheReason) {
  // A raw 8-bit grey picture of 5 x 3: its last byte is the last pixel.
  PsdSpec grey;
  grey.mode = 1;
  grey.packBits = false;
  grey.planes = {std::vector<std::uint16_t>(15, 100)};
  const std::vector<std::uint8_t> good = psdBytes(grey);
  auto changed = [&](std::size_t offset, std::vector<std::uint8_t> bytes) {
    std::vector<std::uint8_t> file = good;
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    return file;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"large document", changed(4, {0, 2}), "Photoshop large documents (PSB) are not read"},
      {"too many channels", changed(12, {0, 60}), "60 channels is outside 1..56"},
      {"32-bit samples", changed(22, {0, 32}), "32 bits a sample are not read"},
      {"Lab", changed(24, {0, 9}), "Photoshop Lab images are not read"},
      {"zero width", changed(18, {0, 0, 0, 0}), "image size 0 x 3 is outside"},
      {"zip-compressed data", changed(good.size() - 17, {0, 2}), "compression 2 is not read"},
      {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), "the Photoshop file is cut short"},
      {"section past the end", changed(26, {0x7F, 0, 0, 0}), "reaches past its end"},
  };
  test_support::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(folder.path() / "bad.psd", c.bytes);
    std::string whyNot;
    EXPECT_FALSE(openImage(folder.path() / "bad.psd", &whyNot));
    EXPECT_NE(whyNot.find(c.reason), std::string::npos) << whyNot;
  }
}

TEST(PxfPsd, WhatTheHeaderDeclaresIsJudgedBeforeTheDataItWouldNeed) {
  // The header alone of a 5 x 3 grey picture: a field that declares what cannot be read or
  // printed is the reason, not the sections and pixels the file lacks.
  PsdSpec grey;
  grey.mode = 1;
  grey.planes = {std::vector<std::uint16_t>(15, 100)};
  const std::vector<std::uint8_t> whole = psdBytes(grey);
  const std::vector<std::uint8_t> header(whole.begin(), whole.begin() + 26);
  auto with = [&](std::vector<std::pair<std::size_t, std::uint32_t>> fields32,
                  std::vector<std::pair<std::size_t, std::uint16_t>> fields16 = {}) {
    std::vector<std::uint8_t> bytes = header;
    for (const auto& [offset, value] : fields32) platform::storeBE<std::uint32_t>(bytes, offset, value);
    for (const auto& [offset, value] : fields16) platform::storeBE<std::uint16_t>(bytes, offset, value);
    return bytes;
  };
  constexpr std::size_t kChannels = 12, kHeight = 14, kWidth = 18, kDepth = 22, kMode = 24;
  const std::string tooWide = std::to_string(kMaxPrintableWidth + 1) + " pixels wide; printers print up to 374173";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string reason;
  };
  const Case cases[] = {
      {"wider than any printer prints", with({{kWidth, kMaxPrintableWidth + 1}}), tooWide},
      {"wider still, in 56 16-bit channels", with({{kWidth, 1'000'000}}, {{kChannels, 56}, {kDepth, 16}, {kMode, 7}}),
       "1000000 pixels wide; printers print up to 374173"},
      {"taller than any image", with({{kHeight, 1'000'001}}), "image size 5 x 1000001 is outside 1..1000000"},
      {"too many channels", with({}, {{kChannels, 60}}), "60 channels is outside 1..56"},
      {"RGB in two channels", with({}, {{kChannels, 2}, {kMode, 3}}), "too few channels for the Photoshop colour mode"},
      {"32-bit samples", with({}, {{kDepth, 32}}), "32 bits a sample are not read in this Photoshop colour mode"},
      {"Lab", with({}, {{kMode, 9}}), "Photoshop Lab images are not read"},
      {"an unknown mode", with({}, {{kMode, 5}}), "Photoshop colour mode 5 is not read"},
      {"large document", with({}, {{4, 2}}), "Photoshop large documents (PSB) are not read"},
      // Only a header that declares what can be read leaves the file's end as the reason.
      {"a sound header", header, "the Photoshop file is cut short"},
  };
  test_support::ScratchFolder folder;
  const fs::path path = folder.path() / "head.psd";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path, c.bytes);
    std::string whyNot;
    EXPECT_FALSE(openImage(path, &whyNot));
    EXPECT_EQ(whyNot, path.string() + ": " + c.reason);
  }
}

TEST(PxfPsd, ADamagedCodedRowFailsAloneWithTheReason) {
  // 5 x 3 grey pixels that code as literals: six bytes a row.
  PsdSpec grey;
  grey.mode = 1;
  grey.planes = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
  std::vector<std::uint8_t> bytes = psdBytes(grey);
  bytes[bytes.size() - 12] = 0x7F;  // row 1 now claims 128 literal bytes
  test_support::ScratchFolder folder;
  writeBytes(folder.path() / "damaged.psd", bytes);
  OpenImage image = openImage(folder.path() / "damaged.psd");
  ASSERT_TRUE(image);
  std::vector<std::uint8_t> row(5 * 4);
  EXPECT_EQ(PXF_ReadRGBALine(image.get(), 1, row), kPxfFailed);
  EXPECT_EQ(PXF_LastError(image.get()), "row 1 of the Photoshop file is damaged");
  ASSERT_EQ(PXF_ReadRGBALine(image.get(), 2, row), 0);
  EXPECT_EQ(row[0], 11);
}

}  // namespace
}  // namespace pxf_test
