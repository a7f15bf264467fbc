// RGB to inks on legacy calibrations of each version and form: greys print black only,
// deep shadows take the extra black, the hue circle wraps to the first colour, the hue
// resolution and the black's gamma follow the version, the ink limit only takes ink away,
// and each stream's one-entry cache answers a repeated colour.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_variants.h"
#include "foundation/colour/colour_space.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/legacy_calibration.h"

namespace {

using calibration_test::LegacyFolder;
using calibration_test::WriteAndOpenLegacy;
using Inks = std::array<std::uint8_t, 16>;

// The synthetic folders of the versions the separations tell apart: whole-degree hues
// (310), the colour records' sub-inks (310, 330), hue planes (330, 345), L* planes with
// the UCR separation (351), the 0.45 black (420) and the spectral form (562).
constexpr std::int32_t kVersions[] = {310, 330, 345, 351, 420, 562};

LegacyFolder::Options Options(std::int32_t version) {
  LegacyFolder::Options o;
  o.version = version;
  o.spectral = version >= 562;
  return o;
}

// An RGB colour of full brightness and saturation at a legacy hue (tenths of a degree,
// blue 0, red 2400).
std::array<int, 3> RgbOfLegacyHue(int u) {
  const double h = double((9600 - u) % 3600) / 3600.0;
  float r = 0, g = 0, b = 0;
  HSVToRGB(float(h), 1.0f, 1.0f, r, g, b);
  return {int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255))};
}

class LegacyRgbSeparation : public calibration_test::CalibrationFolderTest {};

TEST_F(LegacyRgbSeparation, GreysPrintBlackOnlyAtTheVersionsBlackLevel) {
  for (std::int32_t version : kVersions) {
    SCOPED_TRACE(version);
    auto calibration = WriteAndOpenLegacy(Options(version));
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    for (int grey : {255, 200, 128, 37, 0}) {
      SCOPED_TRACE(grey);
      // Version 420's UCR and colour separations darken through a 0.45 gamma; its ring
      // separation (the second stream of a model image) keeps the straight black.
      const int straight = 255 - grey;
      const int gamma = int(std::trunc(255 - std::pow(grey / 255.0, 0.45) * 255));
      const bool ring = version >= 340 && !calibration->spectralMode;
      const int expectA = version == 420 ? gamma : straight;
      const int expectB = version == 420 && !ring ? gamma : straight;
      Inks a{}, b{};
      calibration->RgbToInks(grey, grey, grey, a);
      calibration->RgbToInksB(grey, grey, grey, b);
      EXPECT_EQ(a[0], expectA);
      EXPECT_EQ(b[0], expectB);
      for (int j = 1; j < calibration->channelCount; ++j) {
        EXPECT_EQ(a[j], 0) << "channel " << j;
        EXPECT_EQ(b[j], 0) << "channel " << j;
      }
    }
  }
}

TEST_F(LegacyRgbSeparation, DeepShadowsTakeTheExtraBlackRow) {
  struct Case {
    std::int32_t version;
    bool streamB;
  };
  // Colours, UCR, the ring that adds the row to its colours (below 420) and the ring
  // that takes the row for colourless shadows (420).
  for (const Case& c : {Case{310, false}, Case{351, false}, Case{351, true}, Case{420, true}}) {
    SCOPED_TRACE(testing::Message() << c.version << (c.streamB ? " B" : " A"));
    LegacyFolder::Options o = Options(c.version);
    LegacyFolder::Write(o);
    // Three levels of extra black; from version 340 a written 0 follows the count.
    calibration_test::WriteText(calibration_test::CalibrationFolder(o.name) / "xblack",
                                c.version >= 340 ? "3 0 90 60 30 20 " : "3 90 60 30 20 ");
    std::unique_ptr<KLT_CLASS> opened = OpenCalibration(o.name, 4);
    ASSERT_NE(opened, nullptr) << GetCalibrationError();
    auto& calibration = dynamic_cast<KLT_CLASS_V100&>(*opened);
    ASSERT_EQ(calibration.ExtraBlackTable[255][1], 60);

    for (int level : {0, 2, 3}) {
      SCOPED_TRACE(level);
      Inks inks{};
      if (c.streamB)
        calibration.RgbToInksB(level, level, level, inks);
      else
        calibration.RgbToInks(level, level, level, inks);
      const int k = 255 - level;
      EXPECT_EQ(inks[0], k);
      for (int j = 1; j < 4; ++j) {
        // Levels whose brightness is below the ramp's 3 take the row; the others none.
        const int expected = 255 - k < 3 ? calibration.ExtraBlackTable[k][j] : 0;
        EXPECT_EQ(inks[j], expected) << "channel " << j;
      }
    }
  }
}

