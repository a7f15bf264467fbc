// The colour of ink combinations on legacy calibrations: no ink is the paper, black alone
// a grey of its brightness, black with neighbouring colours goes through the hue model
// and anything else through the spectral model; the neighbour test wraps round the hue
// circle and, from version 584, leaves the spot colours out.

#include <gtest/gtest.h>

#include <cmath>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/legacy/klt_image.h"
#include "calibration/object/klt_variants.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/legacy_calibration.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace {

using calibration_test::LegacyFolder;
using calibration_test::WriteAndOpenLegacy;
using InkAmounts = std::vector<std::uint8_t>;

class LegacyInkColour : public calibration_test::CalibrationFolderTest {};

TEST_F(LegacyInkColour, NoInkIsThePaperAndBlackAloneIsAGreyOfItsBrightness) {
  for (std::int32_t version : {310, 330, 345, 351, 420}) {
    SCOPED_TRACE(version);
    LegacyFolder::Options o;
    o.version = version;
    auto calibration = WriteAndOpenLegacy(o);
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();

    float L, a, b, paperL, paperA, paperB;
    EXPECT_EQ(calibration->InksToLab(InkAmounts(16, 0), L, a, b), 4);
    // The folder's measurements begin with the paper.
    const auto data1 = calibration_test::ReadBytes(calibration_test::CalibrationFolder(o.name) / "data1");
    Spectrum paper;
    for (int i = 0; i < kSpectrumSamples; ++i) paper[i] = platform::loadLE<float>(data1, 4 * std::size_t(i));
    PatchSpectrumToLab(paper, paperL, paperA, paperB);
    EXPECT_NEAR(L, paperL, 1e-3);
    EXPECT_NEAR(a, paperA, 1e-3);
    EXPECT_NEAR(b, paperB, 1e-3);

    for (int black : {0, 60, 128, 255}) {
      SCOPED_TRACE(black);
      int R = -1, G = -1, B = -1;
      InkAmounts inks(16, 0);
      inks[0] = std::uint8_t(black);
      EXPECT_EQ(calibration->InksToDevice(inks, R, G, B), 0);
      const int V = 255 - black;
      EXPECT_EQ(R, V);
      EXPECT_EQ(G, V);
      EXPECT_EQ(B, V);
    }
  }
}

TEST_F(LegacyInkColour, CombinationsChooseTheHueOrTheSpectralModel) {
  // Five channels, the last a spot colour: the hue circle of the model image's channels
  // closes from channel 4 to 1; from version 584 only the process colours 1 to 3 form it.
  struct Case {
    std::int32_t version;
    InkAmounts inks;
    int model;  // 0 hue, 4 spectral
  };
  const std::vector<Case> cases = {
      {420, {0, 200, 0, 0, 0}, 0},      {420, {90, 200, 120, 0, 0}, 0},  // black with neighbours
      {420, {0, 200, 0, 0, 150}, 0},                                   // channels 1 and c - 1 wrap
      {420, {0, 200, 0, 150, 0}, 4},                                   // 1 and 3 are not neighbours
      {420, {0, 0, 200, 0, 150}, 4},
      {420, {0, 100, 100, 100, 0}, 0},  {420, {90, 100, 100, 100, 0}, 4},  // more than three inks
      {584, {0, 200, 0, 150, 0}, 0},                                   // 3 closes the process circle
      {584, {0, 200, 0, 0, 150}, 4},                                   // the spot is no neighbour
      {584, {90, 100, 100, 0, 0}, 0},   {584, {90, 100, 100, 100, 0}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << testing::PrintToString(c.inks));
    LegacyFolder::Options o;
    o.version = c.version;
    o.inks = {"Black", "Cyan", "Magenta", "Yellow", "Spot1"};
    o.spots = 1;
    auto calibration = WriteAndOpenLegacy(o);
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    int R = -1, G = -1, B = -1;
    InkAmounts inks = c.inks;
    inks.resize(16);
    EXPECT_EQ(calibration->InksToDevice(inks, R, G, B), c.model);
    for (int value : {R, G, B}) {
      EXPECT_GE(value, 0);
      EXPECT_LE(value, 255);
    }
    if (c.model == 4) {
      // The spectral model is the mixed spectrum's colour.
      float L, a, bb, X, Y, Z;
      calibration->InksToLab(inks, L, a, bb);
      LabToXYZ(L, a, bb, X, Y, Z);
      int r2, g2, b2;
      XYZToRGB(X, Y, Z, r2, g2, b2);
      EXPECT_EQ((std::array{R, G, B}), (std::array{r2, g2, b2}));
    }
  }
}

