/*
 * Tests how the wizard opens the curve editor and the light-colour mixing dialog for one ink row,
 * and how it applies the result. CurveCalibration stands in for a four-ink calibration: it keeps
 * every curve buffer the wizard writes and can be made to refuse the write. RunWizardCurveEdit and
 * RunWizardMixingEdit are driven either by a callback acting on the editor logic or by the real
 * modal dialog, which widget_testing answers. RecordingDialogServices collects the messages shown,
 * so each test checks what was written, what the row shows and what the operator was told.
 */
#include "caltools/wizard/wizard_edit_runs.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calibration/store/calibration_store.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/recording_dialog_services.h"
#include "tests/support/widget_testing.h"

namespace caltools {
namespace {

// Four inks in memory: ink i's curve samples are i + k, its measured curve has 5 readings,
// and the curves the wizard writes are kept.
class CurveCalibration : public KLT_CLASS {
 public:
  // The density test is sized 25 steps by 5 rows before any record is touched, and record(ink + 1,
  // 0) writes each ink's header into column 0 of rows 1 to 4.
  CurveCalibration() {
    version = 700;
    channelCount = 4;
    const char* names[] = {"Black", "Cyan", "Magenta", "Yellow"};
    densityTest.header.stepsPerRow = 25;
    densityTest.header.rows = 5;
    densityTest.records.resize(25 * 5);
    for (int ink = 0; ink < 4; ++ink) {
      channels[static_cast<std::size_t>(ink)].SetName(names[ink]);
      channels[static_cast<std::size_t>(ink)].curveState = 0;
      densityTest.record(ink + 1, 0)->makeInkHeader(70 + ink, 0, names[ink]);
    }
  }
  void GetLinearCurveSamples(int, int count, std::span<float>, std::span<float> ys) override {
    for (int i = 0; i < count; ++i) ys[static_cast<std::size_t>(i)] = static_cast<float>(i);
  }
  // Sample i of ink k is i + k, capped at 255, so Magenta (ink 2) starts at 2, which is what the
  // sampled slot shows.
  void GetInkCurveSamples(int ink, int count, std::span<float>, std::span<float> ys) override {
    for (int i = 0; i < count; ++i) ys[static_cast<std::size_t>(i)] = static_cast<float>(std::min(255, i + ink));
  }
  // Gives five readings at x = y = 0, 60, 120, 180, 240, so the readings slot has a count of 5 and
  // a y[4] of 240.
  int GetInkDensityCurve(int, std::span<float, 25> xs, std::span<float, 25> ys) override {
    for (int i = 0; i < 5; ++i) xs[static_cast<std::size_t>(i)] = ys[static_cast<std::size_t>(i)] = 60.0f * i;
    return 5;
  }
  // Keeps a copy of every buffer and counts each call, even a refused one. A refusal sets the
  // calibration error text that the wizard then reports, and returns 0.
  int WriteCurves(std::span<const std::uint8_t> records) override {
    written.assign(records.begin(), records.end());
    ++writes;
    if (refuseWrite) SetCalibrationError("Cannot write file 'curves': disk full");
    return refuseWrite ? 0 : 1;
  }

  std::vector<std::uint8_t> written;
  int writes = 0;
  bool refuseWrite = false;
};

// Reads one float from the written buffer. Each ink's block is 1280 bytes and its samples are
// 4-byte floats from byte 4, so ink 2 sample 255 starts at 2560 + 4 + 1020 = 3584. memcpy avoids
// reading a float from an unaligned address.
float WrittenValue(const std::vector<std::uint8_t>& buffer, int ink, int sample) {
  float value = 0;
  std::memcpy(&value, buffer.data() + 1280 * ink + 4 + 4 * sample, 4);
  return value;
}

class WizardEditRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qt_test::EnsureApplication();
    // Loads the curve blocks before each test, because the editor takes the row's type and custom
    // values from them.
    wizard.LoadCurveBlocks();
  }
  CurveCalibration calibration;
  CalibrationWizard wizard{calibration, 1000};
  RecordingDialogServices services;
};