TEST_F(LegacyRgbSeparation, TheLastSectorWrapsToTheFirstColourNotTheBlack) {
  for (std::int32_t version : {345, 351, 420, 562}) {
    SCOPED_TRACE(version);
    auto calibration = WriteAndOpenLegacy(Options(version));
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    const int m = calibration->ProcessInkCount();
    // Where the last colour's sector prints most of both colours.
    int middle = -1;
    double most = 0;
    for (int u = 0; u < legacy::kHueSteps; ++u) {
      const auto& w = calibration->HueSectors.weights[u];
      if (calibration->HueSectors.map[u] == m - 1 && std::min(w[0], w[1]) > most) {
        most = std::min(w[0], w[1]);
        middle = u;
      }
    }
    ASSERT_GT(most, 0.3);
    const auto rgb = RgbOfLegacyHue(middle);
    Inks inks{};
    calibration->RgbToInksUcr(rgb[0], rgb[1], rgb[2], inks);
    EXPECT_EQ(inks[0], 0);
    EXPECT_GT(inks[m - 1], 0);
    EXPECT_GT(inks[1], 0);
  }
}

TEST_F(LegacyRgbSeparation, Version310UsesWholeDegreesOfHueAnd311Tenths) {
  // Red with a little green: legacy hues 2306 and 2304, both in degree 230.
  for (std::int32_t version : {310, 311}) {
    SCOPED_TRACE(version);
    auto calibration = WriteAndOpenLegacy(Options(version));
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    // What the colour separation gives at a hue index: the sector's two colours through
    // their level maps at the weighted chroma.
    auto expectedAt = [&](int u) {
      Inks inks{};
      const int i1 = calibration->HueSectors.map[u];
      for (int t = 0; t < 2; ++t) {
        const auto& colour = calibration->klt_col[i1 + t];
        const int level = int(std::trunc(255 * calibration->HueSectors.weights[u][t] + 0.5));
        inks[colour.subInkChannels[0]] = colour.levelMaps[0][level];
      }
      return inks;
    };
    Inks at40{}, at41{};
    calibration->RgbToInks(255, 40, 0, at40);
    calibration->RgbToInks(255, 41, 0, at41);
    EXPECT_EQ(at40, expectedAt(version == 310 ? 2300 : 2306));
    EXPECT_EQ(at41, expectedAt(version == 310 ? 2300 : 2304));
  }
}

TEST_F(LegacyRgbSeparation, TheInkLimitOnlyTakesInkAway) {
  for (std::int32_t version : {310, 351}) {
    auto calibration = WriteAndOpenLegacy(Options(version));
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    auto separate = [&](int r, int g, int b) {
      Inks inks{};
      if (version < 340)
        calibration->RgbToInksColors(r, g, b, inks);
      else
        calibration->RgbToInksUcr(r, g, b, inks);
      return inks;
    };
    bool trimmed = false;
    for (int u = 0; u < legacy::kHueSteps; u += 150)
      for (double brightness : {1.0, 0.5, 0.2}) {
        auto rgb = RgbOfLegacyHue(u);
        for (int& value : rgb) value = int(value * brightness);
        calibration->parms.rgbInkLimit = 0;
        const Inks free = separate(rgb[0], rgb[1], rgb[2]);
        // A limit of 1% is exceeded by far more than the colours hold: they go, but
        // never wrap round to a large amount.
        for (int limit : {120, 1}) {
          calibration->parms.rgbInkLimit = limit;
          const Inks limited = separate(rgb[0], rgb[1], rgb[2]);
          SCOPED_TRACE(testing::Message() << version << " hue " << u << " brightness " << brightness << " limit "
                                          << limit);
          EXPECT_EQ(limited[0], free[0]) << "the black is kept";
          for (int j = 1; j < 4; ++j) EXPECT_LE(limited[j], free[j]) << "channel " << j;
          trimmed = trimmed || limited != free;
        }
      }
    EXPECT_TRUE(trimmed) << version;
  }
}