TEST_F(LegacyInkColour, OldVersionsTakeTheBlacksBrightnessFromItsLevelMap) {
  // The black colour prints level t with device value 2t (to 254): values it never gives
  // fall back to the channel's own amount.
  LegacyFolder::Options o;
  o.version = 310;
  LegacyFolder::Write(o);
  std::vector<std::uint8_t> image = LegacyFolder::ModelImage(o);
  auto layout = legacy::CheckKltImage(image);
  ASSERT_TRUE(layout);
  for (int t = 0; t < 256; ++t) image[layout->colourOffset + 16485 + t] = std::uint8_t(std::min(2 * t, 254));
  calibration_test::WriteBytes(calibration_test::CalibrationFolder(o.name) / "klt", image);
  auto opened = OpenCalibration(o.name, 4);
  ASSERT_NE(opened, nullptr) << GetCalibrationError();

  struct Case {
    int black;
    int V;
  };
  for (const Case& c : {Case{100, 255 - 50}, Case{254, 255 - 255}, Case{101, 255 - 101}, Case{0, 255}}) {
    SCOPED_TRACE(c.black);
    InkAmounts inks(16, 0);
    inks[0] = std::uint8_t(c.black);
    int R = -1, G = -1, B = -1;
    EXPECT_EQ(opened->InksToDevice(inks, R, G, B), 0);
    EXPECT_EQ(R, c.V);
    EXPECT_EQ(B, c.V);
  }
}

TEST_F(LegacyInkColour, ASingleColourTakesItsOwnHueAndItsAmountAsSaturation) {
  LegacyFolder::Options o;
  o.version = 420;
  auto calibration = WriteAndOpenLegacy(o);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  for (int colour = 1; colour < calibration->ProcessInkCount(); ++colour) {
    SCOPED_TRACE(colour);
    const int channel = colour;  // the hue model reads colour k from channel k
    InkAmounts full(16, 0), half(16, 0);
    full[channel] = 255;
    half[channel] = 128;
    int R1, G1, B1, R2, G2, B2;
    EXPECT_EQ(calibration->InksToDevice(full, R1, G1, B1), 0);
    EXPECT_EQ(calibration->InksToDevice(half, R2, G2, B2), 0);
    // Full saturation empties one component; half keeps every component at least half.
    EXPECT_EQ(std::min({R1, G1, B1}), 0);
    EXPECT_EQ(std::max({R1, G1, B1}), 255);
    EXPECT_GE(std::min({R2, G2, B2}), 126);
    // The hue is the colour record's angle, turned back into HSV.
    float h, s, v;
    RGBToHSV(R1 / 255.0f, G1 / 255.0f, B1 / 255.0f, h, s, v);
    const double expected = double((6000 - calibration->klt_col[colour].angle * 10) % 3600) / 3600.0;
    EXPECT_NEAR(std::remainder(h - expected, 1.0), 0, 0.01);

    // With black beside it the brightness follows; version 420 brightens it by the 2.2222
    // power (black alone stays the plain grey).
    full[0] = 60;
    EXPECT_EQ(calibration->InksToDevice(full, R1, G1, B1), 0);
    EXPECT_EQ(std::max({R1, G1, B1}), int(std::trunc(std::pow(195 / 255.0, 2.2222222222222223) * 255)));
  }
}

}  // namespace