TEST_F(WizardEditRunsTest, CurveEditorGetsTheInksCurvesAndOkWritesEveryBlock) {
  bool ran = false;
  const bool applied = RunWizardCurveEdit(wizard, 2, services, [&](CurveEditorLogic& logic) {
    ran = true;
    EXPECT_EQ(logic.caption(), "Magenta");
    EXPECT_EQ(logic.type(), CurveEditorLogic::kSampled);
    EXPECT_TRUE(logic.okEnabled());
    EXPECT_TRUE(logic.sampledEnabled());  // the measured readings are there
    const CurveModel& curves = logic.curves();
    EXPECT_EQ(curves.curve(CurveEditorLogic::kReadingsSlot).count, 5);
    EXPECT_FLOAT_EQ(curves.curve(CurveEditorLogic::kReadingsSlot).y[4], 240);
    EXPECT_FLOAT_EQ(curves.curve(CurveEditorLogic::kSampledSlot).y[0], 2);  // the ink's samples
    EXPECT_FLOAT_EQ(curves.curve(CurveEditorLogic::kCustomSlot).y[20], 255);  // the block's values
    logic.ChooseType(CurveEditorLogic::kCustom);
    return true;
  });
  ASSERT_TRUE(ran);
  EXPECT_TRUE(applied);
  EXPECT_TRUE(services.messages.empty());
  EXPECT_EQ(wizard.curveBlock(2).type, CurveEditorLogic::kCustom);
  // The wizard writes all 16 blocks, not only this calibration's four inks. The first byte of each
  // block holds its type, which is 2 only for the edited ink.
  ASSERT_EQ(calibration.written.size(), 16u * 1280u);
  for (int ink = 0; ink < 16; ++ink)
    EXPECT_EQ(calibration.written[static_cast<std::size_t>(1280 * ink)], ink == 2 ? 2 : 0) << "ink " << ink;
  // The block's curve in percent: 255 is 100 %.
  EXPECT_FLOAT_EQ(WrittenValue(calibration.written, 2, 255), 100.0f);
  // 51 of 255 is 20 %, checked within 0.01 because the conversion is done in float.
  EXPECT_NEAR(WrittenValue(calibration.written, 2, 51), 20.0f, 0.01f);
  EXPECT_FLOAT_EQ(WrittenValue(calibration.written, 0, 255), 100.0f);
}

TEST_F(WizardEditRunsTest, CancelWritesNothing) {
  const bool applied = RunWizardCurveEdit(wizard, 1, services, [](CurveEditorLogic& logic) {
    logic.ChooseType(CurveEditorLogic::kLinear);
    return false;
  });
  EXPECT_FALSE(applied);
  // A callback that returns false is a cancel: nothing is written and the block keeps type 0.
  EXPECT_EQ(calibration.writes, 0);
  EXPECT_EQ(wizard.curveBlock(1).type, 0);
}

TEST_F(WizardEditRunsTest, TheCurveIsReadOnlyFromTheChartSteps) {
  struct Case {
    int locks;
    bool editable;
  };
  // Zero or two locked steps leave the curve editable; three or more disable OK and add " - Read
  // only" to the caption.
  for (const Case c : {Case{0, true}, Case{2, true}, Case{3, false}, Case{5, false}}) {
    CalibrationWizard stepped(calibration, 1000);
    for (int i = 0; i < c.locks; ++i) stepped.LockStep();
    // Starts at the opposite of the expected value, so a callback that never runs fails the check.
    bool editable = !c.editable;
    std::string caption;
    (void)RunWizardCurveEdit(stepped, 0, services, [&](CurveEditorLogic& logic) {
      editable = logic.okEnabled();
      caption = logic.caption();
      return false;
    });
    EXPECT_EQ(editable, c.editable) << "working step " << c.locks;
    EXPECT_EQ(caption, c.editable ? "Black" : "Black - Read only") << "working step " << c.locks;
  }
}

TEST_F(WizardEditRunsTest, ARefusedWriteIsReportedWithTheCalibrationsReason) {
  calibration.refuseWrite = true;
  const bool applied = RunWizardCurveEdit(wizard, 3, services, [](CurveEditorLogic& logic) {
    logic.ChooseType(CurveEditorLogic::kLinear);
    return true;
  });
  EXPECT_TRUE(applied);  // the row shows the type the operator chose
  // The refused write produces exactly one error message, which carries the calibration's own
  // error text.
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "Cannot write file 'curves': disk full");
  EXPECT_EQ(services.messages[0].icon, MessageIcon::kError);
}

