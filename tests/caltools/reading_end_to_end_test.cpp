// The reading windows from end to end, offscreen: a simulated Spectrolino on a
// pseudo-terminal reads a printed density test through the window into a calibration, and
// a simulated i1Pro 3 reads the printed chart in strips until the profile is made. The
// windows' timers are ticked by the test; the boxes' texts are read from the boxes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <cstdio>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "caltools/instrument_calls.h"
#include "caltools/instrument_state.h"
#include "caltools/reading/chart_reading_dialog.h"
#include "caltools/reading/density_test_dialog.h"
#include "caltools/swatch/color_box.h"
#include "tests/app/qt_test_application.h"
#include "tests/caltools/reading_test_support.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/instruments/bound_instruments.h"
#include "tests/support/instruments/instrument_models.h"
#include "tests/support/instruments/printed_sheets.h"
#include "tests/support/wait_for.h"

namespace {

using namespace caltools;
using calibration_test::SyntheticCalibration;
using test_support::WaitFor;

// Boxes per density-test row: a box's index is row * 25 + column, and the loops below check
// columns 1 to 24 as the test's steps.
constexpr int kColumns = 25;
using instrument_test::kSpectrolino;
using instrument_test::kI1Pro3;
// Passed to SetGridSize. In the current-patch arithmetic below, a chart row spans kPatchesPerRow +
// 1 = 29 entries, its first patch at offset 1.
constexpr int kPatchesPerRow = 28;

// The text the box's look shows, or an empty string when the look has none.
std::string ShownText(const ColorBox* box) { return box->look().text.value_or(""); }

// Formats lightness the way box 0 shows it, so the paper box can be compared with the printed
// paper patch.
std::string LightnessText(const Spectrum& spectrum) {
  float L = 0, a = 0, b = 0;
  PatchSpectrumToLab(spectrum, L, a, b);
  char text[32];
  std::snprintf(text, sizeof text, "L = %.1f", L);
  return text;
}

// Opens the named calibration with argument 4 and hands it to CloseCalibration when the object
// leaves scope; a null calibration is skipped. The arrow operator lets tests reach its members
// directly.
struct ClosingCalibration {
  std::unique_ptr<KLT_CLASS> calibration;
  explicit ClosingCalibration(std::string_view name) : calibration(OpenCalibration(name, 4)) {}
  ~ClosingCalibration() {
    if (calibration) CloseCalibration(std::move(calibration));
  }
  KLT_CLASS* operator->() const { return calibration.get(); }
};

// Walks the records in order, pairing each colour or paper patch with the next printed patch. Each
// pair must be measured and agree within 1e-3 in every sample, and the final count check requires
// as many such records as printed patches.
void ExpectSpectraOfSheet(const std::vector<PatchRecord>& records, const simulation::Sheet& sheet) {
  std::size_t next = 0;
  for (std::size_t index = 0; index < records.size(); ++index) {
    const PatchRecord& record = records[index];
    if (record.kind() != kPatchColour && record.kind() != kPatchPaper) continue;
    ASSERT_LT(next, sheet.patches.size());
    EXPECT_TRUE(record.measured()) << "patch " << index;
    const Spectrum stored = record.spectrum();
    const Spectrum& printed = sheet.patches[next++];
    for (std::size_t k = 0; k < stored.size(); ++k) ASSERT_NEAR(stored[k], printed[k], 1e-3) << index << " " << k;
  }
  EXPECT_EQ(next, sheet.patches.size());
}

// The instrument state is reset both before and after each test, so an instrument left open here
// does not reach the next test.
class ReadingEndToEndTest : public calibration_test::CalibrationFolderTest {
 protected:
  void SetUp() override {
    CalibrationFolderTest::SetUp();
    qt_test::EnsureApplication();
    ResetSpectroState();
    DensityTestReading::ClearBusy();
    ChartReading::ClearBusy();
  }
  void TearDown() override {
    ResetSpectroState();
    CalibrationFolderTest::TearDown();
  }

  // A version-700 calibration of four inks whose density test has just been printed (step
  // 1): the test's patches hold no readings yet.
  static std::string PrintedDensityTest() {
    SyntheticCalibration::Options options;
    options.name = "Offscreen";
    options.version = 700;
    options.state = 1;
    SyntheticCalibration::Write(options);
    // The edits and RunStep(1, 0) happen while this object holds the calibration open; its
    // destructor closes the calibration before the name is returned.
    ClosingCalibration calibration(options.name);
    for (PatchRecord& record : calibration->densityTest.records)
      if (record.kind() == kPatchColour || record.kind() == kPatchPaper) record.setSpectrum(Spectrum{});
    EXPECT_EQ(calibration->RunStep(1, 0), 1);
    return options.name;
  }

