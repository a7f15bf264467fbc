// Colour patches: every colour type of a COLOR: line, named spot colours, previews, and
// the warning triangle of colours outside the gamut; the composer's view of a calibration
// object.

#include <gtest/gtest.h>

#include "calibration/object/klt_class.h"
#include "tests/printsrv/composer_test_support.h"

namespace {

using namespace composer_test;
using PixelBytes = std::vector<std::uint8_t>;

class ComposerPatchTest : public ComposerFixture {
 protected:
  ComposerPatchTest() {
    calibration.spots["Paper"] = {1, {250, 250, 245}};
    calibration.spots["Skin"] = {2, {80.5f, 10.25f, 15.75f}};
    calibration.spots["Cyan 2"] = {5, {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220}};
    calibration.spots["Wild"] = {1, {300, -5, 1e9f}};
  }
};

TEST_F(ComposerPatchTest, EveryColourTypeGivesItsValues) {
  struct Case {
    const char* line;
    int channels;
    bool preview;
    PixelBytes pixel;
  };
  const Case cases[] = {
      {"COLOR:0,0,2,1,CHANNEL,10,20,30,", 3, false, {10, 20, 30}},
      {"COLOR:0,0,2,1,CHANNEL,10,20,30,40,50,", 3, false, {10, 20, 30}},  // more values than channels
      {"COLOR:0,0,2,1,SPOT,10,", 3, false, {10, 0, 0}},                   // fewer: the rest is 0
      {"COLOR:0,0,2,1,CHANNEL,1,2,3,4,5,6,", 6, false, {1, 2, 3, 4, 5, 6}},
      // One value per channel first: a last value without its comma is no name.
      {"COLOR:0,0,2,1,CHANNEL,0,0,0,255", 4, false, {0, 0, 0, 255}},
      {"COLOR:0,0,2,1,SPOT,10,20,", 4, false, {10, 20, 0, 0}},
      {"COLOR:0,0,2,1,SPOT,10,20,Paper", 4, false, {5, 5, 10, 0}},
      {"COLOR:0,0,2,1,RGB,255,0,128", 3, false, {0, 255, 127}},
      {"COLOR:0,0,2,1,RGBI,255,0,128", 3, false, {0, 127, 63}},
      {"COLOR:0,0,2,1,LAB,50.0,10.0,-20.0", 3, false, {50, 138, 108}},
      // Named colours of the calibration replace the line's values, by their kind.
      {"COLOR:0,0,2,1,RGB,0,0,0,Paper", 3, false, {5, 5, 10}},
      {"COLOR:0,0,2,1,LAB,50.0,0.0,0.0,Skin", 3, false, {80, 138, 143}},
      {"COLOR:0,0,2,1,SPOT,0,0,0,Cyan 2", 4, false, {0, 20, 40, 60}},
      {"COLOR:0,0,2,1,RGB,1,2,3,Unknown", 3, false, {254, 253, 252}},
      {"COLOR:0,0,2,1,SPOT,1,Wild", 3, false, {0, 255, 0}},  // values clamped to 0..255
      // Previews show display RGB, whatever the calibration's channel count.
      {"COLOR:0,0,2,1,CHANNEL,10,20,30,", 3, true, {245, 235, 225}},
      {"COLOR:0,0,2,1,CHANNEL,10,20,30,40,50,60,70,80,", 8, true, {245, 235, 225}},
      {"COLOR:0,0,2,1,RGBI,10,20,30", 8, true, {10, 20, 30}},
      {"COLOR:0,0,2,1,LAB,50.0,0.0,0.0", 3, true, {127, 127, 127}},
  };
  for (const Case& c : cases) {
    calibration.channels = c.channels;
    ASSERT_TRUE(load({"VX2_LAYOUT_V1", c.line}, {}, 25.4, c.preview)) << c.line << ": " << lastReport();
    const std::uint8_t* line = layout->GetLine(0);
    const int bytes = layout->BytesPerPixel();
    EXPECT_EQ(pixelAt(line, 0, bytes), c.pixel) << c.line;
    EXPECT_EQ(pixelAt(line, 1, bytes), c.pixel) << c.line;
  }
}

// A 10 x 10 mm Lab patch at 720 dpi: 283 x 283 pixels; the triangle's cells are 3 x 3
// pixels, its left edge 28 pixels in and its bottom 28 lines above the patch's last line.
class ComposerMarkTest : public ComposerPatchTest {
 protected:
  PixelBytes at(int row, int x) { return pixelAt(layout->GetLine(row), x, 3); }
  void loadPatch(const std::string& lab, const std::vector<std::string>& before = {}) {
    std::vector<std::string> lines{"VX2_LAYOUT_V1"};
    lines.insert(lines.end(), before.begin(), before.end());
    lines.push_back("COLOR:0,0,10,10,LAB," + lab);
    ASSERT_TRUE(load(lines, {}, 720)) << lastReport();
  }
  const PixelBytes black{255, 255, 255};  // the fake's inks of RGB 0, 0, 0
  const PixelBytes white{0, 0, 0};
};

TEST_F(ComposerMarkTest, LightColourOutsideTheGamutCarriesABlackTriangle) {
  loadPatch("95.0,0.0,0.0");
  const PixelBytes patch{95, 128, 128};
  // The symbol's last row of cells, full width: lines 252 to 254, pixels 28 to 195.
  EXPECT_EQ(at(254, 27), patch);
  EXPECT_EQ(at(254, 28), black);
  EXPECT_EQ(at(254, 195), black);
  EXPECT_EQ(at(254, 196), patch);
  EXPECT_EQ(at(252, 100), black);
  EXPECT_EQ(at(255, 100), patch);
  // Its top: cells 27 and 28 of row 0, lines 123 to 125.
  EXPECT_EQ(at(122, 110), patch);
  EXPECT_EQ(at(123, 108), patch);
  EXPECT_EQ(at(123, 109), black);
  EXPECT_EQ(at(123, 114), black);
  EXPECT_EQ(at(123, 115), patch);
}

TEST_F(ComposerMarkTest, DarkColourCarriesAWhiteTriangle) {
  loadPatch("20.0,0.0,0.0");
  EXPECT_EQ(at(254, 28), white);
  EXPECT_EQ(at(254, 27), (PixelBytes{20, 128, 128}));
}

TEST_F(ComposerMarkTest, NoTriangleInsideTheGamutOrWhenSwitchedOff) {
  loadPatch("50.0,0.0,0.0");
  EXPECT_EQ(at(254, 28), (PixelBytes{50, 128, 128}));
  loadPatch("95.0,0.0,0.0", {"OPT_COLORS TOP,30.000000,15.000000,1"});
  EXPECT_EQ(at(254, 28), (PixelBytes{95, 128, 128}));
  // The switch holds for the Lab colours after it only.
  loadPatch("95.0,0.0,0.0", {"OPT_COLORS TOP,30.000000,15.000000,1", "OPT_COLORS TOP,30.000000,15.000000,0"});
  EXPECT_EQ(at(254, 28), black);
}

TEST_F(ComposerMarkTest, TriangleStaysInsideANarrowPatch) {
  // The marked patch is 3 mm (85 pixels) wide, narrower than the triangle, and lies over
  // a wider one drawn first.
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "COLOR:0,0,10,10,CHANNEL,0,0,9,", "COLOR:0,0,3,10,LAB,95.0,0.0,0.0"}, {}, 720));
  EXPECT_EQ(at(254, 84), black);
  EXPECT_EQ(at(254, 85), (PixelBytes{0, 0, 9}));
}

