// TIFF files stored mirrored, upside down or turned read as the picture is meant to be
// seen, whatever the storage, and with bounded memory.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/pxf/oriented_source.h"
#include "platform/pxf/pxf.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace pxf_test {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

struct StoredAt {
  int x, y;
};

// Where pixel (x, y) of the picture as seen lies in the stored rows (w x h). Each
// orientation names the side of the picture that stored row 0 and column 0 lie on.
StoredAt storedPixel(int orientation, int x, int y, int w, int h) {
  switch (orientation) {
    case 2: return {w - 1 - x, y};          // row 0 top, column 0 right
    case 3: return {w - 1 - x, h - 1 - y};  // row 0 bottom, column 0 right
    case 4: return {x, h - 1 - y};          // row 0 bottom, column 0 left
    case 5: return {y, x};                  // row 0 left, column 0 top
    case 6: return {y, h - 1 - x};          // row 0 right, column 0 top
    case 7: return {w - 1 - y, h - 1 - x};  // row 0 right, column 0 bottom
    case 8: return {w - 1 - y, x};          // row 0 left, column 0 bottom
    default: return {x, y};
  }
}

struct Storage {
  const char* name;
  std::function<void(TiffSpec&)> apply;
};

TEST(PxfOrientation, EveryOrientationReadsAsMeantToBeSeen) {
  const Storage storages[] = {
      {"uncompressed strips", [](TiffSpec&) {}},
      {"LZW strips", [](TiffSpec& spec) { spec.compression = COMPRESSION_LZW; }},
      {"tiles, one plane a sample",
       [](TiffSpec& spec) {
         spec.compression = COMPRESSION_ADOBE_DEFLATE;
         spec.width = 20;
         spec.height = 37;
         spec.tileWidth = 16;
         spec.tileHeight = 16;
         spec.planar = PLANARCONFIG_SEPARATE;
       }},
  };
  test_support::ScratchFolder folder;
  for (const Storage& storage : storages) {
    for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(testing::Message() << storage.name << ", orientation " << orientation);
      TiffSpec spec;  // 7 x 5, not square, so that a missing swap shows
      spec.orientation = orientation;
      spec.xResolution = 300.0f;
      spec.yResolution = 150.0f;
      storage.apply(spec);
      writeTiff(folder.path() / "turned.tif", spec);
      std::string whyNot;
      OpenImage image = openImage(folder.path() / "turned.tif", &whyNot);
      ASSERT_TRUE(image) << whyNot;
      const PxfImageInfo& info = PXF_GetInfo(image.get());
      const bool turned = orientation >= 5;
      ASSERT_EQ(info.width, turned ? spec.height : spec.width);
      ASSERT_EQ(info.height, turned ? spec.width : spec.height);
      EXPECT_NEAR(info.xResolution, (turned ? 150.0 : 300.0) / 25.4, 1e-4);
      EXPECT_FALSE(info.cannotSeek) << "a small picture is held turned whole";

      std::vector<std::uint8_t> row(static_cast<std::size_t>(info.width) * 4);
      std::vector<int> order;  // from the bottom up, then down again
      for (int y = info.height - 1; y >= 0; --y) order.push_back(y);
      for (int y = 0; y < info.height; ++y) order.push_back(y);
      for (int y : order) {
        ASSERT_EQ(PXF_ReadRGBALine(image.get(), y, row), 0) << PXF_LastError(image.get());
        for (int x = 0; x < info.width; ++x) {
          const StoredAt at = storedPixel(orientation, x, y, spec.width, spec.height);
          const Rgba expected{eight(at.x, at.y, 0), eight(at.x, at.y, 1), eight(at.x, at.y, 2), 255};
          ASSERT_EQ((Rgba{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]}), expected)
              << "pixel " << x << ", " << y;
        }
      }
    }
  }
}