  // Opens and white-calibrates the configured instrument as the reading commands do.
  static void PrepareInstrument(const char* model, int port, int readingsPerCalibration) {
    // A nonzero OpenSpectro means success. The readings per calibration are set before the white
    // calibration that must follow.
    ASSERT_NE(OpenSpectro(model, port, kSpectroSpot), 0);
    SetSpectroReadingsPerCalibration(readingsPerCalibration);
    ASSERT_NE(CalibrateSpectro(), 0);
  }

  RecordingReadingHost host;
};

TEST_F(ReadingEndToEndTest, ASpectrolinoReadsThePrintedDensityTestIntoTheCalibration) {
  const std::string name = PrintedDensityTest();
  simulation::Sheet sheet;
  {
    ClosingCalibration calibration(name);
    // Built inside a scope, so the calibration is closed again before the dialog opens it by name.
    sheet = instrument_test::DensityTestSheet(*calibration.calibration);
  }
  // One paper patch plus 4 inks of 24 steps each: 97 patches.
  ASSERT_EQ(sheet.patches.size(), 1U + 4 * 24);
  instrument_test::SerialInstrumentOnPort spectrolino(kSpectrolino, 2, sheet);
  // Port 2 matches the simulated Spectrolino above. 385 readings per calibration leaves room for
  // all 97 patches, since each reading lowers the count left.
  PrepareInstrument(kSpectrolino, 2, 385);
  const std::unique_ptr<ReadingInstrument> instrument = MakeLayerReadingInstrument();

  DensityTestDialog dialog(name, *instrument, host, {});
  ASSERT_TRUE(dialog.logic().hasGrid());
  // Five rows: the paper row plus one row per ink.
  ASSERT_EQ(dialog.logic().rows(), 5);
  EXPECT_FALSE(dialog.stripSwitch()->isVisibleTo(&dialog)) << "the Spectrolino reads no strips";
  EXPECT_EQ(ShownText(dialog.box(0)), "Fabric");
  // Before any reading, the first ink row's name carries the "* " prefix.
  EXPECT_EQ(dialog.rowNameField(1)->text(), "* Black");

  // The operator reads the sheet patch by patch; each reading moves the frame on.
  for (std::size_t patch = 0; patch < sheet.patches.size(); ++patch) {
    SCOPED_TRACE(patch);
    // Remembers the frame's patch; after each button press the test ticks the reading timer by
    // hand until the frame moves. WaitFor bounds that loop.
    const int current = dialog.logic().currentPatch();
    ASSERT_TRUE(spectrolino.press());
    ASSERT_TRUE(WaitFor([&] {
      dialog.timerFired(DensityTestReading::kTimerId);
      return dialog.logic().currentPatch() != current;
    }));
  }
  // -1 after the last patch: nothing remains to be read.
  EXPECT_EQ(dialog.logic().currentPatch(), -1);

  EXPECT_EQ(ShownText(dialog.box(0)), LightnessText(sheet.patches[0]));
  const QRegularExpression percent("^[0-9]+%$");
  for (int row = 1; row < 5; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(ShownText(dialog.box(row * kColumns + 1)), "100%") << "the strongest step";
    // Starting at 101 lets the first step's 100 pass the non-increasing check.
    int previous = 101;
    for (int column = 1; column < kColumns; ++column) {
      const QString text = QString::fromStdString(ShownText(dialog.box(row * kColumns + column)));
      ASSERT_TRUE(percent.match(text).hasMatch()) << text.toStdString();
      const int value = text.chopped(1).toInt();
      EXPECT_LE(value, previous) << "column " << column;
      previous = value;
    }
    // A row's last step must fall below 50 percent.
    EXPECT_LT(previous, 50) << "the 1 % step";
    EXPECT_FALSE(dialog.rowNameField(row)->text().startsWith("* ")) << "the row is read";
    EXPECT_EQ(dialog.rowValueField(row)->text().toStdString(), dialog.logic().rowValue(row));
  }

  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Accepting after step 2 makes the host refill its list exactly once.
  EXPECT_EQ(host.refills, 1) << "step 2 done: the main window lists the calibration again";

  ClosingCalibration saved(name);
  ASSERT_NE(saved.calibration, nullptr) << GetCalibrationError();
  // Reopened from the store: state 2, the read spectra match the sheet, and all four channels are
  // marked measured.
  EXPECT_EQ(saved->parms.state, 2);
  ExpectSpectraOfSheet(saved->densityTest.records, sheet);
  for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(saved->channels[channel].measured, 1) << channel;
}

TEST_F(ReadingEndToEndTest, AnI1Pro3ReadsTheChartInStripsAndTheProfileIsMade) {
  SyntheticCalibration::Options options;
  options.name = "Strips";
  options.version = 700;
  options.state = 2;
  SyntheticCalibration::Write(options);
  simulation::Sheet sheet;
  int rows = 0;
  {
    // Steps 3 and 4: a mixing chart of 7 levels a side, 28 patches a row (its last row is
    // short), laid out and saved.
    ClosingCalibration calibration(options.name);
    // 7 levels a side and 28 patches a row; steps 3 and 4 must each return 1, or the calibration's
    // error text is printed.
    calibration->SetGridSize(7, kPatchesPerRow);
    ASSERT_EQ(calibration->RunStep(3, 0), 1) << GetCalibrationError();
    ASSERT_EQ(calibration->RunStep(4, 0), 1) << GetCalibrationError();
    sheet = instrument_test::CalibrationPageSheet(*calibration.calibration);
    rows = calibration->calibrationPage.header.rows;
  }
  // 7 * 7 * 7 * 3 = 1029 patches on the chart.
  ASSERT_EQ(sheet.patches.size(), 7U * 7 * 7 * 3);
  instrument_test::LibraryInstrument i1(kI1Pro3, sheet);
  // Port 1 and 405 readings per calibration for the i1Pro 3, whose readings go through the library
  // instrument above.
  PrepareInstrument(kI1Pro3, 1, 405);
  const std::unique_ptr<ReadingInstrument> instrument = MakeLayerReadingInstrument();
  // The host reports this calibration as the printer's, which the reload count at the end depends
  // on.
  host.printerCalibration = options.name;

  ChartReadingDialog dialog(options.name, *instrument, host);
  ASSERT_TRUE(dialog.logic().hasGrid());
  ASSERT_EQ(dialog.logic().rows(), rows);
  auto* stripSwitch = dialog.findChild<QCheckBox*>();
  ASSERT_TRUE(stripSwitch->isVisibleTo(&dialog));
  stripSwitch->setChecked(true);

  // A strip a row: the frame moves to the next row's first patch.
  const std::size_t strips = (sheet.patches.size() + kPatchesPerRow - 1) / kPatchesPerRow;
  for (std::size_t strip = 0; strip < strips; ++strip) {
    SCOPED_TRACE(strip);
    const int current = dialog.logic().currentPatch();
    i1.press();
    ASSERT_TRUE(WaitFor([&] {
      dialog.timerFired(ChartReading::kReadingTimerId);
      return dialog.logic().currentPatch() != current;
    }));
    // A hidden status means the strip was taken; a refused strip shows its text here, and the
    // message prints it.
    EXPECT_FALSE(dialog.status()->isVisibleTo(&dialog)) << dialog.status()->text().toStdString();
    const int next = dialog.logic().currentPatch();
    // After a strip the frame is either done (-1) or at offset 1 of a 29-entry row. For example,
    // row 2 starts at 2 * 29 + 1 = 59, and 59 % 29 == 1.
    EXPECT_TRUE(next == -1 || next % (kPatchesPerRow + 1) == 1) << current << " -> " << next;
    if (next >= 0) {
      // The tab follows the frame at 30 rows a page: patch 30 * 29 + 1 = 871 is row 30, which lies
      // on tab 1.
      EXPECT_EQ(dialog.tabs()->currentIndex(), next / (kPatchesPerRow + 1) / 30) << "the frame's page";
    }
  }
  EXPECT_EQ(dialog.logic().currentPatch(), -1);

  dialog.accept();
  // Accept starts profiling, which hides OK and shows the generating status.
  ASSERT_TRUE(dialog.logic().profiling()) << dialog.status()->text().toStdString();
  EXPECT_FALSE(dialog.okButton()->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.status()->text(), "Generating calibration profile:");
  // A single progress tick; if profiling has not finished yet, the percent label must read
  // "<number> %".
  dialog.timerFired(ChartReading::kProgressTimerId);
  if (dialog.logic().profiling()) {
    EXPECT_TRUE(QRegularExpression("^[0-9]+ %$").match(dialog.percent()->text()).hasMatch())
        << dialog.percent()->text().toStdString();
  }
  ASSERT_TRUE(WaitFor([&] {
    dialog.timerFired(ChartReading::kProgressTimerId);
    return dialog.result() == QDialog::Accepted;
  }));
  // The host named this calibration as the printer's, so finishing reloads it exactly once.
  EXPECT_EQ(host.reloads, 1) << "the printer prints with this calibration";

  ClosingCalibration saved(options.name);
  ASSERT_NE(saved.calibration, nullptr) << GetCalibrationError();
  // State 5 after profiling, and the chart spectra saved in the calibration match the sheet.
  EXPECT_EQ(saved->parms.state, 5);
  ExpectSpectraOfSheet(saved->calibrationPage.records, sheet);
}

}  // namespace