// The composer's view of a calibration object forwards to it and keeps display colours
// within 0..255.
class ProbeCalibration : public KLT_CLASS {
 public:
  int GetInkChannelMap(std::span<std::uint8_t> map) override {
    map[0] = 0;
    map[1] = 200;
    return 1;
  }
  void RgbToInks(int red, int, int, std::span<std::uint8_t> inks) override { inks[0] = static_cast<std::uint8_t>(red); }
  int LabToInks(float L, float, float, std::span<std::uint8_t> inks) override {
    inks[0] = static_cast<std::uint8_t>(L);
    return L > 90;
  }
  int InksToDevice(std::span<const std::uint8_t> inks, int& red, int& green, int& blue) override {
    red = 300;
    green = -4;
    blue = inks[0];
    return 0;
  }
  int LabToDevice(float L, float, float, int& red, int& green, int& blue) override {
    red = green = blue = static_cast<int>(L);
    return L > 90;
  }
};

TEST(ComposerCalibrationTest, KltViewForwardsAndClamps) {
  ProbeCalibration klt;
  klt.channelCount = 4;
  klt.version = 700;
  KltComposerCalibration view(klt);
  EXPECT_EQ(view.ChannelCount(), 4);
  EXPECT_EQ(view.Version(), 700);
  view.SetWhiteManagement(2);
  EXPECT_EQ(klt.whiteMode, 2);

  std::array<std::uint8_t, 8> map{};
  EXPECT_EQ(view.GetInkChannelMap(map), 1);
  EXPECT_EQ(map[1], 200);
  std::array<std::uint8_t, 4> inks{};
  view.RgbToInks(77, 0, 0, inks);
  EXPECT_EQ(inks[0], 77);
  EXPECT_EQ(view.LabToInks(95, 0, 0, inks), 1);
  EXPECT_EQ(inks[0], 95);

  std::array<std::uint8_t, 3> rgb{};
  view.InksToPreviewRgb(std::array<std::uint8_t, 4>{9, 0, 0, 0}, rgb);
  EXPECT_EQ(rgb, (std::array<std::uint8_t, 3>{255, 0, 9}));
  EXPECT_EQ(view.LabToPreviewRgb(95, 0, 0, rgb), 1);
  EXPECT_EQ(rgb, (std::array<std::uint8_t, 3>{95, 95, 95}));
  // Without a transform of its own the calibration shows the colour as given.
  view.RgbToPreviewRgb(1, 2, 3, rgb);
  EXPECT_EQ(rgb, (std::array<std::uint8_t, 3>{1, 2, 3}));
}

}  // namespace
