// RGB to process inks without a calibration: CMY under a paper white, and CMYK.

#include "foundation/colour/process_inks.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Each case converts on a fresh converter with its own paper white and threshold. A component at
// or above the paper's own gets no ink, and a darker one gets ink by how far it falls below the
// paper's: with paper (200, 200, 100), a red of 100 and a blue of 50 are each half of the paper's
// value and each give 128.
TEST(PaperWhiteCmy, InksAreTheLightTheColourLacksAgainstThePaper) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 3> paper;
    int threshold;
    std::array<int, 4> rgbk;
    std::array<std::uint8_t, 3> cmy;
  };
  const Case cases[] = {
      {"white paper, a red", {255, 255, 255}, 0, {255, 0, 0, 0}, {0, 255, 255}},
      {"white paper, a grey under half black", {255, 255, 255}, 0, {55, 155, 255, 128}, {99, 49, 0}},
      {"the paper itself prints nothing", {240, 230, 200}, 0, {240, 230, 200, 0}, {0, 0, 0}},
      {"lighter than the paper is the paper", {240, 230, 200}, 0, {250, 250, 250, 0}, {0, 0, 0}},
      {"components taken against the paper's", {200, 200, 100}, 0, {100, 200, 50, 0}, {128, 0, 128}},
      {"within the threshold of the paper: no ink", {240, 230, 200}, 6, {236, 235, 196, 0}, {0, 0, 0}},
      {"just outside it: ink", {240, 230, 200}, 6, {233, 235, 196, 0}, {8, 0, 6}},
      {"values beyond 0..255 are limited", {255, 255, 255}, 0, {-20, 300, 128, 999}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaperWhiteCmy converter;
    converter.SetPaperWhite(c.paper[0], c.paper[1], c.paper[2]);
    // One component beyond the threshold is enough for ink. In the "just outside" case only red is
    // 7 below the paper, yet yellow, just 4 below, gets ink too.
    converter.SetThreshold(c.threshold);
    // Convert takes red, green, blue and black as ints and returns the three inks. In the last
    // case black 999 is limited to full black, which leaves no CMY.
    EXPECT_EQ(converter.Convert(c.rgbk[0], c.rgbk[1], c.rgbk[2], c.rgbk[3]), c.cmy);
  }
}

// With the default settings black is 255 minus the brightest component, and each other ink is that
// component's shortfall against the brightest one. For (200, 100, 50), black is 55, and green, at
// half the brightest, gives magenta of about half of 255.
TEST(RgbToCmyk, BlackFromTheBrightestComponentAndDefaultsNearBlack) {
  using Inks = RgbToCmyk::Inks;
  struct Case {
    const char* name;
    std::array<int, 3> rgb;
    Inks inks;
  };
  const Case cases[] = {
      {"white", {255, 255, 255}, {0, 0, 0, 0}},
      {"a dark red keeps its hue under black", {128, 0, 0}, {0, 255, 255, 127}},
      {"a mixed colour", {200, 100, 50}, {0, 128, 192, 55}},
      {"black prints the default inks", {0, 0, 0}, {160, 160, 0, 255}},
      // m = 2 of threshold 4: half way from the defaults to (0, 255, 255, 253).
      {"near black blends toward the defaults", {2, 0, 0}, {80, 207, 127, 254}},
      {"at the threshold the inks are computed", {4, 4, 0}, {0, 0, 255, 251}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A default-built converter per case, so the default threshold of 4 and the default inks
    // apply.
    EXPECT_EQ(RgbToCmyk{}.Convert(c.rgb[0], c.rgb[1], c.rgb[2]), c.inks);
  }
}

TEST(RgbToCmyk, SettersChangeDefaultsThresholdAndBlack) {
  RgbToCmyk converter;
  converter.SetDefaultInks({10, 20, 30, 40});
  EXPECT_EQ(converter.Convert(0, 0, 0), (RgbToCmyk::Inks{10, 20, 30, 40}));
  converter.SetThreshold(0);
  EXPECT_EQ(converter.Convert(2, 0, 0), (RgbToCmyk::Inks{0, 255, 255, 253})) << "no blending without a threshold";
  // halfBlack maps each black value v to v / 2. Once it is set, the curve is applied to the
  // computed black: for (100, 50, 100) black is 255 - 100 = 155, and the curve makes it 77.
  std::array<std::uint8_t, 256> halfBlack{};
  for (int i = 0; i < 256; ++i) halfBlack[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i / 2);
  converter.SetBlackCurve(halfBlack);
  EXPECT_EQ(converter.Convert(100, 50, 100).black, 77);
  // nullopt removes the curve, and the computed 155 comes back.
  converter.SetBlackCurve(std::nullopt);
  EXPECT_EQ(converter.Convert(100, 50, 100).black, 155);
}

}  // namespace
