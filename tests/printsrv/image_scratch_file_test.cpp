// The pieces the image object's scratch copies are made of: the table of distinct colours,
// the pre-rip into index rows and the turn through bands.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/byte_order.h"
#include "printsrv/composer/colour_hash.h"
#include "printsrv/composer/image_prerip.h"
#include "printsrv/composer/image_rotation.h"
#include "tests/printsrv/composer_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using composer::ColourHash;
using Rgba = std::array<std::uint8_t, 4>;

// Repeats reuse the index of their first appearance. Colours() packs each distinct colour once, in
// index order, with 3 bytes per colour as constructed.
TEST(ColourHashTest, DistinctColoursGetIndicesInOrderOfFirstAppearance) {
  ColourHash hash(3);
  const std::uint8_t colours[][3] = {{10, 20, 30}, {10, 20, 31}, {10, 20, 30}, {0, 0, 0}, {10, 20, 31}};
  std::vector<std::uint32_t> indices;
  for (const auto& colour : colours) indices.push_back(hash.Add(colour).value());
  EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 0, 2, 1}));
  EXPECT_EQ(hash.Count(), 3u);
  EXPECT_EQ(std::vector<std::uint8_t>(hash.Colours().begin(), hash.Colours().end()),
            (std::vector<std::uint8_t>{10, 20, 30, 10, 20, 31, 0, 0, 0}));
}

TEST(ColourHashTest, FullTableRefusesANewColourButFindsItsOwn) {
  // Four colours in three slots: probing must end, and the colours held stay found.
  ColourHash hash(4, 3);
  const std::uint8_t colours[][4] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}};
  // Three distinct 4-byte colours fill the three slots, taking indices 0, 1 and 2.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(hash.Add(colours[i]), static_cast<std::uint32_t>(i));
  EXPECT_EQ(hash.Add(colours[3]), std::nullopt);
  EXPECT_EQ(hash.Add(colours[1]), 1u);
  EXPECT_EQ(hash.Count(), 3u);
}

// Goes kBlockColours + 5 colours, so past one block. Colour i holds the low three bytes of i, low
// byte first, and each must take index i.
TEST(ColourHashTest, StoreGrowsBeyondOneBlock) {
  ColourHash hash(3);
  const auto colours = static_cast<std::uint32_t>(ColourHash::kBlockColours + 5);
  for (std::uint32_t i = 0; i < colours; ++i) {
    const std::uint8_t colour[3] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                    static_cast<std::uint8_t>(i >> 16)};
    ASSERT_EQ(hash.Add(colour), i);
  }
  const std::uint8_t last[3] = {static_cast<std::uint8_t>(colours - 1), static_cast<std::uint8_t>((colours - 1) >> 8),
                                static_cast<std::uint8_t>((colours - 1) >> 16)};
  // A colour added after the first block is still found at its own index.
  EXPECT_EQ(hash.Add(last), colours - 1);
  EXPECT_EQ(hash.Colours().size(), static_cast<std::size_t>(colours) * 3);
}

// A picture of 2-byte pixels holding their own column and row.
constexpr int kWidth = 7, kHeight = 4, kPixel = 2;

// The source image's row reader. It writes each pixel's column into its first byte and the row
// into its second, and never fails. kWidth and kHeight stay below 256, so both fit a byte.
platform::Status readSource(int row, std::span<std::uint8_t> bytes) {
  for (int x = 0; x < kWidth; ++x) {
    bytes[static_cast<std::size_t>(x * kPixel)] = static_cast<std::uint8_t>(x);
    bytes[static_cast<std::size_t>(x * kPixel + 1)] = static_cast<std::uint8_t>(row);
  }
  return {};
}

// The (column, row) of the source each pixel of the turned file shows.
std::vector<std::pair<int, int>> turnedFile(const composer::ImageTempFile& file, int width, int height) {
  // Reads the whole turned file from offset 0 and pairs up each pixel's two bytes.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * kPixel));
  EXPECT_TRUE(file.ReadAt(0, bytes));
  std::vector<std::pair<int, int>> pixels;
  for (std::size_t i = 0; i < bytes.size(); i += kPixel) pixels.emplace_back(bytes[i], bytes[i + 1]);
  return pixels;
}

