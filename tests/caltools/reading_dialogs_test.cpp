// The reading windows offscreen: the density test read through the window's own timer
// from a scripted instrument, the boxes' texts read from the boxes; the chart's tab pages,
// a refused strip and the profile computation; the calibration picker's OK.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "calibration/factory/calibration_factory.h"
#include "caltools/calibration_picker/calibration_picker_dialog.h"
#include "caltools/instrument_calls.h"
#include "caltools/reading/chart_reading_dialog.h"
#include "caltools/reading/density_test_dialog.h"
#include "caltools/swatch/color_box.h"
#include "tests/app/qt_test_application.h"
#include "tests/caltools/reading_test_support.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/wait_for.h"

namespace {

using namespace caltools;
using calibration_test::SyntheticCalibration;

using test_support::kDeadlineMs;

// The text the box's look shows, or an empty string when the look has none.
std::string BoxText(const ColorBox* box) { return box->look().text.value_or(""); }

// A version-700 calibration of that name, at calibration step `state`.
void WriteCalibration(const char* name, int state) {
  // Only the name, version and state are set; the dialogs below open the calibration by that same
  // name.
  SyntheticCalibration::Options options;
  options.name = name;
  options.version = 700;
  options.state = state;
  SyntheticCalibration::Write(options);
}

// Each test gets a calibration folder and a Qt application, and the busy state of both reading
// kinds is reset, so one test's dialog cannot leave a reading marked busy for the next.
class ReadingDialogsTest : public calibration_test::CalibrationFolderTest {
 protected:
  void SetUp() override {
    CalibrationFolderTest::SetUp();
    qt_test::EnsureApplication();
    DensityTestReading::ClearBusy();
    ChartReading::ClearBusy();
  }

  // Both members are public so each test can script the instrument and read back what the host
  // recorded.
  ScriptedReadingInstrument instrument;
  RecordingReadingHost host;
};

// Before any reading: box 0 shows "Fabric", box 1 shows "100%", and the row name field mirrors the
// logic's row name and cannot be edited. The strip switch is shown because the capabilities
// include kSpectroStrip.
TEST_F(ReadingDialogsTest, TheDensityTestFillsItsBoxesThroughTheTimer) {
  WriteCalibration("Window", 1);
  instrument.capabilities = kSpectroSpot | kSpectroStrip;

  DensityTestDialog dialog("Window", instrument, host, {});
  EXPECT_EQ(dialog.windowTitle(), "Read density test: Window");
  ASSERT_NE(dialog.box(0), nullptr);
  EXPECT_EQ(BoxText(dialog.box(0)), "Fabric");
  EXPECT_EQ(dialog.box(0)->identifier(), 30000);
  EXPECT_EQ(dialog.box(1)->identifier(), 10001);
  EXPECT_EQ(BoxText(dialog.box(1)), "100%");
  EXPECT_EQ(dialog.rowNameField(1)->text().toStdString(), dialog.logic().rowName(1));
  EXPECT_TRUE(dialog.rowNameField(1)->isReadOnly());
  EXPECT_TRUE(dialog.stripSwitch()->isVisibleTo(&dialog));

  dialog.stripSwitch()->setChecked(true);
  // Turning on strips sets a scan mode of 24 on the instrument, the same count as the spectra of
  // the row strip built below.
  EXPECT_EQ(instrument.scanMode, 24);
  std::vector<ScriptedSpectrum> row;
  for (int column = 1; column < 25; ++column) {
    // Record 25 + column is row 1, columns 1 to 24, of the 25-wide grid. Copying the spectra
    // already stored there means reading them back changes nothing.
    const Spectrum spectrum = dialog.logic().record(25 + column)->spectrum();
    row.push_back({});
    std::copy(spectrum.begin(), spectrum.end(), row.back().begin());
  }
  // Two scripted strips: one sample for box 0, then the 24 samples of row 1. After both, the
  // current patch is 51 = 2 * 25 + 1, the first patch of row 2.
  instrument.strips = {{SpectrumOfLightness(90)}, row};
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.logic().currentPatch() == 51; }, kDeadlineMs));
  // SpectrumOfLightness(90) yields a lightness at or just above 90, which shows with one decimal
  // as "L = 90.0".
  EXPECT_EQ(BoxText(dialog.box(0)), "L = 90.0");
  EXPECT_EQ(BoxText(dialog.box(26)), "100%");
  // The selection frame has moved to box 51 and no longer rests on box 26.
  EXPECT_TRUE(dialog.box(51)->selected());
  EXPECT_FALSE(dialog.box(26)->selected());
  EXPECT_EQ(dialog.rowNameField(1)->text().toStdString(), dialog.logic().rowName(1));
  EXPECT_FALSE(dialog.rowNameField(1)->text().startsWith("* "));

  // Return in a limit field keeps the value within 0..100.
  dialog.rowValueField(2)->setText("150");
  // Return clamps the typed 150 down to 100.
  QTest::keyClick(dialog.rowValueField(2), Qt::Key_Return);
  EXPECT_EQ(dialog.rowValueField(2)->text(), "100");
  // Return must not accept the dialog: either it is still visible, or its result is still 0.
  EXPECT_TRUE(dialog.isVisible() || !dialog.result());
}

