#include "layout/preview_finish.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

using Rgba = std::array<int, 4>;

PreviewBitmap bitmapOf(int width, int height, const std::vector<Rgba>& pixels) {
  PreviewBitmap bitmap(width, height);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    std::uint8_t* p = bitmap.pixels.data() + i * 4;
    p[PreviewBitmap::kRed] = static_cast<std::uint8_t>(pixels[i][0]);
    p[PreviewBitmap::kGreen] = static_cast<std::uint8_t>(pixels[i][1]);
    p[PreviewBitmap::kBlue] = static_cast<std::uint8_t>(pixels[i][2]);
    p[PreviewBitmap::kAlpha] = static_cast<std::uint8_t>(pixels[i][3]);
  }
  return bitmap;
}

Rgba rgbaAt(const PreviewBitmap& bitmap, int x, int y) {
  const std::uint8_t* p = bitmap.pixel(x, y);
  return {p[PreviewBitmap::kRed], p[PreviewBitmap::kGreen], p[PreviewBitmap::kBlue], p[PreviewBitmap::kAlpha]};
}

TEST(PreviewFinish, AlphaAndWhiteInkPreviewByMode) {
  // Four pixels in a row: half-transparent orange, a near-white, a greyish colour, clear.
  const std::vector<Rgba> pixels = {{200, 100, 0, 128}, {252, 253, 254, 255}, {120, 100, 90, 255}, {10, 20, 30, 0}};
  struct Case {
    const char* name;
    int whiteManagement, clipMask;
    std::vector<Rgba> expected;
  } cases[] = {
      {"no mode, no mask: mixed over white paper by alpha", 0, 0,
       {{227, 177, 127, 128}, {252, 253, 254, 255}, {120, 100, 90, 255}, {255, 255, 255, 0}}},
      {"the image's alpha: mixed the same way", 0, 1,
       {{227, 177, 127, 128}, {252, 253, 254, 255}, {120, 100, 90, 255}, {255, 255, 255, 0}}},
      {"white mode 1 without a mask: opaque, the white layer everywhere", 1, 0,
       {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}}},
      {"white mode 1 with the alpha: the white layer follows it", 1, 1,
       {{128, 128, 128, 128}, {255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}}},
      {"white mode 2: the lightest channel", 2, 0,
       {{200, 200, 200, 255}, {254, 254, 254, 255}, {120, 120, 120, 255}, {30, 30, 30, 255}}},
      {"white mode 3: the colour less its grey, near-white becomes white", 3, 0,
       {{200, 100, 0, 255}, {255, 255, 255, 255}, {30, 10, 0, 255}, {0, 10, 20, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewBitmap bitmap = bitmapOf(4, 1, pixels);
    ASSERT_TRUE(FinishPreview(bitmap, {c.whiteManagement, c.clipMask, 0, PaperRgb{}}, {}).ok());
    for (int x = 0; x < 4; ++x) EXPECT_EQ(rgbaAt(bitmap, x, 0), c.expected[static_cast<std::size_t>(x)]) << "pixel " << x;
  }
}

TEST(PreviewFinish, ModesFourAndFiveShowTheWhiteLayerBelowTheDiagonal) {
  // 4 x 2: row 0 up to column 0, row 1 up to column int(1 x 4 / 2) = 2.
  PreviewBitmap bitmap = bitmapOf(4, 2, std::vector<Rgba>(8, Rgba{200, 100, 0, 255}));
  ASSERT_TRUE(FinishPreview(bitmap, {5, 0, 0, PaperRgb{}}, {}).ok());
  const Rgba changed{200, 200, 200, 255}, kept{200, 100, 0, 255};
  EXPECT_EQ(rgbaAt(bitmap, 0, 0), changed);
  EXPECT_EQ(rgbaAt(bitmap, 1, 0), kept);
  EXPECT_EQ(rgbaAt(bitmap, 2, 1), changed);
  EXPECT_EQ(rgbaAt(bitmap, 3, 1), kept);
}

TEST(PreviewFinish, CreateMaskRunsTheWandFromEachCornerThenErodesInWhiteMode) {
  std::vector<std::pair<int, int>> corners;
  std::vector<int> erosions;
  PictureMaskTools tools;
  tools.clearConnectedArea = [&](PreviewBitmap& bitmap, int x, int y) {
    corners.emplace_back(x, y);
    bitmap.pixel(x, y)[PreviewBitmap::kAlpha] = 0;
  };
  tools.erode = [&](PreviewBitmap&, int level) { erosions.push_back(level); };

  PreviewBitmap bitmap = bitmapOf(3, 2, std::vector<Rgba>(6, Rgba{10, 20, 30, 255}));
  ASSERT_TRUE(FinishPreview(bitmap, {0, 2, 3, PaperRgb{1, 2, 3}}, tools).ok());
  EXPECT_EQ(corners, (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}, {0, 1}, {2, 1}}));
  EXPECT_TRUE(erosions.empty()) << "erosion belongs to the white modes";
  EXPECT_EQ(rgbaAt(bitmap, 0, 0), (Rgba{1, 2, 3, 0})) << "the cleared corner shows the paper";
  EXPECT_EQ(rgbaAt(bitmap, 1, 0), (Rgba{10, 20, 30, 255}));

  bitmap = bitmapOf(3, 2, std::vector<Rgba>(6, Rgba{10, 20, 30, 255}));
  ASSERT_TRUE(FinishPreview(bitmap, {1, 2, 3, PaperRgb{}}, tools).ok());
  EXPECT_EQ(erosions, std::vector<int>{3});
}

TEST(PreviewFinish, SaysWhichMaskToolIsMissing) {
  PreviewBitmap bitmap(2, 2);
  platform::Status wand = FinishPreview(bitmap, {0, 2, 0, PaperRgb{}}, {});
  ASSERT_FALSE(wand.ok());
  EXPECT_NE(wand.error().find("magic wand"), std::string::npos) << wand.error();
  platform::Status erosion = FinishPreview(bitmap, {1, 1, 2, PaperRgb{}}, {});
  ASSERT_FALSE(erosion.ok());
  EXPECT_NE(erosion.error().find("erosion"), std::string::npos) << erosion.error();
  EXPECT_TRUE(FinishPreview(bitmap, {0, 1, 2, PaperRgb{}}, {}).ok()) << "no erosion without a white mode";
}

}  // namespace