// The curve comes from the folder as it is: factors no int holds once scaled, or no
// number at all, separate like the nearest factors that make sense.
TEST_F(LegacyRgbSeparation, UcrFactorsFromTheFolderBeyondAnyRangeSeparateLikeTheirBounds) {
  auto calibration = WriteAndOpenLegacy(Options(351));
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  auto separate = [&](float factor, const std::array<int, 3>& rgb) {
    calibration->parms.UcrCurve.fill(factor);
    Inks inks{};
    calibration->RgbToInksUcr(rgb[0], rgb[1], rgb[2], inks);
    return inks;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int u = 0; u < legacy::kHueSteps; u += 450) {
    auto rgb = RgbOfLegacyHue(u);
    for (int& value : rgb) value = value * 3 / 4;
    SCOPED_TRACE(u);
    const Inks saturated = separate(1000.0f, rgb);
    ASSERT_GT(saturated[1] + saturated[2] + saturated[3], 0);
    EXPECT_EQ(separate(1e30f, rgb), saturated);
    EXPECT_EQ(separate(std::numeric_limits<float>::infinity(), rgb), saturated);
    const Inks none = separate(0.0f, rgb);
    for (float factor : {-1e30f, nan}) EXPECT_EQ(separate(factor, rgb), none) << factor;
  }
}

TEST_F(LegacyRgbSeparation, EachStreamAnswersARepeatedColourFromItsCache) {
  auto calibration = WriteAndOpenLegacy(Options(351));
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  Inks before{}, cached{}, otherStream{}, after{};
  calibration->RgbToInks(40, 200, 90, before);
  ASSERT_GT(before[1] + before[2] + before[3], 0);

  // Without UCR chroma no colour prints; the cached colour keeps its colours until
  // another colour has been converted.
  calibration->parms.UcrCurve.fill(0.0f);
  calibration->RgbToInks(40, 200, 90, cached);
  EXPECT_EQ(cached, before);
  calibration->RgbToInksB(40, 200, 90, otherStream);  // its own cache: separated afresh
  calibration->RgbToInks(0, 0, 0, after);
  calibration->RgbToInks(40, 200, 90, after);
  EXPECT_EQ(after[1] + after[2] + after[3], 0);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_GT(otherStream[1] + otherStream[2] + otherStream[3], 0) << "the ring separation has no UCR curve";
}

TEST_F(LegacyRgbSeparation, SpotCalibrationsLeaveColoursUnprintedAndMarkBlack) {
  LegacyFolder::Options o = Options(420);
  LegacyFolder::Write(o);
  std::unique_ptr<KLT_CLASS> spot = OpenCalibration(o.name, -1);
  ASSERT_NE(spot, nullptr);
  ASSERT_NE(dynamic_cast<KLT_CLASS_V100_SPOT*>(spot.get()), nullptr);
  Inks inks;
  inks.fill(9);
  spot->RgbToInks(0, 0, 0, inks);
  EXPECT_EQ((std::vector<int>(inks.begin(), inks.begin() + 5)), (std::vector<int>{200, 200, 0, 0, 9}));
  inks.fill(9);
  spot->RgbToInksB(10, 200, 30, inks);
  EXPECT_EQ((std::vector<int>(inks.begin(), inks.begin() + 5)), (std::vector<int>{0, 0, 0, 0, 9}));
  inks.fill(9);
  EXPECT_EQ(spot->LabToInks(50, 20, 20, inks), 0);
  EXPECT_EQ((std::vector<int>(inks.begin(), inks.begin() + 5)), (std::vector<int>{0, 0, 0, 0, 9}));
}

}  // namespace
