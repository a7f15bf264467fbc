// The raster composer's page: colour bands, spacings, bottom space, mirror, stacking of
// objects, and the lines it hands out. Most pages are composed at 25.4 dpi, one pixel a
// millimetre, and compared as pictures of one character a pixel.

#include <gtest/gtest.h>

#include "tests/printsrv/composer_test_support.h"
#include "tests/support/wait_for.h"

namespace {

using namespace composer_test;

// Band inks of the fake calibration at a band level of 50 percent: 200, 100 and 50 halved.
const Legend kBandLegend = {
    {{0, 0, 0}, '.'},  {{100, 0, 0}, 'c'},     {{0, 50, 0}, 'm'},
    {{0, 0, 25}, 'y'}, {{255, 255, 255}, 'K'}, {{128, 128, 128}, '#'},
};

class ComposerPageTest : public ComposerFixture {
 protected:
  ComposerPageTest() { calibration.bandLevels = {200, 100, 50}; }

  // Bands on the top, left and right of the objects, each with its spacing.
  static ColorBandBlock framingBands(int topHeight) {
    ColorBandBlock bands;
    bands.level = 50;
    bands.topHeight = topHeight;
    bands.topSpacing = 1;
    bands.leftWidth = 6;
    bands.leftSpacing = 1;
    bands.rightWidth = 3;
    bands.rightSpacing = 2;
    return bands;
  }
};

TEST_F(ComposerPageTest, BandsOnEverySideFrameTheObjects) {
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "COLOR:0,0,4,2,CHANNEL,255,255,255,"}, framingBands(3))) << lastReport();
  // The top band's stripes are 2 mm wide; the left band's 6 / 3 and the right band's 3 / 3.
  EXPECT_EQ(picture(*layout, kBandLegend), (std::vector<std::string>{
                                               "ccmmyyccmmyyccmm",
                                               "ccmmyyccmmyyccmm",
                                               "ccmmyyccmmyyccmm",
                                               "ccmmyy.......cmy",
                                               "ccmmyy.KKKK..cmy",
                                               "ccmmyy.KKKK..cmy",
                                           }));
}

TEST_F(ComposerPageTest, ObjectRowsAfterATallBandKeepTheirSpacingsBlank) {
  // The top band is taller than the composer's ring of lines, so the object rows are
  // composed into lines that held band stripes across the spacings before.
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "COLOR:0,0,4,2,CHANNEL,255,255,255,"}, framingBands(300))) << lastReport();
  const std::vector<std::string> rows = picture(*layout, kBandLegend);
  ASSERT_EQ(rows.size(), 303u);
  EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()), (std::vector<std::string>{
                                                                      "ccmmyy.......cmy",
                                                                      "ccmmyy.KKKK..cmy",
                                                                      "ccmmyy.KKKK..cmy",
                                                                  }));
}

TEST_F(ComposerPageTest, BottomSpaceCarriesTheBandsUpToItsBlankTail) {
  ColorBandBlock bands;
  bands.level = 50;
  bands.leftWidth = 3;
  // 3 mm at 25.4 dpi are three lines; the blank tail (one line per millimetre and one
  // more) is cut to them, so the objects keep every row.
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "BOTTOM_SPACE 3.000000", "COLOR:0,0,4,2,CHANNEL,255,255,255,"}, bands));
  EXPECT_EQ(picture(*layout, kBandLegend), (std::vector<std::string>{
                                               "cmyKKKK",
                                               "cmyKKKK",
                                               ".......",
                                               ".......",
                                               "#######",
                                           }));

  // 10 mm at 254 dpi are 100 lines: the last 11 are blank, the others carry the band.
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "BOTTOM_SPACE 10.0", "COLOR:0,0,1,1,CHANNEL,255,255,255,"}, bands, 254));
  int ox, oy, width, height;
  layout->GetBoundingBox(ox, oy, width, height);
  ASSERT_EQ(height, 110);
  for (int row : {10, 98})
    EXPECT_EQ(pixelAt(layout->GetLine(row), 0, 3), (std::vector<std::uint8_t>{100, 0, 0})) << row;
  EXPECT_EQ(pixelAt(layout->GetLine(99), 0, 3), (std::vector<std::uint8_t>{0, 0, 0}));
  const std::uint8_t* last = layout->GetLine(109);
  EXPECT_EQ(last[99], 128);  // the end mark: 100 bytes of 128
  EXPECT_EQ(last[100], 0);
}

