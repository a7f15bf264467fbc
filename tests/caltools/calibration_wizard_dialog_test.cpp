/*
 * Drives the wizard dialog through its widgets against a synthetic version-700 calibration written
 * to the fixture's folder and held open in held. Printing, instruments and messages go to
 * recording objects. context.runReading logs each reading and then runs duringReading, so a test
 * can change the files on disk the way a reading window would. Tests click buttons and edit
 * fields, then check widget enables, the held object's parms and the copy reopened from disk by
 * Reopened(). A dialog takes held by reference and may hold a different object after a reading, so
 * TearDown closes whatever is held last.
 */
#include "caltools/wizard/calibration_wizard_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calibration/factory/calibration_factory.h"
#include "caltools/curves/curve_model.h"
#include "caltools/instrument_calls.h"
#include "caltools/wizard/edit_grab_field.h"
#include "caltools/wizard/wizard_ramp_window.h"
#include "tests/app/qt_test_application.h"
#include "tests/caltools/reading_test_support.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/recording_dialog_services.h"

namespace caltools {
namespace {

using calibration_test::SyntheticCalibration;

// One page handed to the printer: its description, the page text and whether it was queued as an
// internal job.
struct QueuedPage {
  std::string description;
  std::string page;
  bool internal = false;
};

class RecordingPrinter : public WizardPrinter {
 public:
  // Returns a zero-filled settings buffer of fixed size for any printer name, so the wizard always
  // finds settings to print with.
  std::optional<std::vector<std::uint8_t>> ReadSettings(std::string_view) override {
    return std::vector<std::uint8_t>(252, 0);
  }
  // Records each page and reports success, so the print tests can inspect what the wizard queued
  // and in what order.
  bool QueuePage(std::string_view description, std::span<const std::uint8_t>, const std::string& page,
                 bool internalJob) override {
    pages.push_back({std::string(description), page, internalJob});
    return true;
  }
  // Logged as "<size> <name>"; the print test expects "1 Wizard".
  void PrintDensityTest(int size, const std::string& calibrationName) override {
    densityTests.push_back(std::to_string(size) + " " + calibrationName);
  }
  std::vector<QueuedPage> pages;
  std::vector<std::string> densityTests;
};

// No instrument configured: the reading window runs without one.
class AbsentInstrument : public WizardInstrument {
 public:
  // Reports the not-installed marker and port 0, and Open returns false, so nothing is ever
  // measured through this object.
  void ReadSettings(std::string& name, int& port) override {
    name = kSpectroNotInstalled;
    port = 0;
  }
  int Capabilities(const std::string&) override { return 0; }
  bool Open(const std::string&, int, int) override { return false; }
  void SetReadingsPerCalibration(int) override {}
  bool NeedsZeroCalibration() override { return false; }
  void ZeroCalibrate() override {}
  void SetTableOption(int) override {}
  bool NeedsCalibration() override { return false; }
  bool Calibrate() override { return true; }
  // closes counts Close calls; the density reading test expects exactly one, so the dialog closes
  // the instrument once per reading.
  void Close() override { ++closes; }
  int closes = 0;
};

// Name used for every calibration the fixture writes and reopens.
constexpr char kName[] = "Wizard";

class CalibrationWizardDialogTest : public calibration_test::CalibrationFolderTest {
 protected:
  // The base SetUp must run first so the folder exists before Write(2) puts a step-2 calibration
  // there; the Qt application must exist before any dialog is built.
  void SetUp() override {
    CalibrationFolderTest::SetUp();
    qt_test::EnsureApplication();
    Write(2);
    // A wide page keeps the detail presets at their full sizes unless a test narrows it.
    context.pageWidthMm = 1000;
    context.services = &services;
    // A fixed clock, so the colour page text, which carries the print time, can be matched
    // exactly.
    context.localTime = [] {
      std::tm time{};
      time.tm_year = 126;
      time.tm_mon = 11;
      time.tm_mday = 3;
      time.tm_wday = 4;
      time.tm_hour = 9;
      time.tm_min = 5;
      time.tm_sec = 7;
      return time;
    };
    // Instead of opening a reading window, each reading is logged as "density <name>" or "chart
    // <name>", and then the test's duringReading hook runs, if set.
    context.runReading = [this](WizardReading reading, const std::string& name, QWidget*) {
      readings.push_back((reading == WizardReading::kDensityTest ? "density " : "chart ") + name);
      if (duringReading) duringReading();
    };
  }
  // held may have been replaced by a dialog, so it is closed here rather than at the end of each
  // test; the base TearDown runs last.
  void TearDown() override {
    if (held) CloseCalibration(std::move(held));
    CalibrationFolderTest::TearDown();
  }

