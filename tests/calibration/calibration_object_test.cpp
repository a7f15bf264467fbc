// The calibration object's own small operations: a new object's state, the white-ink
// rule, spot-colour lookups, upgrades and progress callbacks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "calibration/object/klt_variants.h"
#include "platform/byte_order.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(CalibrationObject, ANewObjectHoldsNeutralState) {
  auto calibration = std::make_unique<KLT_CLASS_V600>();
  EXPECT_FALSE(calibration->loaded);
  EXPECT_EQ(calibration->version, 0);
  EXPECT_EQ(calibration->channelCount, 0);
  EXPECT_EQ(calibration->parms, CalibrationParms::NewObjectDefaults());
  EXPECT_EQ(calibration->transparent.mixingMode, 4);
  EXPECT_EQ(calibration->rgbInkCache.red, -1);
  EXPECT_EQ(calibration->rgbInkCacheB.blue, -1);
  EXPECT_FALSE(calibration->spotChart);
  EXPECT_TRUE(calibration->profileToImport.empty());
  int percent = 50;
  EXPECT_EQ(calibration->GetProgress(percent), 1);
  EXPECT_EQ(percent, 0);
  // Operations of other modules answer as the base does until they are in place.
  EXPECT_EQ(calibration->GetColorSepData(0), nullptr);
}

// A calibration of Black, Cyan (process) and White (channel 2).
std::unique_ptr<KLT_CLASS_V600> withWhiteInk(bool white) {
  auto calibration = std::make_unique<KLT_CLASS_V600>();
  calibration->channelCount = white ? 3 : 2;
  calibration->processChannelCount = 2;
  if (white) {
    calibration->whiteChannels[0] = 2;
    calibration->whiteChannelCount = 1;
  }
  return calibration;
}

// Each case runs on the same pixel of Black 40, Cyan 100 and White 7, once with a white channel
// and once without. Without one, White stays 7 in every mode. Modes 1 and 2 clear Black and Cyan
// and set White to 255 or 215. Modes 4 and 5 keep Black and Cyan and set White to 255 or 215.
// Modes 0 and 9 change nothing.
TEST(CalibrationObject, TheWhiteInkRuleByMode) {
  struct Case {
    int mode;
    std::array<int, 3> rgb;
    std::array<std::uint8_t, 3> withWhite;
    std::array<std::uint8_t, 3> withoutWhite;
  };
  // Input inks are always Black 40, Cyan 100, White 7.
  const Case cases[] = {
      {0, {10, 10, 10}, {40, 100, 7}, {40, 100, 7}},    {1, {10, 10, 10}, {0, 0, 255}, {0, 0, 7}},
      {2, {10, 10, 10}, {0, 0, 215}, {0, 0, 7}},        {3, {251, 251, 251}, {40, 100, 255}, {40, 100, 7}},
      {3, {250, 255, 255}, {40, 100, 7}, {40, 100, 7}}, {4, {10, 10, 10}, {40, 100, 255}, {40, 100, 7}},
      {5, {10, 10, 10}, {40, 100, 215}, {40, 100, 7}},  {9, {10, 10, 10}, {40, 100, 7}, {40, 100, 7}},
  };
  for (const Case& c : cases) {
    for (bool white : {true, false}) {
      SCOPED_TRACE("mode " + std::to_string(c.mode) + (white ? " with white" : " without white"));
      // The builder sets processChannelCount to 2 either way. Without white, channelCount is 2, so
      // the White ink in the pixel lies outside the calibration's channels.
      auto calibration = withWhiteInk(white);
      calibration->whiteMode = c.mode;
      RgbInkCache pixel{c.rgb[0], c.rgb[1], c.rgb[2], {40, 100, 7}};
      calibration->ApplyWhiteInk(pixel);
      // Only the first three ink positions are compared, widened to int so that gmock prints them
      // as numbers.
      EXPECT_THAT(std::vector<int>(pixel.inks.begin(), pixel.inks.begin() + 3),
                  ElementsAreArray(white ? c.withWhite : c.withoutWhite));
    }
  }
}

// The helper sets a patch's name, kind, present flag and display colour. The caller then fills its
// values according to the kind.
ColorPatchRecord spotPatch(std::string_view name, std::uint8_t kind, bool present,
                           std::array<std::uint8_t, 3> display) {
  ColorPatchRecord patch;
  patch.setName(name);
  patch.setKind(kind);
  patch.setPresent(present);
  patch.setDisplayColour(display[0], display[1], display[2]);
  return patch;
}

class SpotColours : public ::testing::Test {
 protected:
  // The chart holds five patches, two of them named Red. The first Red is absent and holds 10, 20
  // and 30. The second is present and holds 296, 306 and 316, which is 0x100 + 40 + 10i.
  void SetUp() override {
    ColorPatchRecord absentRed = spotPatch("Red", colour_chart::kRgbValues, false, {1, 1, 1});
    for (std::size_t i = 0; i < 3; ++i) absentRed.setIntValue(i, static_cast<std::int32_t>(10 * (i + 1)));
    ColorPatchRecord red = spotPatch("Red", colour_chart::kRgbValues, true, {200, 0, 0});
    for (std::size_t i = 0; i < 3; ++i) red.setIntValue(i, static_cast<std::int32_t>(0x100 + 40 + 10 * i));
    ColorPatchRecord lab = spotPatch("Sand", colour_chart::kLabValues, true, {190, 170, 120});
    lab.setFloatValue(0, 70.5F);
    lab.setFloatValue(1, 3.25F);
    lab.setFloatValue(2, 24.0F);
    ColorPatchRecord inks = spotPatch("Mix", colour_chart::kInkValues, true, {9, 8, 7});
    // The twelve ink values run 0, 20 … 220, so index 11 holds 220.
    for (std::size_t i = 0; i < 12; ++i) inks.setInkValue(i, static_cast<std::uint8_t>(i * 20));
    ColorPatchRecord spectrum = spotPatch("Measured", colour_chart::kSpectrum, true, {50, 60, 70});
    spectrum.setFloatValue(0, 42.0F);
    calibration.spotChart = ColorChartFile::fromParts({}, {absentRed, red, lab, inks, spectrum}).value();
  }