TEST_F(ComposerPageTest, PageWithoutObjectsStillDrawsItsBands) {
  ColorBandBlock bands;
  bands.level = 100;
  bands.leftWidth = 6;
  bands.rightWidth = 3;
  bands.rightSpacing = 2;
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "BOTTOM_SPACE 40.0"}, bands, 254));
  int ox, oy, width, height;
  layout->GetBoundingBox(ox, oy, width, height);
  EXPECT_EQ(ox, 0);
  EXPECT_EQ(oy, 0);
  EXPECT_EQ(width, 60 + 30 + 20);
  EXPECT_EQ(height, 400);
  const std::uint8_t* line = layout->GetLine(200);
  EXPECT_EQ(pixelAt(line, 0, 3), (std::vector<std::uint8_t>{200, 0, 0}));
  EXPECT_EQ(pixelAt(line, 59, 3), (std::vector<std::uint8_t>{0, 0, 50}));
  EXPECT_EQ(pixelAt(line, 60, 3), (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(pixelAt(line, 80, 3), (std::vector<std::uint8_t>{200, 0, 0}));  // the right band
  EXPECT_EQ(pixelAt(line, 109, 3), (std::vector<std::uint8_t>{0, 0, 50}));

  // Without bands, bottom space or objects there is nothing to print.
  EXPECT_FALSE(load({"VX2_LAYOUT_V1", "JOB_TYPE 0"}));
  EXPECT_EQ(lastReport(), "The layout has no printable area");
}

// Where the bands put the objects: the page grows by each band and its spacing, and the
// spacing of a band that is not there moves nothing.
TEST_F(ComposerPageTest, BandsAndSpacingsPlaceTheObjectArea) {
  struct Case {
    const char* name;
    ColorBandBlock bands;
    int ox, oy, width, height;  // the bounding box
    int objectX, objectY;       // where the 1 mm patch at (5 mm, 5 mm) lands
  };
  auto block = [](int top, int topSpace, int left, int leftSpace, int right, int rightSpace) {
    ColorBandBlock bands;
    bands.level = 100;
    bands.topHeight = top;
    bands.topSpacing = topSpace;
    bands.leftWidth = left;
    bands.leftSpacing = leftSpace;
    bands.rightWidth = right;
    bands.rightSpacing = rightSpace;
    return bands;
  };
  const Case cases[] = {
      {"no bands", block(0, 0, 0, 0, 0, 0), 50, 50, 60, 60, 50, 50},
      {"top and left", block(5, 2, 10, 3, 0, 0), 0, 0, 60 + 130, 60 + 70, 50 + 130, 50 + 70},
      {"spacings alone", block(0, 2, 0, 3, 0, 4), 50, 50, 60, 60, 50, 50},
      {"right band", block(0, 0, 0, 0, 2, 1), 50, 50, 60 + 30, 60, 50, 50},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(load({"VX2_LAYOUT_V1", "COLOR:5,5,1,1,CHANNEL,255,255,255,"}, c.bands, 254)) << c.name;
    int ox, oy, width, height;
    layout->GetBoundingBox(ox, oy, width, height);
    EXPECT_EQ((std::vector<int>{ox, oy, width, height}), (std::vector<int>{c.ox, c.oy, c.width, c.height})) << c.name;
    const std::vector<std::uint8_t> ink{255, 255, 255};
    EXPECT_EQ(pixelAt(layout->GetLine(c.objectY), c.objectX, 3), ink) << c.name;
    EXPECT_NE(pixelAt(layout->GetLine(c.objectY), c.objectX - 1, 3), ink) << c.name;
    EXPECT_NE(pixelAt(layout->GetLine(c.objectY - 1), c.objectX, 3), ink) << c.name;
  }
}

// A patch under an RGBA image: red opaque, green transparent, blue opaque.
class ComposerStackTest : public ComposerFixture {
 protected:
  std::vector<std::string> stackedPage() {
    const auto image = folder.path() / "rgb.tif";
    writeImage(
        image, 3, 1,
        [](int x, int) -> std::array<std::uint8_t, 4> {
          if (x == 0) return {255, 0, 0, 255};
          if (x == 1) return {0, 255, 0, 0};
          return {0, 0, 255, 255};
        },
        true);
    return {"VX2_LAYOUT_V1", "COLOR:2,0,7,1,CHANNEL,0,0,255,", imageLine(image.string(), 2, 0, 3, 1)};
  }
  const Legend legend = {{{0, 0, 0}, '.'}, {{0, 0, 255}, 'Y'}, {{0, 255, 255}, 'R'}, {{255, 255, 0}, 'B'}};
};

TEST_F(ComposerStackTest, LaterObjectsCoverEarlierOnesAndTheMaskClearsThem) {
  ASSERT_TRUE(load(stackedPage())) << lastReport();
  EXPECT_EQ(picture(*layout, legend), (std::vector<std::string>{"..R.BYYYY"}));
}

TEST_F(ComposerStackTest, MirrorTurnsTheObjectAreaMaskedOrNot) {
  ColorBandBlock bands;
  bands.mirror = 1;
  ASSERT_TRUE(load(stackedPage(), bands)) << lastReport();
  EXPECT_EQ(picture(*layout, legend), (std::vector<std::string>{"..YYYYB.R"}));

  // Two patches: the one at the smallest x ends at the right edge of the object area.
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "COLOR:2,0,3,1,CHANNEL,0,0,255,", "COLOR:7,0,2,1,CHANNEL,255,255,0,"}, bands));
  EXPECT_EQ(picture(*layout, legend), (std::vector<std::string>{"..BB..YYY"}));
}

