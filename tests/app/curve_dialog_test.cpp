// The calibration curves dialog on synthetic calibrations: what it shows of each ink, the
// sliders and their snapping, edits kept across ink changes, the records OK writes for 4
// and 16 inks, spot mode, importing another calibration's curves, and a calibration too
// old for curves.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "calibration/factory/calibration_factory.h"
#include "calibration/folder/curve_records.h"
#include "calibration/object/klt_class.h"
#include "caltools/curves/calibration_curves_logic.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/recording_dialog_services.h"

namespace {

using calibration_test::CalibrationFolder;
using calibration_test::SyntheticCalibration;
using CurvesSlider = CalibrationCurvesLogic::Slider;

// Four inks in the order the fixture writes them; the dialog's rows use a different order.
const std::vector<std::string> kFourInks = {"Black", "Cyan", "Magenta", "Yellow"};
// Sixteen inks, used to check that OK writes one record for each ink at the larger count as well.
const std::vector<std::string> kSixteenInks = {"Black", "Red",   "Orange", "Golden Yellow", "Yellow", "Green",
                                               "Cyan",  "Blue",  "Violet", "Magenta",       "Spot1",  "Spot2",
                                               "Spot3", "Spot4", "Spot5",  "Spot6"};

// Writes a synthetic calibration and returns the name that Open and CalibrationFolder take. The
// spot test passes -1 as the mode, and that turns spotMode on.
std::string WriteCalibration(const std::string& name, const std::vector<std::string>& inks, std::int8_t mode = 4) {
  SyntheticCalibration::Options options;
  options.name = name;
  options.inks = inks;
  options.mode = mode;
  return SyntheticCalibration::Write(options);
}

std::filesystem::path CurvesFile(const std::string& name) { return CalibrationFolder(name) / "curves"; }

// One parsed record: the type byte, then the 256 curve entries in percent.
struct CurveFileRecord {
  std::uint8_t type = 0;
  std::vector<float> percent;
};

// Walks the file in whole records of kCurveRecordLength bytes, so any trailing partial record is
// ignored. Each record yields its first byte and 256 little-endian floats, four bytes apart,
// starting at kCurveRecordCurveOffset.
std::vector<CurveFileRecord> ReadRecords(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = calibration_test::ReadBytes(path);
  std::vector<CurveFileRecord> records;
  for (std::size_t offset = 0; offset + kCurveRecordLength <= bytes.size(); offset += kCurveRecordLength) {
    const std::span<const std::uint8_t> record(bytes.data() + offset, kCurveRecordLength);
    CurveFileRecord read{record[0], {}};
    for (std::size_t i = 0; i < 256; ++i)
      read.percent.push_back(platform::loadLE<float>(record, kCurveRecordCurveOffset + 4 * i));
    records.push_back(read);
  }
  return records;
}

// Each test opens at most one calibration at a time into calibration_, and TearDown closes
// whatever is left open.
class CurveDialogTest : public calibration_test::CalibrationFolderTest {
 protected:
  // Opens the calibration as the workstation's Curves command does and sets the dialog up.
  void Open(const std::string& name) {
    calibration_ = OpenCalibration(name, 4);
    ASSERT_NE(calibration_, nullptr) << GetCalibrationError();
    logic_.SetCalibration(*calibration_);
  }
  void TearDown() override {
    // The calibration is closed before the base class's TearDown runs.
    CloseCalibration(std::move(calibration_));
    calibration_test::CalibrationFolderTest::TearDown();
  }

