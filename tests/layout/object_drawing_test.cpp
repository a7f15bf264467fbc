// What an object draws in its window: preview tiles with brick and drop offsets, colour
// bands, chart cells, atlas chips, the selection frame, the loading bar and text height,
// including the sizes of 0 that must draw nothing rather than divide by them.

#include "layout/object_drawing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An image 100 x 60 pixels of tiles 40 x 30 at 1 mm a pixel.
std::unique_ptr<LayoutObject> TiledImage() {
  auto object = std::make_unique<LayoutObject>();
  object->kind = ObjectKind::kImage;
  object->pxWidth = 100;
  object->pxHeight = 60;
  object->pxTileWidth = 40;
  object->pxTileHeight = 30;
  return object;
}

// Builds the expected tiles as (x, y) origins that all share one alpha; 255 is what every tile
// carries when the fade is off.
std::vector<PreviewTile> Tiles(std::initializer_list<std::pair<int, int>> points, int alpha = 255) {
  std::vector<PreviewTile> tiles;
  for (auto [x, y] : points) tiles.push_back({x, y, alpha});
  return tiles;
}

TEST(PreviewTiles, CoverTheImageWithRowsShiftedByTheBrickAndColumnsByTheDrop) {
  struct Case {
    const char* what;
    double stepX, stepY;
    std::vector<PreviewTile> tiles;
  };
  // Expected tiles run column by column, top to bottom, and EXPECT_EQ compares the vectors in that
  // order. With no offsets, 100 / 40 rounds up to three columns at 0, 40 and 80, and 60 / 30 gives
  // two rows at 0 and 30.
  const Case cases[] = {
      {"straight repeat", 0, 0, Tiles({{0, 0}, {0, 30}, {40, 0}, {40, 30}, {80, 0}, {80, 30}})},
      // A brick offset of 20 mm shifts the second row 20 pixels left; one more column
      // fills the gap on the right.
      {"brick", 20, 0,
       Tiles({{0, 0}, {-20, 30}, {40, 0}, {20, 30}, {80, 0}, {60, 30}, {120, 0}, {100, 30}})},
      // A drop of 10 mm shifts column i by (30 - 10) x i mod 30 pixels up; one more row.
      {"drop", 0, 10,
       Tiles({{0, 0}, {0, 30}, {0, 60}, {40, -20}, {40, 10}, {40, 40}, {80, -10}, {80, 20}, {80, 50}})},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<LayoutObject> owner = TiledImage();
    LayoutObject& object = *owner;
    object.stepX = c.stepX;
    object.stepY = c.stepY;
    // Zoom 1.0 keeps 1 mm a pixel; false leaves the repeats unfaded, unlike the next test.
    const ImageTiles layout = PreviewTiles(object, 1.0, false);
    EXPECT_EQ(layout.tiles, c.tiles) << c.what;
    // The area stays the image's rectangle even where brick or drop tiles start outside it, at x
    // -20 or y -20.
    EXPECT_EQ(layout.area, (PixelRect{0, 0, 100, 60})) << c.what;
  }
}

TEST(PreviewTiles, StartPastBandsAndRemarksAboveAndFadeTheRepeatsDownwards) {
  const std::unique_ptr<LayoutObject> owner = TiledImage();
  LayoutObject& object = *owner;
  object.pxHeight = 300;  // ten rows
  object.pxBandLeft = 7;
  object.pxBandTop = 5;
  object.pxRemarkHeight = 9;
  // With remarks above, the remark height adds to the top band, so the tiles start at y 5 + 9 = 14
  // and x 7.
  object.options = object_options::kRemarksAbove;
  const ImageTiles layout = PreviewTiles(object, 1.0, true);
  EXPECT_EQ(layout.area, (PixelRect{7, 14, 107, 314}));
  ASSERT_EQ(layout.tiles.size(), 18u) << "three columns of six";
  // Each row down loses 50 of alpha. The expected list stops at six rows, where the fade has
  // reached 5, although the height holds ten.
  const int alphas[] = {255, 205, 155, 105, 55, 5};
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(layout.tiles[static_cast<std::size_t>(j)], (PreviewTile{7, 14 + 30 * j, alphas[j]}));
  }
}

TEST(PreviewTiles, NoTilesWithoutATileSizeOrAZoom) {
  const std::unique_ptr<LayoutObject> owner = TiledImage();
  LayoutObject& object = *owner;
  object.stepX = 5;
  EXPECT_TRUE(PreviewTiles(object, 0.0, false).tiles.empty()) << "no zoom";
  object.pxTileWidth = 0;
  EXPECT_TRUE(PreviewTiles(object, 1.0, false).tiles.empty()) << "tile width 0";
}