TEST(ImageRotationTest, TurnsInBandsOfTheBufferSize) {
  test_support::ScratchFolder folder;
  struct Case {
    int angle;
    std::size_t bandBytes;
    int bands;
  };
  // One source column is kHeight × kPixel = 8 bytes, one row of a quarter-turned file. A band of
  // 24 bytes holds 3 columns, and 7 columns need 3 bands. A band of 8 bytes means 7 bands. 17
  // bytes hold 2 whole columns, giving 4 bands. A half turn reports no bands.
  const std::size_t column = kHeight * kPixel;
  for (const Case c : {Case{90, composer::kRotationBandBytes, 1}, Case{90, column * 3, 3}, Case{270, column, 7},
                       Case{270, column * 2 + 1, 4}, Case{180, column, 0}}) {
    SCOPED_TRACE(testing::Message() << c.angle << " degrees, band " << c.bandBytes);
    std::vector<std::string> reports;
    const composer::RotationRequest request{kWidth, kHeight, kPixel, c.angle, "pic.tif", c.bandBytes};
    auto file = composer::RotateImage(readSource, request, folder.path().string(),
                                      [&](const std::string& text) { reports.push_back(text); });
    ASSERT_TRUE(file) << file.error();
    const bool quarter = c.angle != 180;
    const int width = quarter ? kHeight : kWidth, height = quarter ? kWidth : kHeight;
    const auto pixels = turnedFile(**file, width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Expected source per output pixel. At 90 degrees, output (0, 0) shows source column 0,
        // row 3. At 270 degrees it shows column 6, row 0.
        std::pair<int, int> source = {kWidth - 1 - x, kHeight - 1 - y};  // 180
        if (c.angle == 90) source = {y, kHeight - 1 - x};
        if (c.angle == 270) source = {kWidth - 1 - y, x};
        ASSERT_EQ(pixels[static_cast<std::size_t>(y * width + x)], source) << x << ", " << y;
      }
    }
    // The first report names the file. A quarter turn adds one report per band, the last naming
    // band n/n, while a half turn ends with a single 180 report.
    EXPECT_EQ(reports.front(), "Rotating pic.tif");
    if (quarter) {
      EXPECT_EQ(reports.size(), static_cast<std::size_t>(c.bands + 1));
      EXPECT_EQ(reports.back(), "Rotating " + std::to_string(c.angle) + " pic.tif (band " + std::to_string(c.bands) +
                                    "/" + std::to_string(c.bands) + ")");
    } else {
      EXPECT_EQ(reports.back(), "Rotating 180 pic.tif");
    }
  }
}

TEST(ImageRotationTest, RefusesWhatItCannotTurnAndLeavesNoFile) {
  test_support::ScratchFolder folder;
  const auto ignore = [](const std::string&) {};
  const auto failingRead = [](int row, std::span<std::uint8_t> bytes) -> platform::Status {
    if (row == 2) return platform::Error{"damaged row"};
    return readSource(row, bytes);
  };
  struct Case {
    composer::ImageRowReader read;
    int angle;
    std::size_t bandBytes;
  };
  // Refused in turn: a band of 7 bytes, one short of a column; an angle of 45; and a read failing
  // at row 2, during both a quarter and a half turn. No case may leave any file in the folder.
  for (const Case& c : {Case{readSource, 90, kHeight * kPixel - 1}, Case{readSource, 45, 1 << 20},
                        Case{failingRead, 270, 1 << 20}, Case{failingRead, 180, 1 << 20}}) {
    const composer::RotationRequest request{kWidth, kHeight, kPixel, c.angle, "pic.tif", c.bandBytes};
    EXPECT_FALSE(composer::RotateImage(c.read, request, folder.path().string(), ignore)) << c.angle;
    EXPECT_TRUE(fs::is_empty(folder.path())) << c.angle;
  }
}

}  // namespace

