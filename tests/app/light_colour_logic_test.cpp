// The light colour options as the dialog edits them: the mix records a channel names,
// the two curves drawn from the twelve values (a dark ink without a peak), typed values,
// Enter refusing a dark start at or after its peak, OK storing unchecked, and Cancel.

#include "caltools/light_colour/light_colour_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/object/klt_class.h"
#include "tests/app/calibration_fakes.h"

namespace {

using calibration_fakes::MemoryCalibration;

// Channel 1, Cyan, whose dark ink's mix record is 3 and light ink's 5.
class LightColourLogicTest : public testing::Test {
 protected:
  // Channel 1's first two tone inks name mix record 3 as the dark ink and record 5 as the light
  // ink. Each record is filled as start, peak and end positions, each paired with its density.
  void SetUp() override {
    calibration_.channels[1].toneInks = {3, 5, 0, 0};
    calibration_.mixParms[3] = Record(10, 0, 40, 60, 100, 100);
    calibration_.mixParms[5] = Record(0, 0, 33.3f, 50, 80, 20);
  }
  // Builds a whole record from the six values, so the tests can compare stored records in one
  // EXPECT_EQ.
  static MixParms Record(float start, float startDensity, float peak, float peakDensity, float end, float endDensity) {
    MixParms record;
    record.start = start;
    record.startOutput = startDensity;
    record.peak = peak;
    record.peakOutput = peakDensity;
    record.end = end;
    record.endOutput = endDensity;
    return record;
  }
  LightColourLogic Open() {
    platform::Result<LightColourLogic> logic = LightColourLogic::ForChannel(calibration_, 1);
    EXPECT_TRUE(logic.ok());
    return std::move(logic).value();
  }
  // Only the first count entries of the x or y array belong to the curve, so the rest of the array
  // is left out of the comparison.
  static std::vector<float> Points(const CurveRecord& curve, bool y) {
    const auto& values = y ? curve.y : curve.x;
    return {values.begin(), values.begin() + curve.count};
  }