// Every button the window shows does something: a scanning table gets no button of its
// own, whatever else the instrument can do.
TEST_F(ReadingDialogsTest, TheDensityTestShowsOnlyButtonsWithAnAction) {
  WriteCalibration("Table", 1);
  const struct {
    int capabilities;
    bool curves;
    std::vector<QString> buttons;
  } cases[] = {
      {kSpectroSpot | kSpectroTable, false, {"OK", "Close"}},
      {kSpectroSpot | kSpectroTable | kSpectroStrip, true, {"OK", "Close", "Curves ..."}},
      {kSpectroSpot, true, {"OK", "Close", "Curves ..."}},
  };
  // Only visible push buttons are collected, and their order is ignored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capabilities);
    instrument.capabilities = c.capabilities;
    DensityTestDialog::CurvesRunner curves;
    // A default-constructed CurvesRunner is empty; only a set runner lets "Curves ..." appear. The
    // lambda itself is never run here.
    if (c.curves) curves = [](KLT_CLASS&, QWidget*) { return false; };
    DensityTestDialog dialog("Table", instrument, host, curves);
    ASSERT_NE(dialog.box(0), nullptr);
    std::vector<QString> shown;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
      if (button->isVisibleTo(&dialog)) shown.push_back(button->text());
    EXPECT_THAT(shown, testing::UnorderedElementsAreArray(c.buttons));
    // The strip switch shows exactly when the capabilities include kSpectroStrip, whether or not a
    // table is present.
    EXPECT_EQ(dialog.stripSwitch()->isVisibleTo(&dialog), (c.capabilities & kSpectroStrip) != 0);
  }
}

