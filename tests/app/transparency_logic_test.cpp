// The transparent ink settings as the dialog edits them: the concentration shown and
// stored, who may edit, the double penetration mode, the channels shown, curves matched
// to their channels in any stored order, the bytes stored for old and new calibrations,
// and a refused value, a failed save and Cancel leaving the calibration as it was.

#include "app/dialogs/transparency_logic.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calibration/object/klt_class.h"
#include "tests/app/calibration_fakes.h"

namespace {

using calibration_fakes::MemoryCalibration;

// Black, Cyan, Magenta, Yellow and the transparent ink as channel 4.
std::unique_ptr<MemoryCalibration> TransparentCalibration(int version) {
  // The version goes to the fake as it is; the tests below use it to choose between the old and
  // new storage of the curves and who may edit.
  auto calibration =
      std::make_unique<MemoryCalibration>(std::vector<std::string>{"Black", "Cyan", "Magenta", "Yellow", "Varnish"},
                                          version);
  // Channel 4 is marked transparent both in the channel table and in the transparent rule, and the
  // mixing mode starts at 0.
  calibration->transparentChannelCount = 1;
  calibration->channels[4].transparent = 1;
  calibration->transparent.transparentChannel = 4;
  calibration->transparent.mixingMode = 0;
  return calibration;
}

// Links `channel` with an 8-point curve (or a 256-entry table) made by `y`.
void Link(KLT_CLASS& calibration, int channel, const std::function<std::uint8_t(int)>& y) {
  // Appends at linkCount and increments it, so links stay in the order Link is called, not in
  // channel order; all 256 entries are written, and the channel is flagged as in the transparent
  // layer.
  TransparentLink& link = calibration.transparent.links[calibration.transparent.linkCount++];
  link.channel = static_cast<std::uint8_t>(channel);
  for (int i = 0; i < 256; ++i) link.curve[static_cast<std::size_t>(i)] = y(i);
  calibration.channels[static_cast<std::size_t>(channel)].inTransparentLayer = 1;
}

std::vector<float> EditedY(const CurveModel& curves, int channel) {
  // The edited curve of a channel sits at index 2 * channel + 1; only its first count y values are
  // returned.
  const CurveRecord& curve = curves.curve(2 * channel + 1);
  return {curve.y.begin(), curve.y.begin() + curve.count};
}

TEST(TransparencyLogicTest, TheConcentrationShowsInPercentAndStoresIn255ths) {
  struct Shown {
    std::int32_t stored;
    const char* text;
  };
  // Stored values are 255ths of 100 %: 765 shows 300, 255 shows 100, 127 (49.8 %) rounds to 50 and
  // 1 (0.39 %) to 0, while a stored 0 shows as 300 like 765.
  for (const Shown& c : {Shown{0, "300"}, Shown{765, "300"}, Shown{127, "50"}, Shown{255, "100"}, Shown{1, "0"}}) {
    auto calibration = TransparentCalibration(700);
    calibration->transparent.inkLimit = c.stored;
    EXPECT_EQ(TransparencyLogic(*calibration, true).concentrationText(), c.text) << c.stored;
  }

  struct Typed {
    const char* text;
    bool taken;
    std::int32_t stored;  // from 200
  };
  // Taken values store percent × 255 / 100 with the fraction dropped: 50 gives 127 (from 127.5)
  // and 7 gives 17 (from 17.85); a leading space is accepted.
  const Typed typed[] = {
      {"300", true, 765}, {"50", true, 127}, {"0", true, 0}, {" 7", true, 17},
      // Outside 0..300 %, or not a whole number: refused.
      {"301", false, 200}, {"-1", false, 200}, {"999999999", false, 200}, {"1000000000", false, 200},
      {"12.5", false, 200}, {"", false, 200}, {"abc", false, 200},
  };
  for (const Typed& c : typed) {
    auto calibration = TransparentCalibration(700);
    calibration->transparent.inkLimit = 200;
    TransparencyLogic logic(*calibration, true);
    CurveModel curves(400, 300);
    logic.AddCurves(curves);
    const platform::Status done = logic.Ok(c.text, curves);
    EXPECT_EQ(done.ok(), c.taken) << c.text;
    if (!c.taken) {
      // Every refusal, out of range or not a number, gives the same range text.
      EXPECT_EQ(done.error(), TransparencyLogic::kConcentrationRangeText) << c.text;
    }
    EXPECT_EQ(calibration->transparent.inkLimit, c.stored) << c.text;
    // The fake records a save step only when the value is taken; a refused value leaves inkLimit
    // at its 200.
    EXPECT_EQ(calibration->steps, c.taken ? std::vector<int>{1} : std::vector<int>{}) << c.text;
  }
}

TEST(TransparencyLogicTest, OldCalibrationsAreEditableOnlyWhereTheCallerAllows) {
  struct Case {
    int version;
    bool callerAllows;
    bool editable;
  };
  // Versions 631 and above are editable whatever the caller says; 630 and below only when the
  // caller allows.
  const Case cases[] = {{630, false, false}, {630, true, true}, {500, false, false}, {631, false, true}, {700, true, true}};
  for (const Case& c : cases) {
    auto calibration = TransparentCalibration(c.version);
    TransparencyLogic logic(*calibration, c.callerAllows);
    EXPECT_EQ(logic.editable(), c.editable) << c.version;
    EXPECT_EQ(logic.LinkCheckable(0), c.editable) << c.version;
    // The transparent ink is never linked to itself.
    EXPECT_FALSE(logic.LinkCheckable(4)) << c.version;
    CurveModel curves(400, 300);
    logic.AddCurves(curves);
    // The editable bit of the edited curve follows editable(); the other bits, and those of curve
    // 0, are the same for every version.
    EXPECT_EQ(curves.curve(1).flags & curve_flags::kEditable, c.editable ? curve_flags::kEditable : 0u) << c.version;
    EXPECT_EQ(curves.curve(1).flags & ~curve_flags::kEditable, 0x8209u) << c.version;
    EXPECT_EQ(curves.curve(0).flags, 0x209u) << c.version;
    EXPECT_EQ(curves.displayMask(), 512u);
  }
}

TEST(TransparencyLogicTest, OnlyTheCalibrationsChannelsUpToEightAreShown) {
  for (const auto& [names, shown] : {std::pair{std::vector<std::string>{"Black", "Cyan", "Magenta"}, 3},
                                     std::pair{std::vector<std::string>(9, "Black"), 8}}) {
    MemoryCalibration calibration(names);
    TransparencyLogic logic(calibration, true);
    EXPECT_EQ(logic.shownChannels(), shown);
    EXPECT_EQ(logic.LinkText(1), "Link to " + names[1]);
    CurveModel curves(400, 300);
    logic.AddCurves(curves);
    // Each shown channel takes two curves, so indexes 0 to 2 * shown - 1 are in use: 0 to 5 for
    // three channels, 0 to 15 for eight.
    EXPECT_TRUE(curves.curve(2 * shown - 1).inUse());
    EXPECT_FALSE(curves.curve(2 * shown).inUse());
  }
}

TEST(TransparencyLogicTest, CurvesBelongToTheChannelTheirLinkNamesInAnyStoredOrder) {
  auto calibration = TransparentCalibration(700);
  // Stored out of channel order: Magenta's link first, then Black's.
  Link(*calibration, 2, [](int i) { return static_cast<std::uint8_t>(10 + i); });
  Link(*calibration, 0, [](int i) { return static_cast<std::uint8_t>(200 - i); });
  TransparencyLogic logic(*calibration, true);
  // linked() follows each link's channel field, not its position in the stored list.
  EXPECT_EQ(std::vector<bool>({logic.linked(0), logic.linked(1), logic.linked(2), logic.linked(3)}),
            std::vector<bool>({true, false, true, false}));
  CurveModel curves(400, 300);
  logic.AddCurves(curves);
  // At version 700 the first eight entries are the points: Black's 200 - i gives 200 down to 193,
  // Magenta's 10 + i gives 10 up to 17.
  EXPECT_EQ(EditedY(curves, 0), std::vector<float>({200, 199, 198, 197, 196, 195, 194, 193}));
  EXPECT_EQ(EditedY(curves, 2), std::vector<float>({10, 11, 12, 13, 14, 15, 16, 17}));
  // A channel without a link falls straight from 255 to 0.
  EXPECT_EQ(EditedY(curves, 1)[0], 255);
  // The default line has point k at 255 - k × 255 / 7, so point 3 is 4 × 255 / 7, about 145.7.
  EXPECT_FLOAT_EQ(EditedY(curves, 1)[3], 4 * 255.0f / 7);
  EXPECT_EQ(EditedY(curves, 1)[7], 0);

  // OK writes the links in channel order, each with its own channel's curve.
  logic.SetLinked(3, true);
  ASSERT_TRUE(logic.Ok("300", curves));
  const TransparentRule& rule = calibration->transparent;
  ASSERT_EQ(rule.linkCount, 3);
  EXPECT_EQ(rule.links[0].channel, 0);
  EXPECT_EQ(rule.links[0].curve[0], 200);
  EXPECT_EQ(rule.links[1].channel, 2);
  EXPECT_EQ(rule.links[1].curve[7], 17);
  EXPECT_EQ(rule.links[2].channel, 3);
  EXPECT_EQ(rule.links[2].curve[0], 255);
  EXPECT_EQ(rule.links[2].curve[7], 0);
  EXPECT_EQ(calibration->channels[3].inTransparentLayer, 1);
}

TEST(TransparencyLogicTest, NewCalibrationsStoreEightRoundedPointsAndOldOnesATable) {
  // Rounded to nearest: 36.4 to 36, 72.5 to 73, 109.49 to 109, 145.7 to 146, 218.6 to 219; the
  // ninth entry stays 0.
  const std::vector<float> edited = {0, 36.4f, 72.5f, 109.49f, 145.7f, 182, 218.6f, 255};
  // Above version 630: the eight points, rounded.
  {
    auto calibration = TransparentCalibration(700);
    TransparencyLogic logic(*calibration, true);
    logic.SetLinked(1, true);
    CurveModel curves(400, 300);
    logic.AddCurves(curves);
    // Curve 3 is channel 1's edited curve (2 × 1 + 1).
    curves.SetCurveValues(3, 1, edited);
    ASSERT_TRUE(logic.Ok("100", curves));
    const auto& curve = calibration->transparent.links[0].curve;
    EXPECT_EQ(std::vector<int>(curve.begin(), curve.begin() + 9), std::vector<int>({0, 36, 73, 109, 146, 182, 219, 255, 0}));
  }
  // Version 630: a 256-entry table through the points, read back at the eight positions.
  {
    auto calibration = TransparentCalibration(630);
    TransparencyLogic logic(*calibration, true);
    logic.SetLinked(1, true);
    CurveModel curves(400, 300);
    logic.AddCurves(curves);
    curves.SetCurveValues(3, 1, edited);
    ASSERT_TRUE(logic.Ok("100", curves));
    const auto& table = calibration->transparent.links[0].curve;
    // The edited points lie close to y = x, so the table built through them stays within 1 of its
    // index.
    for (int i = 0; i < 256; ++i) EXPECT_NEAR(table[static_cast<std::size_t>(i)], i, 1) << i;

    // Opened without the caller's leave, a 630 calibration is not editable but still shows its
    // curves.
    TransparencyLogic reopened(*calibration, false);
    CurveModel shown(400, 300);
    reopened.AddCurves(shown);
    std::vector<float> atThePoints;
    // The positions are k × 255 / 7 with the fraction dropped: 36.4 gives 36, 72.9 gives 72, 218.6
    // gives 218.
    for (int index : {0, 36, 72, 109, 145, 182, 218, 255}) atThePoints.push_back(table[static_cast<std::size_t>(index)]);
    EXPECT_EQ(EditedY(shown, 1), atThePoints);
  }
}

TEST(TransparencyLogicTest, DoublePenetrationTurnsTheLinksOffButOkStillStoresThem) {
  auto calibration = TransparentCalibration(700);
  TransparencyLogic logic(*calibration, true);
  EXPECT_TRUE(logic.linksEnabled());
  logic.SetMixingMode(TransparencyLogic::kDoublePenetration);
  // Double penetration turns linksEnabled off, yet a link set afterwards is still written by OK
  // with the default curve starting at 255, and the mode is stored as 4.
  EXPECT_FALSE(logic.linksEnabled());
  logic.SetLinked(0, true);
  CurveModel curves(400, 300);
  logic.AddCurves(curves);
  ASSERT_TRUE(logic.Ok("300", curves));
  EXPECT_EQ(calibration->transparent.mixingMode, 4);
  EXPECT_EQ(calibration->transparent.linkCount, 1);
  EXPECT_EQ(calibration->transparent.links[0].curve[0], 255);
}

TEST(TransparencyLogicTest, CancelAndAFailedSaveLeaveTheCalibrationAsItWas) {
  auto calibration = TransparentCalibration(700);
  Link(*calibration, 2, [](int i) { return static_cast<std::uint8_t>(i); });
  calibration->transparent.inkLimit = 510;
  // The copy is compared with the rule after each attempt, through TransparentRule's operator==.
  const TransparentRule before = calibration->transparent;

  {
    // Cancel: the edits never reach the calibration.
    TransparencyLogic logic(*calibration, true);
    logic.SetLinked(0, true);
    logic.SetLinked(2, false);
    logic.SetMixingMode(2);
  }
  EXPECT_EQ(calibration->transparent, before);

  // From here the fake fails its save step with this message.
  calibration->stepResult = kStepFailed;
  calibration->stepError = "Cannot write file 'transparent': disk full.";
  TransparencyLogic logic(*calibration, true);
  logic.SetLinked(0, true);
  logic.SetLinked(2, false);
  CurveModel curves(400, 300);
  logic.AddCurves(curves);
  const platform::Status done = logic.Ok("100", curves);
  EXPECT_FALSE(done.ok());
  // OK still tried the save once; after the failure the rule and the channels' layer flags are as
  // before: channel 0 not added, channel 2 not removed.
  EXPECT_EQ(calibration->steps, std::vector<int>{1});
  EXPECT_EQ(calibration->transparent, before);
  EXPECT_EQ(calibration->channels[0].inTransparentLayer, 0);
  EXPECT_EQ(calibration->channels[2].inTransparentLayer, 1);
  // The error is the save failure's own text behind a fixed prefix.
  EXPECT_EQ(done.error(), "The transparent ink settings could not be saved: Cannot write file 'transparent': disk full.");
}

}  // namespace