  // A version-700 calibration of four channels, two with a light ink, at the given step.
  void Write(int state) {
    // The held object is closed before the file is rewritten and reopened, so this fixture never
    // holds two objects for kName at once.
    if (held) CloseCalibration(std::move(held));
    SyntheticCalibration::Options options;
    options.name = kName;
    options.version = 700;
    options.inks = {"Black", "Cyan", "Magenta", "Yellow", "Light Cyan", "Light Magenta"};
    options.state = state;
    // A calibration page grid is written only for steps 4 and up, once the chart steps have run.
    options.calibrationPageGrid = state >= 4 ? 3 : 0;
    SyntheticCalibration::Write(options);
    held = OpenCalibration(kName, 4);
    ASSERT_NE(held, nullptr);
  }

  // Reads kName back from disk, so a test checks what OK or Cancel left in the files rather than
  // what the dialog holds.
  static std::unique_ptr<KLT_CLASS> Reopened() { return OpenCalibration(kName, 4); }

  RecordingPrinter printer;
  AbsentInstrument instrument;
  ScriptedReadingInstrument readingInstrument;
  RecordingReadingHost readingHost;
  RecordingDialogServices services;
  // context borrows the recording objects by reference; SetUp fills in the other fields, and tests
  // replace open, close, runCurveEditor or runMixing as they need.
  WizardRunContext context{.printer = printer,
                           .instrument = instrument,
                           .readingInstrument = readingInstrument,
                           .readingHost = readingHost};
  // The calibration lent to each dialog; a dialog can swap it for a reopened object after a
  // reading.
  std::unique_ptr<KLT_CLASS> held;
  std::vector<std::string> readings;
  // Run by runReading after it logs; empty unless a test sets it.
  std::function<void()> duringReading;
};

std::string Text(const QLabel* label) { return label->text().toStdString(); }

TEST_F(CalibrationWizardDialogTest, RowsShowEveryInkAndTheStepsDecideWhatMayChange) {
  // Only a sampled ink's maximum density comes from the density test and may be edited.
  constexpr int kSampled = 1;
  // All inks are made linear except kSampled, so only one row has a maximum taken from the density
  // test.
  for (int ink = 0; ink < held->channelCount; ++ink) held->channels[static_cast<std::size_t>(ink)].curveState = 1;
  held->channels[kSampled].curveState = 0;
  CalibrationWizardDialog dialog(held, context);
  EXPECT_EQ(dialog.windowTitle(), "Calibration Wizard (V 7.00)");
  // Six inks are written but only four rows are shown; the light inks get no row of their own.
  ASSERT_EQ(dialog.inkRowCount(), held->channelCount);
  ASSERT_EQ(dialog.inkRowCount(), 4);
  for (int ink = 0; ink < 4; ++ink) {
    const CalibrationWizardDialog::InkRow& row = dialog.inkRow(ink);
    EXPECT_EQ(row.name->text().toStdString(), held->channels[static_cast<std::size_t>(ink)].name) << ink;
    EXPECT_FALSE(row.name->isEnabled()) << "no spot ink: no name to give";
    // Row 0 has no extra black field; every other row has one.
    EXPECT_EQ(row.extraBlack != nullptr, ink != 0) << ink;
    // Cyan and Magenta have light inks to mix with.
    const std::string& name = held->channels[static_cast<std::size_t>(ink)].name;
    EXPECT_EQ(row.mixing->isVisibleTo(&dialog), name == "Cyan" || name == "Magenta") << name;
    EXPECT_EQ(Text(row.linearisation), ink == kSampled ? "Sampled" : "Linear") << ink;
    // The sampled row shows the ink limit of its density test record, record(ink + 1, 0); linear
    // rows show 100.
    EXPECT_EQ(row.maxDensity->text().toStdString(),
              ink == kSampled ? std::to_string(held->densityTest.record(ink + 1, 0)->inkLimit()) : "100")
        << ink;
  }
  // Step labels are padded with one space on each side.
  EXPECT_EQ(Text(dialog.calibrationStepText()), " 2 ");

  const auto enabled = [&](WizardButton which) { return dialog.button(which)->isEnabled(); };
  struct Case {
    int workingStep;
    bool printDensity, readDensity, colourPage, settings;
  };
  // Unlocked down to 0, then locked up to 5 and once more.
  const Case cases[] = {{2, false, true, true, true},   {1, true, true, true, true},
                        {0, true, true, true, true},    {1, true, true, true, true},
                        {2, false, true, true, true},   {3, false, false, true, false},
                        {4, false, false, false, false}, {5, false, false, false, false},
                        {5, false, false, false, false}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Clicks on rows 1 and 2 unlock from 2 to 1 to 0; from row 3 on, each click locks one step up.
    if (i == 1 || i == 2) dialog.button(WizardButton::kUnlockStep)->click();
    if (i >= 3) dialog.button(WizardButton::kLockStep)->click();
    EXPECT_EQ(Text(dialog.workingStepText()), " " + std::to_string(c.workingStep) + " ");
    // Per the table, printing the density test needs working step 1 or lower, reading it step 2 or
    // lower, the colour page step 3 or lower and the chart settings step 2 or lower.
    EXPECT_EQ(enabled(WizardButton::kPrintDensityTest), c.printDensity) << c.workingStep;
    EXPECT_EQ(enabled(WizardButton::kReadDensityTest), c.readDensity) << c.workingStep;
    EXPECT_EQ(enabled(WizardButton::kPrintColourPage), c.colourPage) << c.workingStep;
    EXPECT_EQ(enabled(WizardButton::kReadColourPage), c.colourPage) << c.workingStep;
    for (const QWidget* setting : {static_cast<QWidget*>(dialog.inkLimitBox()), static_cast<QWidget*>(dialog.ucrBox()),
                                   static_cast<QWidget*>(dialog.detailBox())})
      EXPECT_EQ(setting->isEnabled(), c.settings) << c.workingStep;
    EXPECT_EQ(dialog.extraBlackLevelsField()->isEnabled(), c.settings) << c.workingStep;
    for (int ink = 0; ink < 4; ++ink) {
      const CalibrationWizardDialog::InkRow& row = dialog.inkRow(ink);
      // Only the sampled row's maximum can be edited, and only while the settings can.
      EXPECT_EQ(row.maxDensity->isEnabled(), ink == kSampled && c.settings) << ink;
      // Mixing is offered only at working step 0.
      EXPECT_EQ(row.mixing->isEnabled(), c.workingStep == 0) << ink;
      if (row.extraBlack) {
        EXPECT_EQ(row.extraBlack->isEnabled(), c.settings) << ink;
      }
      EXPECT_TRUE(row.curve->isEnabled()) << "the curve editor shows read-only from step 3";
    }
    // OK, Lock and Cancel stay enabled at every working step, even at 5, where locking does
    // nothing more.
    EXPECT_TRUE(enabled(WizardButton::kOk) && enabled(WizardButton::kLockStep) && enabled(WizardButton::kCancel));
  }
  EXPECT_EQ(Text(dialog.calibrationStepText()), " 2 ") << "locking never moves the calibration's own step";
}

TEST_F(CalibrationWizardDialogTest, ExtraBlackFieldsSetTheCalibrationAndMoveTheRamps) {
  CalibrationWizardDialog dialog(held, context);
  // Reads the three x and three y points of an ink's extra-black ramp from the ramp window's curve
  // model.
  const auto ramp = [&](int ink) {
    const CurveRecord& curve = dialog.rampWindow()->model().curve(WizardRampWindow::SlotOf(ink));
    return std::vector<float>{curve.x[0], curve.x[1], curve.x[2], curve.y[0], curve.y[1], curve.y[2]};
  };
  // Row n's field sets extraBlackDensities[n - 1]; a percent sign is accepted and "150" is
  // clamped.
  dialog.inkRow(1).extraBlack->setText("50%");
  dialog.inkRow(2).extraBlack->setText("150");
  dialog.extraBlackLevelsField()->setText("40%");
  EXPECT_EQ(held->parms.extraBlackLevels, 40);
  EXPECT_EQ(held->parms.extraBlackDensities[0], 50);
  EXPECT_EQ(held->parms.extraBlackDensities[1], 100) << "held to 100";
  // Levels 40 put the ramp's middle x at 255 * (100 - 40) / 100 = 153; density 50 gives a top y of
  // trunc(255 * 50 / 100) = 127, and 100 gives 255.
  EXPECT_EQ(ramp(1), (std::vector<float>{0, 153, 255, 0, 0, 127}));
  EXPECT_EQ(ramp(2), (std::vector<float>{0, 153, 255, 0, 0, 255}));

  // A drag upwards on a field at 100 keeps it there; one downwards steps it once.
  EditGrabField* field = dialog.inkRow(3).extraBlack;
  field->setText("100%");
  // The drag starts at y 10, so moving to y 2 is upward and moving to y 30 is downward.
  QTest::mousePress(field, Qt::LeftButton, {}, QPoint(5, 10));
  QMouseEvent up(QEvent::MouseMove, QPointF(5, 2), field->mapToGlobal(QPointF(5, 2)), Qt::NoButton, Qt::LeftButton,
                 Qt::NoModifier);
  QApplication::sendEvent(field, &up);
  EXPECT_EQ(held->parms.extraBlackDensities[2], 100);
  QMouseEvent down(QEvent::MouseMove, QPointF(5, 30), field->mapToGlobal(QPointF(5, 30)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &down);
  QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(5, 30));
  // The single downward step lowers 100 to 99, and the ramp's top y follows: trunc(255 * 99 / 100)
  // = 252.
  EXPECT_EQ(held->parms.extraBlackDensities[2], 99);
  EXPECT_EQ(ramp(3), (std::vector<float>{0, 153, 255, 0, 0, 252}));
}

TEST_F(CalibrationWizardDialogTest, CurveAndMixingOptionsRunTheirDialogsOnTheRowsInk) {
  // All inks start sampled, so the row shows "Sampled" and a measured maximum.
  for (int ink = 0; ink < held->channelCount; ++ink) held->channels[static_cast<std::size_t>(ink)].curveState = 0;
  std::vector<std::string> runs;
  bool confirm = false;
  // The editor hook picks type 1 and returns confirm; only a confirmed edit is applied to the row.
  context.runCurveEditor = [&](CurveEditorLogic& logic) {
    runs.push_back("curve " + logic.caption());
    logic.ChooseType(1);
    return confirm;
  };
  // The mixing hook writes a new ink header with limit 77 into that ink's density test record,
  // which the row must then show as its maximum.
  context.runMixing = [&](KLT_CLASS& calibration, int ink) -> platform::Result<bool> {
    runs.push_back("mixing " + calibration.channels[static_cast<std::size_t>(ink)].name);
    calibration.densityTest.record(ink + 1, 0)->makeInkHeader(77, 0, "Ink");
    return true;
  };
  CalibrationWizardDialog dialog(held, context);
  const CalibrationWizardDialog::InkRow& row = dialog.inkRow(1);
  const std::string name = held->channels[1].name;

  row.curve->click();  // cancelled: the ink stays sampled
  EXPECT_EQ(Text(row.linearisation), "Sampled");
  confirm = true;
  row.curve->click();
  // Type 1 is shown as "Linear", and its maximum falls back to 100.
  EXPECT_EQ(Text(row.linearisation), "Linear");
  EXPECT_EQ(row.maxDensity->text(), "100");
  EXPECT_FALSE(row.maxDensity->isEnabled()) << "a linear ink has no measured maximum";

  // Two unlocks take the working step from 2 to 0, the only step where mixing is enabled.
  dialog.button(WizardButton::kUnlockStep)->click();
  dialog.button(WizardButton::kUnlockStep)->click();
  // Picks a row that offers mixing: row 1 if its ink is Cyan, otherwise row 2.
  const int mixed = name == "Cyan" ? 1 : 2;
  dialog.inkRow(mixed).mixing->click();
  EXPECT_EQ(dialog.inkRow(mixed).maxDensity->text(), "77");
  // The editor ran twice on row 1's ink, once cancelled and once confirmed, and mixing ran once on
  // the chosen row's ink.
  EXPECT_EQ(runs, (std::vector<std::string>{"curve " + name, "curve " + name,
                                            "mixing " + held->channels[static_cast<std::size_t>(mixed)].name}));
  EXPECT_TRUE(services.messages.empty()) << services.LastMessage();
}

TEST_F(CalibrationWizardDialogTest, DetailSetsTheCalibrationsGridAndThePatchSizeFitsThePage) {
  // A 400 mm page narrows the patch width of the presets that have many patches per row.
  context.pageWidthMm = 400;
  CalibrationWizardDialog dialog(held, context);
  EXPECT_EQ(Text(dialog.maximumWidthText()), "Maximum printing witdh 400 mm");
  EXPECT_EQ(dialog.xMarginField()->value(), 15);
  struct Case {
    const char* detail;
    int gridSize, xSize, ySize;
  };
  // The names map to grid sizes 4, 6, 5 and 9; for example Low's 25 patches per row give an x size
  // of trunc(400 / 26) = 15.
  const Case cases[] = {{"Fast", 4, 22, 16}, {"Medium", 6, 20, 14}, {"Low", 5, 15, 16}, {"Best", 9, 14, 12}};
  for (const Case& c : cases) {
    dialog.detailBox()->setCurrentText(c.detail);
    EXPECT_EQ(held->parms.gridSize, c.gridSize) << c.detail;
    EXPECT_EQ(dialog.xSizeField()->value(), c.xSize) << c.detail;
    EXPECT_EQ(dialog.ySizeField()->value(), c.ySize) << c.detail;
  }
  // A typed size is taken into the total at once.
  const std::string before = Text(dialog.totalSizeText());
  // Setting the spin box updates the wizard's x size and the total-size label at once, with no
  // other event.
  dialog.xSizeField()->setValue(10);
  EXPECT_EQ(dialog.wizard().xSize(), 10);
  EXPECT_EQ(Text(dialog.totalSizeText()), dialog.wizard().TotalSizeText());
  EXPECT_NE(Text(dialog.totalSizeText()), before);
}

TEST_F(CalibrationWizardDialogTest, EnterMovesOnAndNeverPressesAButton) {
  CalibrationWizardDialog dialog(held, context);
  dialog.show();
  dialog.activateWindow();
  // The window must be active for key clicks to reach the focused widgets.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // One unlock enables Print density test, so a Return that pressed it would show up in
  // printer.densityTests.
  dialog.button(WizardButton::kUnlockStep)->click();
  dialog.button(WizardButton::kPrintDensityTest)->setFocus();
  QTest::keyClick(dialog.button(WizardButton::kPrintDensityTest), Qt::Key_Return);
  dialog.xSizeField()->setFocus();
  QTest::keyClick(dialog.xSizeField(), Qt::Key_Return);
  // Return in a field moves focus away from it instead of accepting the dialog, which stays
  // visible.
  EXPECT_NE(QApplication::focusWidget(), dialog.xSizeField());
  EXPECT_TRUE(printer.densityTests.empty());
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(CalibrationWizardDialogTest, PrintButtonsQueueTheirPages) {
  CalibrationWizardDialog dialog(held, context);
  // At step 2 Print density test is disabled; one unlock enables it.
  dialog.button(WizardButton::kUnlockStep)->click();
  dialog.button(WizardButton::kPrintDensityTest)->click();
  EXPECT_EQ(printer.densityTests, std::vector<std::string>{"1 Wizard"});

  // The colour page text carries the version, the name, a number and the fixed clock's time.
  dialog.button(WizardButton::kPrintColourPage)->click();
  ASSERT_EQ(printer.pages.size(), 1u);
  EXPECT_EQ(printer.pages[0].description, "Color Calibration Page - Wizard");
  EXPECT_TRUE(printer.pages[0].internal);
  EXPECT_NE(printer.pages[0].page.find("Color Calibration Page V700: Wizard (9) - Thu Dec  3 09:05:07 2026"),
            std::string::npos)
      << printer.pages[0].page;
  // Printing the colour page runs and saves the chart steps, moving the calibration's own step
  // from 2 to 4.
  EXPECT_EQ(Text(dialog.calibrationStepText()), " 4 ") << "the chart steps ran";

  // With the i1 shape box checked, the page gets a different description but is still an internal
  // job.
  dialog.i1ShapeBox()->setChecked(true);
  dialog.button(WizardButton::kPrintColourPage)->click();
  ASSERT_EQ(printer.pages.size(), 2u);
  EXPECT_EQ(printer.pages[1].description, "(i1) Calibration Page - Wizard");
  EXPECT_TRUE(printer.pages[1].internal);

  // The evaluation test is queued as a normal job; on failure, the last message shown is printed.
  dialog.button(WizardButton::kPrintEvaluationTest)->click();
  ASSERT_EQ(printer.pages.size(), 3u) << (services.messages.empty() ? "" : services.LastMessage());
  EXPECT_EQ(printer.pages[2].description, "Evaluation test");
  EXPECT_FALSE(printer.pages[2].internal);
}

TEST_F(CalibrationWizardDialogTest, OkStoresTheSettingsAndCancelRestoresTheFiles) {
  // The ink limit as written must differ from 220 for the check after the first dialog to prove
  // anything; this is asserted below.
  const std::int32_t inkLimit = held->parms.rgbInkLimit;
  {
    CalibrationWizardDialog dialog(held, context);
    dialog.inkLimitBox()->setCurrentText("220");
    dialog.button(WizardButton::kOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(services.messages.empty()) << services.LastMessage();
  }
  // The first dialog was destroyed at the closing brace, and the reopened copy shows that OK saved
  // 220.
  EXPECT_EQ(Reopened()->parms.rgbInkLimit, 220);
  ASSERT_NE(inkLimit, 220);

  {
    // This second dialog backs up the files as they are now, with 220 saved.
    CalibrationWizardDialog dialog(held, context);
    dialog.inkLimitBox()->setCurrentText("300");
    dialog.button(WizardButton::kPrintColourPage)->click();  // saves the chart steps
    ASSERT_EQ(Reopened()->parms.state, 4);
    // Cancel restores the backup taken when this dialog opened: step 2 and the 220 saved by the
    // first dialog, not the 300 typed here.
    dialog.button(WizardButton::kCancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  const std::unique_ptr<KLT_CLASS> restored = Reopened();
  EXPECT_EQ(restored->parms.state, 2);
  EXPECT_EQ(restored->parms.rgbInkLimit, 220);
}

TEST_F(CalibrationWizardDialogTest, OkAfterUnlockingAFinishedStepSavesTheSettings) {
  // Step 4 disables the chart settings; two unlocks bring the working step to 2, where the ink
  // limit can be changed.
  Write(4);
  {
    CalibrationWizardDialog dialog(held, context);
    dialog.button(WizardButton::kUnlockStep)->click();
    dialog.button(WizardButton::kUnlockStep)->click();
    ASSERT_TRUE(dialog.inkLimitBox()->isEnabled());
    dialog.inkLimitBox()->setCurrentText("220");
    dialog.button(WizardButton::kOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // OK saves even though the calibration's own step is ahead of the working step.
  EXPECT_EQ(Reopened()->parms.rgbInkLimit, 220);
}

TEST_F(CalibrationWizardDialogTest, DensityReadingHandsTheCallerTheReopenedCalibration) {
  const KLT_CLASS* lent = held.get();
  std::vector<const KLT_CLASS*> closed;
  // Records which object the dialog hands back for closing, then closes it.
  context.close = [&](std::unique_ptr<KLT_CLASS> object) {
    closed.push_back(object.get());
    CloseCalibration(std::move(object));
  };
  // The reading window saves a changed ink limit to the folder.
  duringReading = [] {
    // A second object is opened, changed and saved while the dialog still holds the old one.
    std::unique_ptr<KLT_CLASS> other = Reopened();
    other->parms.rgbInkLimit = 280;
    other->RunStep(0, 0);
    CloseCalibration(std::move(other));
  };
  CalibrationWizardDialog dialog(held, context);
  dialog.inkRow(1).extraBlack->setText("30%");
  // The reading closes the instrument, runs, reopens the calibration into held and passes the old
  // object to context.close.
  dialog.button(WizardButton::kReadDensityTest)->click();
  EXPECT_EQ(readings, std::vector<std::string>{"density Wizard"});
  EXPECT_EQ(instrument.closes, 1);
  ASSERT_NE(held.get(), lent) << "the caller closes the new object";
  EXPECT_EQ(closed, std::vector<const KLT_CLASS*>{lent});
  EXPECT_EQ(&dialog.wizard().calibration(), held.get());
  // The reopened object carries the ink limit saved during the reading.
  EXPECT_EQ(held->parms.rgbInkLimit, 280);
  EXPECT_EQ(held->parms.extraBlackDensities[0], 30) << "the operator's extra black stays";

  // Cancel restores the files as they were when the window opened.
  dialog.button(WizardButton::kCancel)->click();
  EXPECT_NE(Reopened()->parms.rgbInkLimit, 280);
}

TEST_F(CalibrationWizardDialogTest, OkAfterTheChartReadingKeepsTheStepTheReadingReached) {
  Write(4);
  // The chart reading measures the page and makes the profile: the folder is at step 5.
  duringReading = [] {
    std::unique_ptr<KLT_CLASS> other = Reopened();
    // Saving through a second object leaves the folder at step 5 while the dialog still holds step
    // 4.
    other->parms.state = 5;
    other->RunStep(0, 0);
    CloseCalibration(std::move(other));
  };
  CalibrationWizardDialog dialog(held, context);
  dialog.button(WizardButton::kUnlockStep)->click();  // the page was printed at step 3
  dialog.button(WizardButton::kReadColourPage)->click();
  EXPECT_EQ(readings, std::vector<std::string>{"chart Wizard"});
  // After the reading, the dialog shows the reopened calibration's step, 5.
  EXPECT_EQ(Text(dialog.calibrationStepText()), " 5 ");
  dialog.button(WizardButton::kOk)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // OK does not move the saved step back to the working step.
  EXPECT_EQ(Reopened()->parms.state, 5);
}

TEST_F(CalibrationWizardDialogTest, ACalibrationThatCannotBeOpenedAgainLeavesOnlyCancel) {
  // Every reopen fails, so after either reading the dialog keeps the old object.
  context.open = [](std::string_view) { return std::unique_ptr<KLT_CLASS>(); };
  const KLT_CLASS* lent = held.get();
  for (WizardButton reading : {WizardButton::kReadDensityTest, WizardButton::kReadColourPage}) {
    // messages is cleared for each dialog, so each reading's single error is counted on its own;
    // readings keeps accumulating.
    services.messages.clear();
    CalibrationWizardDialog dialog(held, context);
    dialog.button(reading)->click();
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].icon, MessageIcon::kError);
    EXPECT_EQ(held.get(), lent);
    // Every control that would use the calibration is disabled; only Cancel, which restores
    // through the old object, stays usable.
    for (WizardButton which : {WizardButton::kPrintDensityTest, WizardButton::kReadDensityTest,
                               WizardButton::kPrintColourPage, WizardButton::kReadColourPage,
                               WizardButton::kPrintEvaluationTest, WizardButton::kLockStep,
                               WizardButton::kUnlockStep, WizardButton::kOk})
      EXPECT_FALSE(dialog.button(which)->isEnabled()) << static_cast<int>(which);
    EXPECT_FALSE(dialog.inkLimitBox()->isEnabled());
    EXPECT_FALSE(dialog.xSizeField()->isEnabled());
    EXPECT_FALSE(dialog.inkRow(1).extraBlack->isEnabled());
    EXPECT_TRUE(dialog.button(WizardButton::kCancel)->isEnabled());
  }
  // Both readings ran before their reopen failed.
  EXPECT_EQ(readings, (std::vector<std::string>{"density Wizard", "chart Wizard"}));
}

}  // namespace
}  // namespace caltools