  // services_ is declared before logic_ because logic_ is built from it, and members are
  // constructed in declaration order.
  caltools::RecordingDialogServices services_;
  CalibrationCurvesLogic logic_{services_};
  std::unique_ptr<KLT_CLASS> calibration_;
};

TEST_F(CurveDialogTest, ShowsEachInksFourCurves) {
  Open(WriteCalibration("Four", kFourInks));
  ASSERT_TRUE(logic_.valid());
  EXPECT_FALSE(logic_.spotMode());
  EXPECT_EQ(logic_.caption(), "Four");
  ASSERT_EQ(logic_.rows().size(), 4u);
  EXPECT_EQ(logic_.rows()[1].name, "Yellow");  // channels follow the hue order
  const CurveModel& window = logic_.curves();
  // The second set is shown by default; ChooseSet(0) below switches to the first.
  EXPECT_EQ(window.displayMask(), curve_flags::kSecondSet);
  EXPECT_EQ(window.curve(CalibrationCurvesLogic::kReadingsSlot).flags, 0xC109u);
  EXPECT_EQ(window.curve(CalibrationCurvesLogic::kReadingsSlot).count, 25);
  EXPECT_EQ(window.curve(CalibrationCurvesLogic::kReadingsSlot).label, "Black readings");
  EXPECT_EQ(window.curve(CalibrationCurvesLogic::kInkCurveSlot).flags, 0x4209u);
  EXPECT_EQ(window.curve(CalibrationCurvesLogic::kStoredSlot).count, 32);
  const CurveRecord& custom = window.curve(CalibrationCurvesLogic::kCustomSlot);
  EXPECT_EQ(custom.colour, CalibrationCurvesLogic::kCustomColour);
  EXPECT_EQ(custom.label, "Black curve");
  // The mask 0xBFFF clears bit 0x4000, so the check holds whether or not that bit is set.
  EXPECT_EQ(custom.flags & 0xBFFFu, 0x820Bu);

  logic_.SelectColour(2);
  EXPECT_EQ(window.curve(CalibrationCurvesLogic::kCustomSlot).label, "Cyan curve");
  EXPECT_EQ(logic_.slider(CurvesSlider::kRounding).position, 20);
  EXPECT_EQ(logic_.slider(CurvesSlider::kRounding).text, " 1.00");
  logic_.ChooseSet(0);
  EXPECT_EQ(window.displayMask(), curve_flags::kFirstSet);
  EXPECT_EQ(logic_.setIndex(), 0);
}

TEST_F(CurveDialogTest, TheBleedPointStartsAtTheInksBleedPercentage) {
  calibration_ = OpenCalibration(WriteCalibration("Four", kFourInks), 4);
  ASSERT_NE(calibration_, nullptr);
  // inkLimit is changed before SetCalibration, so the logic reads 80 and gets 0.8. An ink whose
  // limit is 0 gets 1.0.
  calibration_->channels[0].inkLimit = 80;
  logic_.SetCalibration(*calibration_);
  EXPECT_FLOAT_EQ(logic_.parameters(0).bleedPoint, 0.8f);
  EXPECT_FLOAT_EQ(logic_.parameters(1).bleedPoint,
                  calibration_->channels[1].inkLimit == 0 ? 1.0f : calibration_->channels[1].inkLimit / 100.0f);
  // The slider shows the first ink's, as it does after a click on the ink.
  EXPECT_EQ(logic_.slider(CurvesSlider::kBleedPoint).position, 80);
  EXPECT_EQ(logic_.slider(CurvesSlider::kBleedPoint).text, "80%");
  // The custom curve's last point is scaled by the bleed point: 0.8 * 255 = 204.
  EXPECT_NEAR(logic_.curves().curve(CalibrationCurvesLogic::kCustomSlot).y[31], 0.8f * 255, 1e-3);
}

TEST_F(CurveDialogTest, TheBleedPointSnapsToStepsOfFive) {
  Open(WriteCalibration("Four", kFourInks));
  // Each pair is a position the slider is moved to and the position expected after snapping. The
  // text and the ink's bleedPoint both follow the snapped value.
  const std::pair<int, int> snaps[] = {{51, 55}, {52, 50}, {54, 50}, {56, 60}, {55, 55}, {100, 100}, {0, 0}};
  for (auto [moved, snapped] : snaps) {
    logic_.MoveSlider(CurvesSlider::kBleedPoint, moved);
    EXPECT_EQ(logic_.slider(CurvesSlider::kBleedPoint).position, snapped) << moved;
    EXPECT_EQ(logic_.slider(CurvesSlider::kBleedPoint).text, std::to_string(snapped) + "%") << moved;
    EXPECT_FLOAT_EQ(logic_.parameters(0).bleedPoint, snapped / 100.0f) << moved;
  }
  // 51 snaps to 55, so the top point becomes 0.55 * 255.
  logic_.MoveSlider(CurvesSlider::kBleedPoint, 51);
  EXPECT_NEAR(logic_.curves().curve(CalibrationCurvesLogic::kCustomSlot).y[31], 0.55f * 255, 1e-3);
}

TEST_F(CurveDialogTest, EditsStayWithTheirInkAndApplyToAllKeepsTheLabels) {
  Open(WriteCalibration("Four", kFourInks));
  logic_.SelectColour(1);
  logic_.MoveSlider(CurvesSlider::kContrast, 15);
  CurveModel& window = logic_.curves();
  const std::vector<float> y = {40};
  // A count of one replaces only the first point, setting it to 40.
  window.SetCurveValues(CalibrationCurvesLogic::kCustomSlot, 1, y);  // as a drag leaves it
  logic_.SelectColour(2);
  // Ink 2 has its own curve, so the 40 set for ink 1 does not show here.
  EXPECT_NE(window.curve(CalibrationCurvesLogic::kCustomSlot).y[0], 40);
  // Every slider shows the ink's own value, the contrast too.
  EXPECT_EQ(logic_.slider(CurvesSlider::kContrast).position, 10);
  EXPECT_EQ(logic_.slider(CurvesSlider::kContrast).text, " 1.00");
  logic_.SelectColour(1);
  EXPECT_EQ(window.curve(CalibrationCurvesLogic::kCustomSlot).y[0], 40);
  // Contrast is the slider position divided by ten: 15 gives 1.5 and 10 gives 1.0.
  EXPECT_FLOAT_EQ(logic_.parameters(1).contrast, 1.5f);
  EXPECT_EQ(logic_.slider(CurvesSlider::kContrast).position, 15);
  EXPECT_EQ(logic_.slider(CurvesSlider::kContrast).text, " 1.50");

  // The current ink's curve and parameters are copied to every ink, but each ink keeps its own
  // "<ink> curve" label.
  logic_.ApplyToAll();
  for (int colour = 0; colour < 4; ++colour) {
    EXPECT_EQ(logic_.customCurve(colour).y[0], 40) << colour;
    EXPECT_FLOAT_EQ(logic_.parameters(colour).contrast, 1.5f) << colour;
    EXPECT_EQ(logic_.customCurve(colour).label, logic_.rows()[colour].name + " curve");
  }
}

TEST_F(CurveDialogTest, OkWritesOneRecordPerInkForFourAndSixteenInks) {
  for (const auto& inks : {kFourInks, kSixteenInks}) {
    SCOPED_TRACE(inks.size());
    const std::string name = WriteCalibration("Inks" + std::to_string(inks.size()), inks);
    Open(name);
    ASSERT_EQ(logic_.rows().size(), inks.size());
    // The last ink: custom, with its own contrast.
    const int last = static_cast<int>(inks.size()) - 1;
    logic_.SelectColour(last);
    // ToggleCustom flips the state, so it is called only when the state is not already the one
    // wanted.
    if (!logic_.customChecked()) logic_.ToggleCustom();
    EXPECT_EQ(logic_.rows()[static_cast<std::size_t>(last)].custom, "*");
    // Position 18 gives that ink a contrast of 1.8.
    logic_.MoveSlider(CurvesSlider::kContrast, 18);
    logic_.SelectColour(0);
    if (logic_.customChecked()) logic_.ToggleCustom();
    ASSERT_TRUE(logic_.Ok());

    const std::vector<CurveFileRecord> records = ReadRecords(CurvesFile(name));
    ASSERT_EQ(records.size(), inks.size());
    // The type byte records the custom state: 0 for the first ink, which was unchecked, and 1 for
    // the last, which was checked.
    EXPECT_EQ(records.front().type, 0);
    EXPECT_EQ(records.back().type, 1);
    for (int colour : {0, last}) {
      const CurveRecord& curve = logic_.customCurve(colour);
      // Control point k lands at index x[k] of the 256 entries, and its 0..255 value is written as
      // a percentage: 127.5 becomes 50.
      for (int k = 0; k < curve.count; ++k)
        EXPECT_NEAR(records[static_cast<std::size_t>(colour)].percent[static_cast<std::size_t>(curve.x[k])],
                    curve.y[k] * 100 / 255, 1e-3)
            << colour << " point " << k;
    }
    // The written curve is the one the calibration prints with from now on.
    CloseCalibration(std::move(calibration_));
    // Reopening reads the custom marks back from the written file, not from the logic's memory.
    Open(name);
    EXPECT_EQ(logic_.rows()[static_cast<std::size_t>(last)].custom, "*");
    EXPECT_EQ(logic_.rows()[0].custom, "");
    CloseCalibration(std::move(calibration_));
  }
}

TEST_F(CurveDialogTest, SpotModeListsTheSpotColoursAndWritesOnlySpotCurves) {
  const std::string name = WriteCalibration("Spots", kFourInks, -1);
  Open(name);
  ASSERT_TRUE(logic_.spotMode());
  EXPECT_EQ(logic_.caption(), "SPOTMODE Spots");
  ASSERT_EQ(logic_.rows().size(), 4u);
  // Spot rows are named "Color n" counting from one, and row 2 is already marked custom.
  EXPECT_EQ(logic_.rows()[2].name, "Color 3");
  EXPECT_EQ(logic_.rows()[2].custom, "*");
  EXPECT_FALSE(logic_.setEnabled());
  EXPECT_EQ(logic_.curves().curve(CalibrationCurvesLogic::kCustomSlot).label, "Color 1");
  EXPECT_EQ(logic_.curves().curve(CalibrationCurvesLogic::kReadingsSlot).flags, curve_flags::kInUse);

  // A bleed point of 80 goes only to spot_curves. Its first record ends at 80%, the next still
  // ends at 100%, and no plain curves file is written.
  logic_.MoveSlider(CurvesSlider::kBleedPoint, 80);
  ASSERT_TRUE(logic_.Ok());
  EXPECT_FALSE(std::filesystem::exists(CurvesFile(name)));
  const std::vector<CurveFileRecord> records = ReadRecords(CalibrationFolder(name) / "spot_curves");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_NEAR(records[0].percent[255], 80, 1e-3);
  EXPECT_NEAR(records[1].percent[255], 100, 1e-3);
}

TEST_F(CurveDialogTest, ImportAllCurvesTakesAnotherCalibrationsCurvesOfTheSameInks) {
  // A source whose stored curves are known: every ink at half strength.
  const std::string source = WriteCalibration("Source", kFourInks);
  {
    auto opened = OpenCalibration(source, 4);
    ASSERT_NE(opened, nullptr);
    // Every ink is written as custom, type 1, with entry i set to i * 50 / 255, so entry 255 holds
    // 50%.
    std::vector<std::uint8_t> records(4 * kCurveRecordLength, 0);
    for (std::size_t ink = 0; ink < 4; ++ink) {
      records[ink * kCurveRecordLength] = 1;
      for (std::size_t i = 0; i < 256; ++i)
        platform::storeLE(std::span(records).subspan(ink * kCurveRecordLength), 4 + 4 * i, i * 50.0f / 255);
    }
    // WriteCurves returns 1 when the records are written.
    ASSERT_EQ(opened->WriteCurves(records), 1);
    CloseCalibration(std::move(opened));
  }
  const std::string other = WriteCalibration("Other", {"Black", "Cyan", "Magenta", "Yellow", "Red"});
  const std::string name = WriteCalibration("Target", kFourInks);
  Open(name);
  // After the toggle, OK gives the target a curves file, whose bytes serve as the baseline.
  logic_.ToggleCustom();
  ASSERT_TRUE(logic_.Ok());
  const std::vector<std::uint8_t> before = calibration_test::ReadBytes(CurvesFile(name));
  // The raw pointer is kept to show later that the import reloads the same object rather than
  // replacing it.
  KLT_CLASS* const object = calibration_.get();

  // Another ink count, this calibration itself and a calibration without curves all fail
  // and leave the file as it was.
  for (const std::string& refused : {other, name, std::string("Missing")}) {
    EXPECT_FALSE(logic_.ImportAll(refused)) << refused;
    EXPECT_EQ(services_.LastMessage(), "Curve importing failed") << refused;
    EXPECT_EQ(calibration_test::ReadBytes(CurvesFile(name)), before) << refused;
  }

  // The list is cleared so the next check sees only messages produced by the import.
  services_.messages.clear();
  logic_.SelectColour(1);
  ASSERT_TRUE(logic_.ImportAll(source));
  EXPECT_TRUE(services_.messages.empty());
  EXPECT_EQ(calibration_test::ReadBytes(CurvesFile(name)), calibration_test::ReadBytes(CurvesFile(source)));
  // The caller's object was reloaded in place and holds the imported curves.
  EXPECT_EQ(calibration_.get(), object);
  // 50% at entry 255 is 127.5 on the 0..255 scale of the custom curve's last point. The selected
  // ink stays 1 after the import.
  EXPECT_NEAR(calibration_->channels[2].curve[255], 50, 1e-3);
  EXPECT_NEAR(logic_.customCurve(2).y[31], 127.5f, 1e-3);
  EXPECT_NEAR(logic_.curves().curve(CalibrationCurvesLogic::kCustomSlot).y[31], 127.5f, 1e-3);
  EXPECT_EQ(logic_.current(), 1);
}

TEST_F(CurveDialogTest, ACalibrationBelowVersion600OnlyShowsWhyAndOkWritesNothing) {
  const std::string name = WriteCalibration("Old", kFourInks);
  // The calibration is built in memory rather than opened, and 599 is just below the version the
  // logic accepts.
  KLT_CLASS old;
  old.name = name;
  old.version = 599;
  logic_.SetCalibration(old);
  EXPECT_FALSE(logic_.valid());
  EXPECT_EQ(logic_.caption(), "Calibration not valid: version < 600");
  EXPECT_TRUE(logic_.rows().empty());
  EXPECT_FALSE(logic_.curves().curve(0).inUse());
  logic_.MoveSlider(CurvesSlider::kContrast, 15);
  logic_.ToggleCustom();
  // On an invalid calibration OK still reports success, but no curves file appears.
  EXPECT_TRUE(logic_.Ok());
  EXPECT_FALSE(std::filesystem::exists(CurvesFile(name)));
}

}  // namespace