TEST_F(ComposerStackTest, ObjectsNeverReachPastTheLine) {
  // A patch that starts left of the page is cut there.
  ColorBandBlock bands;
  bands.level = 100;
  bands.rightWidth = 2;
  calibration.bandLevels = {255, 255};
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "COLOR:-2,0,5,1,CHANNEL,0,0,255,"}, bands));
  EXPECT_EQ(picture(*layout, {{{0, 0, 0}, '.'}, {{0, 0, 255}, 'Y'}, {{255, 0, 0}, 'c'}, {{0, 255, 0}, 'm'}}),
            (std::vector<std::string>{"YYYcm"}));
  bands.mirror = 1;
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "COLOR:-2,0,5,1,CHANNEL,0,0,255,", "COLOR:1,0,1,1,CHANNEL,255,255,0,"}, bands));
  EXPECT_EQ(
      picture(*layout,
              {{{0, 0, 0}, '.'}, {{0, 0, 255}, 'Y'}, {{255, 255, 0}, 'B'}, {{255, 0, 0}, 'c'}, {{0, 255, 0}, 'm'}}),
      (std::vector<std::string>{"YBYcm"}));
}

// Ten rows of different colours, row r with ink 10 r in its first channel.
class ComposerLinesTest : public ComposerFixture {
 protected:
  void SetUp() override {
    std::vector<std::string> lines{"VX2_LAYOUT_V1"};
    for (int r = 0; r < 10; ++r)
      lines.push_back("COLOR:0," + std::to_string(r) + ",2,1,CHANNEL," + std::to_string(10 * r) + ",1,2,");
    ASSERT_TRUE(load(lines));
  }
  int rowOf(const std::uint8_t* line) const { return line[0] / 10; }
};

TEST_F(ComposerLinesTest, RowsInAnyOrderAndBeyondThePage) {
  for (int row = 0; row < 25; ++row) EXPECT_EQ(rowOf(layout->GetLine(row)), row % 10) << row;
  EXPECT_EQ(rowOf(layout->GetLine(500)), 0);
  EXPECT_EQ(rowOf(layout->GetLine(7)), 7);
  EXPECT_EQ(rowOf(layout->GetLine(3)), 3);
  EXPECT_EQ(rowOf(layout->GetLine(4)), 4);
}

TEST_F(ComposerLinesTest, RowZeroIsKeptAndTheOrderGoesOn) {
  EXPECT_EQ(rowOf(layout->GetLine(0)), 0);
  EXPECT_EQ(rowOf(layout->GetLine(1)), 1);
  EXPECT_EQ(rowOf(layout->GetLine(0)), 0);
  EXPECT_EQ(rowOf(layout->GetLine(2)), 2);
}

TEST_F(ComposerLinesTest, HeldLineStaysWhileTheWorkerRunsAhead) {
  const std::uint8_t* held = layout->GetLine(5);
  const std::vector<std::uint8_t> copy(held, held + 6);
  // The worker composes a whole look-ahead past it, every other row many times over.
  test_support::WaitFor([&] { return layout->LinesComposedAhead() >= layout->LookAhead(); });
  ASSERT_EQ(layout->LinesComposedAhead(), layout->LookAhead());
  EXPECT_GT(layout->LookAhead(), 20);
  EXPECT_EQ(std::vector<std::uint8_t>(held, held + 6), copy);
  EXPECT_EQ(rowOf(layout->GetLine(6)), 6);
}

TEST_F(ComposerPageTest, PreviewLinesAreRgb) {
  ColorBandBlock bands;
  bands.level = 50;
  bands.leftWidth = 3;
  FakeCalibration eightInks(8);
  eightInks.bandLevels = calibration.bandLevels;
  layout = std::make_unique<CLayout>();
  const auto path = folder.path() / "preview.ldf";
  writeLayout(path, {"VX2_LAYOUT_V1", "COLOR:0,0,2,1,RGB,10,20,30", "COLOR:0,1,2,1,CHANNEL,0,0,0,0,0,0,0,0,"});
  ASSERT_EQ(layout->Load(path.string(), 25.4, 25.4, bands, eightInks, false, true), 1);
  EXPECT_EQ(layout->BytesPerPixel(), 3);
  const Legend legend = {{{255, 255, 255}, '.'},
                         {{155, 255, 255}, 'c'},
                         {{255, 205, 255}, 'm'},
                         {{255, 255, 230}, 'y'},
                         {{10, 20, 30}, 'P'}};
  EXPECT_EQ(picture(*layout, legend), (std::vector<std::string>{"cmyPP", "cmy.."}));
}

}  // namespace
