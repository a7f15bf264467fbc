/*
 * Checks how FinishPreview turns a loaded preview bitmap into what the screen shows under each
 * white-ink mode and clip-mask setting. Each test builds a small RGBA bitmap with bitmapOf, runs
 * FinishPreview with white mode, clip mask, erosion and paper colour plus a ClipMaskWorkspace, and
 * reads pixels back with rgbaAt. The mask test then runs ClearBackgroundAtCorners and ErodeMask
 * directly on a copy, so the mask FinishPreview builds must match what those two functions give.
 */
#include "layout/preview_finish.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

using Rgba = std::array<int, 4>;

// Fills only the first pixels.size() pixels, in row order, four bytes each, placing bytes through
// the PreviewBitmap channel indices so the test does not depend on the stored byte order. Each int
// is cut to uint8_t, so the values must lie in 0..255.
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

// Returns the bytes as red, green, blue, alpha whatever the storage order, so every expectation
// below is written as RGBA.
Rgba rgbaAt(const PreviewBitmap& bitmap, int x, int y) {
  const std::uint8_t* p = bitmap.pixel(x, y);
  return {p[PreviewBitmap::kRed], p[PreviewBitmap::kGreen], p[PreviewBitmap::kBlue], p[PreviewBitmap::kAlpha]};
}

// Worked number for the first case: orange at alpha 128 over white gives red 200*128/255 +
// 255*127/255 = 100 + 127 = 227, green 50 + 127 = 177, blue 0 + 127 = 127, with alpha kept. In
// mode 3 the grey is the smallest channel: (120, 100, 90) less 90 is (30, 10, 0).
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
    ClipMaskWorkspace work;
    // The third setting, the erosion the mask test below sets to 3, is 0 here.
    FinishPreview(bitmap, {c.whiteManagement, c.clipMask, 0, PaperRgb{}}, work);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(rgbaAt(bitmap, x, 0), c.expected[static_cast<std::size_t>(x)]) << "pixel " << x;
  }
}

// Row y is changed from column 0 up to column int(y * width / height); only mode 5 is run, and the
// changed pixels take the lightest channel, 200, as mode 2 does.
TEST(PreviewFinish, ModesFourAndFiveShowTheWhiteLayerBelowTheDiagonal) {
  // 4 x 2: row 0 up to column 0, row 1 up to column int(1 x 4 / 2) = 2.
  PreviewBitmap bitmap = bitmapOf(4, 2, std::vector<Rgba>(8, Rgba{200, 100, 0, 255}));
  ClipMaskWorkspace work;
  FinishPreview(bitmap, {5, 0, 0, PaperRgb{}}, work);
  const Rgba changed{200, 200, 200, 255}, kept{200, 100, 0, 255};
  EXPECT_EQ(rgbaAt(bitmap, 0, 0), changed);
  EXPECT_EQ(rgbaAt(bitmap, 1, 0), kept);
  EXPECT_EQ(rgbaAt(bitmap, 2, 1), changed);
  EXPECT_EQ(rgbaAt(bitmap, 3, 1), kept);
}

// A 6 x 5 picture: grey background, a dark square with a grey hole in its middle that the
// corner fills cannot reach.
std::vector<Rgba> framedSquare() {
  // Only the outer ring of g is reachable from the corners; the g at (2, 2) is walled in by d.
  const Rgba g{128, 128, 128, 255}, d{20, 20, 20, 255};
  return {g, g, g, g, g, g,  //
          g, d, d, d, d, g,  //
          g, d, g, d, d, g,  //
          g, d, d, d, d, g,  //
          g, g, g, g, g, g};
}

// Clip mask 2 clears what the corner fills reach: those pixels get the paper's colour and alpha 0,
// while the enclosed hole and the square keep their bytes.
TEST(PreviewFinish, CreateMaskClearsTheBackgroundFromTheCornersAndErodesOnlyInWhiteModes) {
  PreviewBitmap bitmap = bitmapOf(6, 5, framedSquare());
  ClipMaskWorkspace work;
  FinishPreview(bitmap, {0, 2, 3, PaperRgb{1, 2, 3}}, work);
  EXPECT_EQ(rgbaAt(bitmap, 0, 0), (Rgba{1, 2, 3, 0})) << "the background shows the paper";
  EXPECT_EQ(rgbaAt(bitmap, 5, 4), (Rgba{1, 2, 3, 0}));
  EXPECT_EQ(rgbaAt(bitmap, 2, 2), (Rgba{128, 128, 128, 255})) << "an enclosed hole stays";
  EXPECT_EQ(rgbaAt(bitmap, 1, 1), (Rgba{20, 20, 20, 255})) << "no erosion outside the white modes";

  // The same mask under white mode 1 with erosion: the white layer is the alpha, eroded
  // exactly as the print server erodes its copy.
  PreviewBitmap expected = bitmapOf(6, 5, framedSquare());
  // MaskImage points at expected's own buffer with a row stride of 6 * 4 bytes, so both calls
  // below change expected in place; the same workspace is then reused by FinishPreview.
  const MaskImage image{expected.pixels.data(), 6, 5, 6 * 4};
  ClearBackgroundAtCorners(image, work);
  ErodeMask(image, 3, work);
  bitmap = bitmapOf(6, 5, framedSquare());
  FinishPreview(bitmap, {1, 2, 3, PaperRgb{}}, work);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // In white mode 1 the bitmap shows the eroded mask's alpha in all four bytes.
      const int alpha = expected.pixel(x, y)[PreviewBitmap::kAlpha];
      EXPECT_EQ(rgbaAt(bitmap, x, y), (Rgba{alpha, alpha, alpha, alpha})) << x << "," << y;
    }
}

}  // namespace