TEST(PxfOrientation, CropBoxLiesOnThePictureAsSeen) {
  test_support::ScratchFolder folder;
  TiffSpec spec;
  spec.orientation = 6;
  writeTiff(folder.path() / "turned.tif", spec);
  OpenImage image = openImage(folder.path() / "turned.tif");
  ASSERT_TRUE(image);
  ASSERT_EQ(PXF_Crop(image.get(), 1, 4, 3, 3), 0);  // the picture is 5 x 7: cut to 3 x 3
  std::vector<std::uint8_t> row(3 * 3);
  ASSERT_EQ(PXF_ReadRGBLine(image.get(), 2, row), 0);
  const StoredAt at = storedPixel(6, 1 + 2, 4 + 2, spec.width, spec.height);
  EXPECT_EQ(row[3 * 2], eight(at.x, at.y, 0));
}

// --- Bands of turned rows, with a small held limit -------------------------------------

// Stored rows whose pixel (x, y) holds x and y; rows decode only forwards (a row above the
// last one read starts again from the top, as a TIFF in one compressed strip does).
class ForwardOnlyRows final : public platform::pxf::ImageSource {
 public:
  ForwardOnlyRows(int width, int height) {
    info.width = width;
    info.height = height;
    info.cannotSeek = true;
    layout.samplesPerPixel = 2;
  }
  platform::Status readRow(int row, std::span<std::uint8_t> samples) override {
    if (row < next_) ++restarts_;
    next_ = row + 1;
    for (int x = 0; x < info.width; ++x) {
      samples[2 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x);
      samples[2 * static_cast<std::size_t>(x) + 1] = static_cast<std::uint8_t>(row);
    }
    return {};
  }
  // Starts from the top again after the first.
  int restarts() const { return restarts_; }

 private:
  int next_ = 0;
  int restarts_ = 0;
};

TEST(PxfOrientation, PicturesLargerThanTheHeldLimitAreTurnedInBands) {
  constexpr int kWidth = 40, kHeight = 30;
  for (const int orientation : {3, 4, 5, 6, 7, 8}) {
    SCOPED_TRACE(testing::Message() << "orientation " << orientation);
    auto stored = std::make_unique<ForwardOnlyRows>(kWidth, kHeight);
    const ForwardOnlyRows* rows = stored.get();  // owned by the turned source from here on
    // Eight rows of 80 bytes or ten of 60 a band: four bands, each one pass over the
    // stored rows.
    const std::size_t heldCap = 640;
    auto source = platform::pxf::orientSource(std::move(stored), orientation, "big.tif", heldCap, 4);
    ASSERT_TRUE(source) << source.error();
    platform::pxf::ImageSource& turned = **source;
    EXPECT_TRUE(turned.info.cannotSeek) << "rows above the band cost a pass";
    const int width = turned.info.width, height = turned.info.height;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 2);
    for (int y = 0; y < height; ++y) {
      ASSERT_TRUE(turned.readRow(y, row));
      for (int x = 0; x < width; ++x) {
        const StoredAt at = storedPixel(orientation, x, y, kWidth, kHeight);
        ASSERT_EQ(row[2 * x], at.x) << x << ", " << y;
        ASSERT_EQ(row[2 * x + 1], at.y) << x << ", " << y;
      }
    }
    EXPECT_LE(rows->restarts(), 3) << "one pass a band, from the top";
  }
}

TEST(PxfOrientation, PicturesNeedingTooManyPassesAreRefused) {
  auto source = platform::pxf::orientSource(std::make_unique<ForwardOnlyRows>(40, 30), 6, "big.tif", 480, 4);
  ASSERT_FALSE(source);
  EXPECT_NE(source.error().find("big.tif: orientation 6"), std::string::npos) << source.error();
  EXPECT_NE(source.error().find("store it upright"), std::string::npos) << source.error();

  // Mirrored rows need no band, however large the picture.
  auto mirrored = platform::pxf::orientSource(std::make_unique<ForwardOnlyRows>(40, 30), 2, "big.tif", 1, 1);
  EXPECT_TRUE(mirrored) << mirrored.error();
}

}  // namespace
}  // namespace pxf_test