namespace {

// Pre-rips of small TIFF files: the index rows in the file and the colours beside them.
class PreRipTest : public testing::Test {
 protected:
  // Numbers each picture so every call writes a new file. whyNot carries the opener's reason when
  // it fails.
  std::shared_ptr<composer::SharedImage> open(int width, int height, const std::function<Rgba(int, int)>& colour,
                                              bool alpha = false) {
    const fs::path path = folder.path() / ("pic" + std::to_string(++images) + ".tif");
    composer_test::writeImage(path, width, height, colour, alpha);
    std::string whyNot;
    auto image = composer::OpenSharedImage(path.string(), -1, 0, 0, 0, 0, &whyNot);
    EXPECT_TRUE(image) << whyNot;
    return image;
  }
  // Reads 4 bytes per pixel from the start of the pre-rip file as little-endian indices, one per
  // pixel.
  std::vector<std::uint32_t> indices(const composer::PreRippedImage& ripped, std::size_t pixels) const {
    std::vector<std::uint8_t> bytes(pixels * 4);
    EXPECT_TRUE(ripped.file->ReadAt(0, bytes));
    std::vector<std::uint32_t> values;
    for (std::size_t i = 0; i < pixels; ++i) values.push_back(platform::loadLE<std::uint32_t>(bytes, i * 4));
    return values;
  }

  test_support::ScratchFolder folder;
  int images = 0;
};

// 4 × 3 = 12 pixels of one colour: one table entry, twelve zero indices, and an indexed
// description whose palette has that single colour.
TEST_F(PreRipTest, OneColourIsOneEntryAndZeroIndices) {
  auto image = open(4, 3, [](int, int) { return Rgba{9, 8, 7, 255}; });
  auto ripped = composer::PreRipImage(*image, composer::PreRipSource::kRgb, {}, folder.path().string());
  ASSERT_TRUE(ripped) << ripped.error();
  EXPECT_EQ(ripped->count, 1u);
  EXPECT_EQ(ripped->colours, (std::vector<std::uint8_t>{9, 8, 7}));
  EXPECT_EQ(indices(*ripped, 12), std::vector<std::uint32_t>(12, 0));
  const PxfImageInfo description = composer::PreRippedDescription(image->info(), *ripped, composer::PreRipSource::kRgb);
  EXPECT_EQ(description.imageType, kPxfTypeIndexed);
  ASSERT_EQ(description.palette.size(), 1u);
  EXPECT_EQ(description.palette[0].blue, 7);
}

// Same RGB but alpha 0 in column 1. kRgba makes alpha part of the key, so that pixel gets index 1.
TEST_F(PreRipTest, AlphaIsPartOfTheColour) {
  auto image = open(3, 1, [](int x, int) { return Rgba{1, 2, 3, static_cast<std::uint8_t>(x == 1 ? 0 : 255)}; }, true);
  auto ripped = composer::PreRipImage(*image, composer::PreRipSource::kRgba, {}, folder.path().string());
  ASSERT_TRUE(ripped) << ripped.error();
  EXPECT_EQ(indices(*ripped, 3), (std::vector<std::uint32_t>{0, 1, 0}));
  const PxfImageInfo description = composer::PreRippedDescription(image->info(), *ripped, composer::PreRipSource::kRgba);
  EXPECT_EQ(description.palette[1].alpha, 0);
  EXPECT_EQ(description.palette[0].alpha, 255);
}

// The last argument caps the table at 3 colours. Four distinct reds overflow it, the error starts
// with kTooManyColours, and no .tmp file stays behind.
TEST_F(PreRipTest, MoreColoursThanTheTableHoldsFailWithoutAFile) {
  auto image = open(4, 1, [](int x, int) { return Rgba{static_cast<std::uint8_t>(x), 0, 0, 255}; });
  auto ripped = composer::PreRipImage(*image, composer::PreRipSource::kRgb, {}, folder.path().string(), nullptr, 3);
  ASSERT_FALSE(ripped);
  EXPECT_TRUE(ripped.error().starts_with(composer::kTooManyColours)) << ripped.error();
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder.path())) files += entry.path().extension() == ".tmp";
  EXPECT_EQ(files, 0u);
}

}  // namespace