  KLT_CLASS calibration;
};

// GetSpotColor returns the patch kind, or 0 when nothing matches. Names are matched exactly, so
// "red" and "" give 0, as does a calibration with no spot chart. A spectrum patch also gives 0
// here, though ResolveSpotColor reports kind 4 for it.
TEST_F(SpotColours, GetSpotColorTakesTheFirstPatchOfTheName) {
  std::array<float, 12> values{};
  // The lookup ignores the present flag, so the absent first Red supplies 10, 20 and 30.
  EXPECT_EQ(calibration.GetSpotColor("Red", values), 1);  // present or not
  EXPECT_THAT(std::vector<float>(values.begin(), values.begin() + 3), ElementsAre(10, 20, 30));
  EXPECT_EQ(calibration.GetSpotColor("Sand", values), 2);
  EXPECT_THAT(std::vector<float>(values.begin(), values.begin() + 3), ElementsAre(70.5F, 3.25F, 24.0F));
  EXPECT_EQ(calibration.GetSpotColor("Mix", values), 5);
  EXPECT_EQ(values[11], 220.0F);
  EXPECT_EQ(calibration.GetSpotColor("Measured", values), 0);
  EXPECT_EQ(calibration.GetSpotColor("red", values), 0);
  EXPECT_EQ(calibration.GetSpotColor("", values), 0);
  KLT_CLASS withoutChart;
  EXPECT_EQ(withoutChart.GetSpotColor("Red", values), 0);
}

// ResolveSpotColor skips absent patches, so Red resolves to the second patch. Its stored values
// 296, 306 and 316 come out as 40, 50 and 60, the low byte of each.
TEST_F(SpotColours, ResolveSpotColorTakesTheFirstPresentPatch) {
  PageColorItem item;
  item.spotName = "Red";
  calibration.ResolveSpotColor(item);
  EXPECT_EQ(item.kind, 1);
  EXPECT_EQ(item.displayColour, (std::array<std::uint8_t, 3>{200, 0, 0}));
  EXPECT_THAT(std::vector<int>(item.values.begin(), item.values.begin() + 3), ElementsAre(40, 50, 60));

  PageColorItem sand;
  sand.spotName = "Sand";
  calibration.ResolveSpotColor(sand);
  EXPECT_EQ(sand.kind, 2);
  // Lab values land as little-endian floats in the item's value bytes. The third one starts at
  // byte 8.
  EXPECT_EQ(platform::loadLE<float>(sand.values, 0), 70.5F);
  EXPECT_EQ(platform::loadLE<float>(sand.values, 8), 24.0F);

  PageColorItem mix;
  mix.spotName = "Mix";
  calibration.ResolveSpotColor(mix);
  EXPECT_EQ(mix.kind, 5);
  EXPECT_EQ(mix.values[11], 220);

  // A spectrum patch gives only its kind and display colour.
  PageColorItem measured;
  measured.spotName = "Measured";
  // The values are pre-filled with 3 to show that a spectrum patch leaves them untouched.
  measured.values.fill(3);
  calibration.ResolveSpotColor(measured);
  EXPECT_EQ(measured.kind, 4);
  EXPECT_EQ(measured.displayColour, (std::array<std::uint8_t, 3>{50, 60, 70}));
  EXPECT_EQ(measured.values[0], 3);

  // An item with no spot name keeps its kind of 7. An unmatched name resets the kind to 0.
  PageColorItem unnamed;
  unnamed.kind = 7;
  calibration.ResolveSpotColor(unnamed);
  EXPECT_EQ(unnamed.kind, 7);
  PageColorItem unknown;
  unknown.spotName = "Nothing";
  calibration.ResolveSpotColor(unknown);
  EXPECT_EQ(unknown.kind, 0);
}

TEST(CalibrationObject, UpgradeVersionsFollowTheFormatLine) {
  // Versions 620, 624, 630, 640 and 650 each map to the next format version. Versions 600, 610,
  // 680, 681 and 700 give 0. The call returns 1 in every case.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{620, 624}, {624, 630}, {630, 640}, {640, 650}, {650, 680},
                                                         {600, 0},   {610, 0},   {680, 0},   {681, 0},   {700, 0}};
  for (auto [version, upgrade] : cases) {
    KLT_CLASS calibration;
    calibration.version = version;
    // The output starts at -1, so a call that never writes it fails the check.
    std::int32_t result = -1;
    EXPECT_EQ(calibration.GetUpgradeVersion(result), 1);
    EXPECT_EQ(result, upgrade) << version;
  }
}

TEST(CalibrationObject, ProgressCallbackAndProfileToImport) {
  KLT_CLASS calibration;
  // The counter is static because the lambda captures nothing, and the callback is compared
  // against a function address below.
  static int calls = 0;
  calibration.SetProgressCallback([](std::string_view, int) { ++calls; });
  calibration.progressCallback("", 5);
  EXPECT_EQ(calls, 1);
  // Setting a null callback restores DefaultProgressCallback instead of storing null, so
  // progressCallback can still be called.
  calibration.SetProgressCallback(nullptr);
  EXPECT_EQ(calibration.progressCallback, &DefaultProgressCallback);
  calibration.SetProfileToImport("/tmp/press.icc");
  EXPECT_EQ(calibration.profileToImport, "/tmp/press.icc");
}

}  // namespace