TEST_F(WizardEditRunsTest, TheCurveEditorDialogRunsModalAndOkTakesTheChosenType) {
  // The answer runs once the dialog is modal: it clicks the radio button named "linear" and then
  // accepts, as OK would.
  widget_testing::AnswerNextModal([](QWidget* modal) {
    modal->findChild<QRadioButton*>("linear")->click();
    static_cast<QDialog*>(modal)->accept();
  });
  EXPECT_TRUE(RunWizardCurveEdit(wizard, 1, services, CurveEditorDialogRunner(nullptr)));
  EXPECT_EQ(wizard.curveBlock(1).type, CurveEditorLogic::kLinear);
  // Byte 1280 is the first byte of ink 1's block, which holds its type; at() throws, and so fails
  // the test, if the buffer is shorter.
  EXPECT_EQ(calibration.written.at(1280), 1);
}

void TypeInto(QLineEdit* field, const char* text) {
  // Selecting everything first makes the typed text replace the field's contents instead of being
  // added to them.
  field->selectAll();
  QTest::keyClicks(field, text);
}

class WizardMixingTest : public WizardEditRunsTest {
 protected:
  void SetUp() override {
    WizardEditRunsTest::SetUp();
    // Channel 1 names mix records 3 and 5. Record 3 starts with a peak output of 60, so any change
    // to it shows.
    calibration.channels[1].toneInks = {3, 5, 0, 0};
    calibration.mixParms[3].peakOutput = 60;
    // Ink 2 names mix records the calibration does not have.
    calibration.channels[2].toneInks = {200, 201, 0, 0};
  }
};

TEST_F(WizardMixingTest, OkStoresTheMixAndTheFieldShowsTheTablesDensity) {
  widget_testing::AnswerNextModal([](QWidget* modal) {
    TypeInto(modal->findChild<QLineEdit*>("darkPeakDensity"), "45");
    static_cast<QDialog*>(modal)->accept();
  });
  // The returned field text is the table's density for the row, not the 45 that was typed, while
  // record 3's peak output takes the 45.
  EXPECT_EQ(RunWizardMixingEdit(wizard, 1, services, LightColourDialogRunner(nullptr)), "71");
  EXPECT_FLOAT_EQ(calibration.mixParms[3].peakOutput, 45);
  EXPECT_TRUE(services.messages.empty());
}

TEST_F(WizardMixingTest, CancelKeepsTheMixAndARefusalIsReported) {
  widget_testing::AnswerNextModal([](QWidget* modal) {
    TypeInto(modal->findChild<QLineEdit*>("darkPeakDensity"), "45");
    static_cast<QDialog*>(modal)->reject();
  });
  EXPECT_EQ(RunWizardMixingEdit(wizard, 1, services, LightColourDialogRunner(nullptr)), "71");
  // Rejecting the dialog leaves record 3 at 60 and shows no message.
  EXPECT_FLOAT_EQ(calibration.mixParms[3].peakOutput, 60);
  EXPECT_TRUE(services.messages.empty());

  // Whatever the end, the field shows the ink's density from the table, also for a
  // custom curve whose field showed the curve's maximum.
  CurveBlock custom;
  custom.type = CurveEditorLogic::kCustom;
  custom.values.fill(127);
  // A custom curve of 127 everywhere is about 49.8 % of 255, so the row shows 50 until the mixing
  // edit runs.
  ASSERT_EQ(wizard.ApplyCurveEdit(2, custom), 1);
  ASSERT_EQ(wizard.MaxDensityText(2), "50");
  EXPECT_EQ(RunWizardMixingEdit(wizard, 2, services, LightColourDialogRunner(nullptr)), "72");
  ASSERT_EQ(services.messages.size(), 1u);
  // Channel 2's mix records 200 and 201 do not exist. This is reported once, and the field still
  // returns the table's density.
  EXPECT_EQ(services.messages[0].text, "The channel Magenta names no mix record of the calibration.");
}

}  // namespace
}  // namespace caltools