  // Four channel names, so the valid channel indexes are 0 to 3.
  MemoryCalibration calibration_{{"Black", "Cyan", "Magenta", "Yellow"}};
};

TEST_F(LightColourLogicTest, TheChannelNamesItsDarkAndLightMixRecords) {
  LightColourLogic logic = Open();
  // Each value is read straight from its record, for example dark start 10 from record 3 and light
  // peak 33.3 from record 5. FieldText prints 33.3 with no trailing zeros.
  EXPECT_EQ(logic.value(MixField::kDarkStartPosition), 10);
  EXPECT_EQ(logic.value(MixField::kDarkPeakDensity), 60);
  EXPECT_EQ(logic.value(MixField::kLightPeakPosition), 33.3f);
  EXPECT_EQ(logic.value(MixField::kLightEndDensity), 20);
  EXPECT_EQ(logic.FieldText(MixField::kLightPeakPosition), "33.3");
  EXPECT_FALSE(LightColourLogic::Editable(MixField::kDarkEndPosition));
  EXPECT_FALSE(LightColourLogic::Editable(MixField::kLightStartPosition));
  EXPECT_TRUE(LightColourLogic::Editable(MixField::kLightEndPosition));

  // Channel 4 lies past the four channels and -1 lies below them, so both opens fail.
  EXPECT_FALSE(LightColourLogic::ForChannel(calibration_, 4).ok());
  EXPECT_FALSE(LightColourLogic::ForChannel(calibration_, -1).ok());
  calibration_.channels[2].toneInks = {2, 16, 0, 0};
  EXPECT_FALSE(LightColourLogic::ForChannel(calibration_, 2).ok());
}

TEST_F(LightColourLogicTest, TheCurvesFollowTheValuesAndADarkInkWithoutPeakStartsFlat) {
  LightColourLogic logic = Open();
  // A 300 by 200 area, whose plot starts at 15 and is 270 wide.
  CurveModel curves(300, 200);
  logic.AddCurves(curves);
  EXPECT_EQ(curves.curve(0).flags, 0xC209u);
  EXPECT_EQ(curves.curve(1).flags, 0xC209u);
  EXPECT_EQ(curves.curve(0).colour, CurveColour(121, 255, 121));
  EXPECT_EQ(curves.curve(1).colour, CurveColour(121, 121, 255));
  EXPECT_EQ(curves.background(), CurveColour(255, 233, 233));
  EXPECT_EQ(curves.displayMask(), 512u);
  EXPECT_EQ(curves.verticalCount(), 4);
  EXPECT_EQ(curves.horizontalCount(), 10);
  EXPECT_EQ(curves.plot().left, 15);
  EXPECT_EQ(curves.plot().width, 270);
  // Positions and densities scale from 0–100 onto 0–255. Dark start 10 becomes 25.5, peak 40
  // becomes 102, and peak density 60 becomes 153.
  EXPECT_EQ(Points(curves.curve(0), false), std::vector<float>({25.5f, 102, 255}));
  EXPECT_EQ(Points(curves.curve(0), true), std::vector<float>({0, 153, 255}));
  // The light peak density 50 becomes 127.5 and the end density 20 becomes 51.
  EXPECT_EQ(Points(curves.curve(1), true), std::vector<float>({0, 127.5f, 51}));

  struct Case {
    MixField field;
    const char* text;
    bool taken;
    std::vector<float> darkX, darkY;
  };
  // The cases run in order on the same logic, so each builds on the last. A dark peak of 0 puts
  // the peak point on the start (x 25.5, y 0). Start density 20 then lifts both points to 51. Peak
  // 50 moves the peak to x 127.5, with its density of 60 giving y 153. Unreadable text is refused
  // and leaves the curve as it was.
  const Case cases[] = {
      {MixField::kDarkPeakPosition, "0", true, {25.5f, 25.5f, 255}, {0, 0, 255}},
      {MixField::kDarkStartDensity, "20", true, {25.5f, 25.5f, 255}, {51, 51, 255}},
      {MixField::kDarkPeakPosition, "50", true, {25.5f, 127.5f, 255}, {51, 153, 255}},
      {MixField::kDarkPeakPosition, "fifty", false, {25.5f, 127.5f, 255}, {51, 153, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logic.SetField(c.field, c.text), c.taken) << c.text;
    logic.UpdateCurves(curves);
    EXPECT_EQ(Points(curves.curve(0), false), c.darkX) << c.text;
    EXPECT_EQ(Points(curves.curve(0), true), c.darkY) << c.text;
  }
}

TEST_F(LightColourLogicTest, EnterRefusesADarkStartAtOrAfterItsPeak) {
  struct Case {
    const char* start;
    const char* peak;
    bool refused;
    float startAfter, peakAfter;
  };
  // Each case opens a fresh logic. A start at or past a non-zero peak is refused: the start goes
  // back to the record's 10 while the typed peak stays. A peak of 0 accepts any start.
  const Case cases[] = {
      {"60", "40", true, 10, 40},
      {"40", "40", true, 10, 40},
      {"60", "0", false, 60, 0},
      {"20", "50", false, 20, 50},
  };
  for (const Case& c : cases) {
    LightColourLogic logic = Open();
    ASSERT_TRUE(logic.SetField(MixField::kDarkStartPosition, c.start));
    ASSERT_TRUE(logic.SetField(MixField::kDarkPeakPosition, c.peak));
    const std::optional<std::string> message = logic.Enter();
    EXPECT_EQ(message.has_value(), c.refused) << c.start << "/" << c.peak;
    if (message) {
      EXPECT_EQ(*message, "The peak position cannot be less then start position");
    }
    EXPECT_EQ(logic.value(MixField::kDarkStartPosition), c.startAfter) << c.start << "/" << c.peak;
    EXPECT_EQ(logic.value(MixField::kDarkPeakPosition), c.peakAfter) << c.start << "/" << c.peak;
  }
}

TEST_F(LightColourLogicTest, OkStoresTheTwelveValuesUncheckedAndCancelNothing) {
  // Both records are kept so the test can show that dropping the logic without Ok writes nothing
  // back.
  const MixParms darkBefore = calibration_.mixParms[3], lightBefore = calibration_.mixParms[5];
  {
    LightColourLogic logic = Open();
    ASSERT_TRUE(logic.SetField(MixField::kDarkStartPosition, "60"));
    ASSERT_TRUE(logic.SetField(MixField::kLightEndDensity, "35"));
  }
  EXPECT_EQ(calibration_.mixParms[3], darkBefore);
  EXPECT_EQ(calibration_.mixParms[5], lightBefore);

  LightColourLogic logic = Open();
  ASSERT_TRUE(logic.SetField(MixField::kDarkStartPosition, "60"));
  ASSERT_TRUE(logic.SetField(MixField::kLightEndDensity, "35"));
  // Ok stores start 60 even though it lies past the peak of 40, because no Enter check runs here.
  // It also adds no calibration steps.
  logic.Ok();
  EXPECT_EQ(calibration_.mixParms[3], Record(60, 0, 40, 60, 100, 100));
  EXPECT_EQ(calibration_.mixParms[5], Record(0, 0, 33.3f, 50, 80, 35));
  EXPECT_TRUE(calibration_.steps.empty());
}

}  // namespace