// An image of 100 x 40 pixels with bands of 10 x 8 pixels in three colours.
std::unique_ptr<LayoutObject> BandedImage(int sides, bool repeat) {
  std::unique_ptr<LayoutObject> object = TiledImage();
  object->pxHeight = 40;
  object->options = object_options::kBands | sides;
  object->pxBandWidth = 10;
  object->pxBandHeight = 8;
  object->bandRepeat = repeat ? 1 : 0;
  object->bandColors = {{0x0000FF, "", ""}, {0x00FF00, "", ""}, {0xFF0000, "", ""}};
  return object;
}

TEST(ColourBandFills, BlocksAlongARowOrDownAColumnRepeatedHalfABlockApart) {
  using namespace object_options;
  const std::uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
  struct Case {
    const char* what;
    std::unique_ptr<LayoutObject> object;
    std::vector<ColouredRect> fills;
  };
  // Each expected list opens with white over the whole band, then one block per colour. Three
  // blocks of 10 make a group 30 pixels long, here along the top at y 0 to 8.
  const Case cases[] = {
      {"top, once", BandedImage(kBandTop, false),
       {{{0, 0, 100, 8}, kWhite}, {{0, 0, 10, 8}, red}, {{10, 0, 20, 8}, green}, {{20, 0, 30, 8}, blue}}},
      // ceil(100 / 30) = 4 repetitions from 0, 35, 70 and 105: the last starts past the band.
      {"top, repeated",
       BandedImage(kBandTop, true),
       {{{0, 0, 100, 8}, kWhite},
        {{0, 0, 10, 8}, red},
        {{10, 0, 20, 8}, green},
        {{20, 0, 30, 8}, blue},
        {{35, 0, 45, 8}, red},
        {{45, 0, 55, 8}, green},
        {{55, 0, 65, 8}, blue},
        {{70, 0, 80, 8}, red},
        {{80, 0, 90, 8}, green},
        {{90, 0, 100, 8}, blue}}},
      {"right, down the side", BandedImage(kBandRight, false),
       {{{100, 0, 110, 40}, kWhite}, {{100, 0, 110, 8}, red}, {{100, 8, 110, 16}, green}, {{100, 16, 110, 24}, blue}}},
  };
  // The right band sits past the 100-pixel image, at x 100 to 110, with white down the full
  // 40-pixel height and its blocks stacked 8 pixels tall. false means not engraving.
  for (const Case& c : cases) EXPECT_EQ(ColourBandFills(*c.object, false), c.fills) << c.what;
}

TEST(ColourBandFills, OnlyWhiteWithoutColoursAndNothingWhenOffOrEngraving) {
  const std::unique_ptr<LayoutObject> owner = BandedImage(object_options::kBandBottom, true);
  LayoutObject& object = *owner;
  EXPECT_TRUE(ColourBandFills(object, true).empty()) << "engraving mode";
  object.bandColors.clear();
  EXPECT_EQ(ColourBandFills(object, false), (std::vector<ColouredRect>{{{0, 40, 100, 48}, kWhite}}));
  object.pxBandWidth = 0;
  // The colours come back from a fresh banded image, so only the zero width can explain why just
  // the white fill is left.
  object.bandColors = BandedImage(0, false)->bandColors;
  EXPECT_EQ(ColourBandFills(object, false).size(), 1u) << "a band of width 0";
  object.options &= ~object_options::kBands;
  EXPECT_TRUE(ColourBandFills(object, false).empty()) << "bands off";
}

ColorPatchRecord Patch(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  ColorPatchRecord patch;
  patch.setDisplayColour(red, green, blue);
  patch.setPresent(true);
  return patch;
}