TEST_F(ReadingDialogsTest, TheChartShowsItsPagesAndFollowsTheComputation) {
  // A KLT_CLASS whose RunStep always returns 0 and whose GetProgress always reports 64 percent,
  // along with a state the test sets later to end the computation.
  struct Engine : KLT_CLASS {
    int progressState = 0;
    int RunStep(int, std::uint8_t) override { return 0; }
    int GetProgress(int& percent) override {
      percent = 64;
      return progressState;
    }
  };
  // Set inside the factory lambda, so the test can reach the instance the dialog owns once the
  // factory has run.
  Engine* engine = nullptr;
  instrument.capabilities = kSpectroStrip;
  ChartReadingDialog dialog("Chart", instrument, host, nullptr, [&](std::string_view) {
    auto calibration = std::make_unique<Engine>();
    CalibrationPage& page = calibration->calibrationPage;
    // 35 rows of 5 records each. Column 0 of every row is a label ("--" for row 0, "R<n>"
    // otherwise), and columns 1 to 4 are one-byte patches.
    page.header = {.columns = 5, .rows = 35};
    page.records.resize(35 * 5);
    for (int row = 0; row < 35; ++row) {
      page.records[static_cast<std::size_t>(row * 5)].makeLabel(row == 0 ? "--" : "R" + std::to_string(row));
      for (int column = 1; column < 5; ++column)
        page.records[static_cast<std::size_t>(row * 5 + column)].makePatch(std::vector<std::uint8_t>{1});
    }
    engine = calibration.get();
    return std::unique_ptr<KLT_CLASS>(std::move(calibration));
  });
  // Each tab is titled with the first and last row label it holds: rows R1 to R29 on the first
  // tab, R30 to R34 on the second.
  ASSERT_EQ(dialog.tabs()->count(), 2);
  EXPECT_EQ(dialog.tabs()->tabText(0), "R1 R29");
  EXPECT_EQ(dialog.tabs()->tabText(1), "R30 R34");
  // Box 34 * 5 + 1 = 171 is the first patch of the last row, so it must sit on the second tab's
  // page.
  ASSERT_NE(dialog.box(34 * 5 + 1), nullptr);
  EXPECT_EQ(dialog.box(34 * 5 + 1)->parentWidget(), dialog.tabs()->widget(1));

  // Patches of row 0 come first here (its label is the only header).
  dialog.findChild<QCheckBox*>()->setChecked(true);
  // With strips on, the scan mode equals the 4 patches of a row.
  EXPECT_EQ(instrument.scanMode, 4);
  // One strip of 3 samples where 4 are expected is refused, and the status shows the sample count
  // it got.
  instrument.strips = {std::vector<ScriptedSpectrum>(3, SpectrumOfLightness(50))};
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.status()->isVisibleTo(&dialog); }, kDeadlineMs));
  EXPECT_EQ(dialog.status()->text(), "WRONG reading (3 samples)");

  // Accept starts the computation: the OK button hides, the percent label shows GetProgress's "64
  // %", and the dialog ends Accepted once the state turns to 1.
  dialog.accept();
  EXPECT_FALSE(dialog.okButton()->isVisibleTo(&dialog));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.percent()->text() == "64 %"; }, kDeadlineMs));
  engine->progressState = 1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, kDeadlineMs));
}

// The calibration is at step 2: Prepare with {3, 600} lists nothing, while {1, 600} lists it,
// selects it and enables OK.
TEST_F(ReadingDialogsTest, ThePickerEnablesOkOnceACalibrationIsChosen) {
  WriteCalibration("Only at step 2", 2);

  CalibrationPickerDialog picker;
  ASSERT_TRUE(picker.Prepare("Only at step 2", {3, 600}));
  EXPECT_EQ(picker.calibrations()->count(), 0);
  ASSERT_TRUE(picker.Prepare("Only at step 2", {1, 600}));
  EXPECT_EQ(picker.calibrations()->currentText(), "Only at step 2");
  EXPECT_TRUE(picker.okButton()->isEnabled());
  // Preparing for a name that is not in the list leaves nothing chosen and OK disabled, until an
  // index is set by hand.
  ASSERT_TRUE(picker.Prepare("Another", {1, 600}));
  EXPECT_FALSE(picker.okButton()->isEnabled());
  picker.calibrations()->setCurrentIndex(0);
  EXPECT_TRUE(picker.okButton()->isEnabled());
  EXPECT_EQ(picker.chosenName(), "Only at step 2");

  ChartNameDialog name;
  EXPECT_EQ(name.windowTitle(), "Insert the new chart name");
  // The chart name is the field's text as typed.
  name.nameField()->setText("Pantone 2026");
  EXPECT_EQ(name.chartName(), "Pantone 2026");
}

}  // namespace
