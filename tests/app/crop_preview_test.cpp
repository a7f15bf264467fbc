// The crop dialog's preview worker: a small generated TIFF read into the window-sized
// bitmap at the expected pixels, a file it cannot open, and a loader dropped while it
// still reads a large image (run under the sanitizers, this is where a race or a bitmap
// freed under the worker shows).

#include "app/dialogs/crop_preview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

struct Bgr {
  std::uint8_t blue, green, red, fourth;
  bool operator==(const Bgr&) const = default;
};

Bgr PixelAt(const CropPreviewLoader& loader, int x, int y) {
  const std::uint8_t* p =
      loader.pixels().data() + (static_cast<std::size_t>(y) * loader.width() + x) * CropPreviewLoader::kBytesPerPixel;
  return {p[0], p[1], p[2], p[3]};
}

// The fixture's colour of image pixel (x, y), as the bitmap holds it.
Bgr ImageColour(int x, int y) {
  return {static_cast<std::uint8_t>(pxf_test::sampleAt(x, y, 2, 8)),
          static_cast<std::uint8_t>(pxf_test::sampleAt(x, y, 1, 8)),
          static_cast<std::uint8_t>(pxf_test::sampleAt(x, y, 0, 8)), CropPreviewLoader::kBackground};
}

TEST(CropPreviewTest, ReadsTheImageNearestNeighbourIntoTheWindow) {
  test_support::ScratchFolder folder;
  const auto path = folder.path() / "small.tif";
  pxf_test::writeTiff(path, {.width = 40, .height = 20});
  // 40 x 20 pixels in 32 x 22 window pixels: two image pixels a window pixel, the image
  // shown at (6, 6), 20 x 10.
  const PreviewPlacement placement = *PlacePreview(40, 20, 32, 22);
  ASSERT_EQ(placement.shownX, 6);
  ASSERT_EQ(placement.shownY, 6);
  std::atomic<int> notified = 0;
  CropPreviewLoader loader(path.string(), -1, placement, [&] { ++notified; });
  // The callback is the worker's last act, after the finished flag.
  ASSERT_TRUE(test_support::WaitFor([&] { return notified.load() == 1; }));
  ASSERT_TRUE(loader.finished());
  ASSERT_TRUE(loader.loaded());
  ASSERT_EQ(loader.pixels().size(), 32u * 22u * 4u);

  const Bgr background{240, 240, 240, 240};
  EXPECT_EQ(PixelAt(loader, 0, 0), background);
  EXPECT_EQ(PixelAt(loader, 5, 10), background);
  EXPECT_EQ(PixelAt(loader, 26, 10), background);
  EXPECT_EQ(PixelAt(loader, 10, 16), background);
  EXPECT_EQ(PixelAt(loader, 6, 6), ImageColour(0, 0));
  EXPECT_EQ(PixelAt(loader, 7, 6), ImageColour(2, 0));
  EXPECT_EQ(PixelAt(loader, 6 + 13, 6 + 4), ImageColour(26, 8));
  EXPECT_EQ(PixelAt(loader, 25, 15), ImageColour(38, 18));
}

TEST(CropPreviewTest, AFileThatCannotBeReadLeavesThePreviewUnloaded) {
  test_support::ScratchFolder folder;
  const auto path = folder.writeFile("not-an-image.tif", "this is text");
  std::atomic<int> notified = 0;
  CropPreviewLoader loader(path.string(), -1, *PlacePreview(40, 20, 32, 22), [&] { ++notified; });
  // The worker marks itself finished before it calls back: the call is the last thing it does.
  ASSERT_TRUE(test_support::WaitFor([&] { return notified.load() == 1; }));
  EXPECT_TRUE(loader.finished());
  EXPECT_FALSE(loader.loaded());
}

TEST(CropPreviewTest, DroppingTheLoaderWhileItReadsStopsAndJoinsTheWorker) {
  test_support::ScratchFolder folder;
  const auto path = folder.path() / "large.tif";
  // Deflated strips of one row: each preview row costs a decode.
  pxf_test::writeTiff(path, {.width = 2000, .height = 2000, .compression = COMPRESSION_ADOBE_DEFLATE,
                             .rowsPerStrip = 1});
  const PreviewPlacement placement = *PlacePreview(2000, 2000, 2012, 2012);
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The worker's callback writes to this loop's own variable: a worker left running
    // after the loader is gone would write to a dead one.
    bool notified = false;
    auto loader = std::make_unique<CropPreviewLoader>(path.string(), 0, placement, [&notified] { notified = true; });
    loader.reset();
    (void)notified;
  }
}

}  // namespace