TEST(ChartCells, FillTheWindowInRecordOrderWithAGapAfterEachPatch) {
  LayoutObject object;
  object.kind = ObjectKind::kChartPage;
  object.chartColumns = 2;
  object.chartRows = 2;
  object.chartGap = 2;  // 2 pixels at 1 mm a pixel
  // The third record is not present, so its cell gets only the white background.
  object.chartPatches = {Patch(255, 0, 0), Patch(0, 255, 0), ColorPatchRecord{}, Patch(0, 0, 255)};
  // Cells of (100 + 2) / 2 = 51 by (60 + 2) / 2 = 31 pixels.
  const std::vector<ColouredRect> rows{
      {{0, 0, 51, 31}, kWhite},   {{0, 0, 49, 29}, 0x0000FF},  {{51, 0, 102, 31}, kWhite}, {{51, 0, 100, 29}, 0x00FF00},
      {{0, 31, 51, 62}, kWhite},  {{51, 31, 102, 62}, kWhite}, {{51, 31, 100, 60}, 0xFF0000}};
  // Cells fill in record order across each row. A present patch is its white cell plus a coloured
  // rect short by the 2-pixel gap on the right and bottom, such as 0..49 by 0..29 inside the 51 by
  // 31 cell.
  EXPECT_EQ(ChartCells(object, 100, 60, 1.0), rows);
  // Transposed fills down each column first: the second patch moves to (0, 31), and the missing
  // third leaves (51, 0) white.
  object.chartTransposed = 1;
  const std::vector<ColouredRect> columns{
      {{0, 0, 51, 31}, kWhite},   {{0, 0, 49, 29}, 0x0000FF},  {{0, 31, 51, 62}, kWhite}, {{0, 31, 49, 60}, 0x00FF00},
      {{51, 0, 102, 31}, kWhite}, {{51, 31, 102, 62}, kWhite}, {{51, 31, 100, 60}, 0xFF0000}};
  EXPECT_EQ(ChartCells(object, 100, 60, 1.0), columns);
  object.chartPatches.resize(1);
  EXPECT_EQ(ChartCells(object, 100, 60, 1.0).size(), 5u) << "patches beyond the records are missing";
}

TEST(ChartCells, NothingForAChartOfNoRowsOrColumnsOrWithoutAZoom) {
  LayoutObject object;
  object.chartColumns = 3;
  object.chartRows = 0;
  EXPECT_TRUE(ChartCells(object, 100, 60, 1.0).empty());
  object.chartRows = 2;
  object.chartColumns = 0;
  EXPECT_TRUE(ChartCells(object, 100, 60, 1.0).empty());
  object.chartColumns = 3;
  EXPECT_TRUE(ChartCells(object, 100, 60, 0.0).empty());
}

TEST(AtlasChips, OneChipPerColourRowByRow) {
  LayoutObject object;
  object.atlasPage = std::make_unique<ColorAtlasPage>();
  ASSERT_TRUE(object.atlasPage->SetChipsPerSide(4));
  object.atlasPage->SetPage("S12");
  const std::vector<ColouredRect> chips = AtlasChips(object, 40, 80);
  ASSERT_EQ(chips.size(), 16u);
  // Chip 6 is row 6 / 4 = 1 and column 6 % 4 = 2, so it spans x 20..30 and y 20..40 in chips 10
  // wide and 20 tall. Its colour keeps only the low 24 bits of the page's value.
  EXPECT_EQ(chips[6], (ColouredRect{{20, 20, 30, 40}, object.atlasPage->color(6) & 0xFFFFFF}));
  EXPECT_TRUE(AtlasChips(LayoutObject{}, 40, 80).empty()) << "no page";
}

TEST(SelectionFrame, FourStripsInsideTheWindow) {
  // Strips are 4 pixels thick. Top and bottom span the width, and the sides fill only between
  // them, y 4 to 46 in a 50-pixel window.
  EXPECT_EQ(SelectionFrameStrips(100, 50),
            (std::vector<PixelRect>{{0, 0, 100, 4}, {0, 4, 4, 46}, {96, 4, 100, 46}, {0, 46, 100, 50}}));
}

TEST(LoadingBar, GrowsWithTheLoadWithinTheWindow) {
  // The bar sits at x 3, y 5 to 8. Its right edge is 3 plus the load, capped at the width less 3:
  // 3 + 50 = 53, while 250 stops at 106 - 3 = 103.
  EXPECT_EQ(LoadingBar(106, 0), (PixelRect{3, 5, 3, 8}));
  EXPECT_EQ(LoadingBar(106, 50), (PixelRect{3, 5, 53, 8}));
  EXPECT_EQ(LoadingBar(106, 250), (PixelRect{3, 5, 103, 8}));
  // In a window 2 wide the cap, 2 - 3, falls left of the start, so the bar keeps zero width at 3.
  EXPECT_EQ(LoadingBar(2, 50), (PixelRect{3, 5, 3, 8}));
}

TEST(TextPixelHeight, TheTextSizeAtTheZoomAndAtLeastOnePixel) {
  LayoutObject object;
  object.CreateTextData();
  object.textData->size = 5;
  // The height is the text size divided by the zoom: 5 / 0.5 = 10. 5 / 50 = 0.1 is raised to 1,
  // and zoom 0 also gives 1.
  EXPECT_EQ(TextPixelHeight(object, 0.5), 10);
  EXPECT_EQ(TextPixelHeight(object, 50), 1);
  EXPECT_EQ(TextPixelHeight(object, 0), 1);
}

}  // namespace
