// The main window's reading commands offscreen, with simulated instruments configured as
// the workstation's: the instrument is opened and white-calibrated, the operator picks the
// calibration, the reading window reads through the instrument on its own timer, and the
// instrument is closed on every way out.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_frame/main_frame.h"
#include "app/queue_view/queue_view_model.h"
#include "app/startup/workstation_app.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "caltools/calibration_picker/calibration_picker_dialog.h"
#include "caltools/instrument_calls.h"
#include "caltools/instrument_state.h"
#include "caltools/reading/chart_reading_dialog.h"
#include "caltools/reading/density_test_dialog.h"
#include "caltools/swatch/color_box.h"
#include "layout/layout_view.h"
#include "platform/port_devices.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/qt_test_application.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/queue_view_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/instruments/bound_instruments.h"
#include "tests/support/instruments/instrument_models.h"
#include "tests/support/instruments/printed_sheets.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using calibration_test::SyntheticCalibration;
using main_window_test::Workstation;

// RunCommand takes these command numbers; the density-test command is run in the first and last
// tests, and the colour-calibration command in the second test and in the not-found case.
constexpr int kReadDensityTest = 32789;
constexpr int kReadColourCalibration = 32788;
using instrument_test::kSpectrolino;
using instrument_test::kI1Pro3;
using test_support::kDeadlineMs;

// A nonzero openMarker counts as open, so the final false check in each test shows the command
// closed the instrument; ResetSpectroState clears the marker between runs so one run's state is
// not seen by the next.
bool InstrumentOpen() { return caltools::spectroState().openMarker != 0; }

// Answers the modal windows of a command in turn, each once: an answer sees its window
// and closes it (it may wait for the window first). What each window showed is kept as
// its title, or "message: <text>" for a message box.
class ModalAnswers {
 public:
  using Answer = std::function<void(QWidget*)>;

  // The 10 ms timer answers from the event loop while a command's modal windows block RunCommand,
  // so each test builds its ModalAnswers before calling RunCommand and keeps it alive until
  // afterwards.
  explicit ModalAnswers(std::vector<Answer> answers) : answers_(std::move(answers)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerNewModal(); });
    timer_.start(10);
  }

  const std::vector<std::string>& shown() const { return shown_; }

 private:
  // A window is new only if it differs from the one last answered; because answering_ is a
  // QPointer, it reads null once that window is destroyed, so a later window is answered even if
  // it reuses the address. Once every answer is used, further windows are left unanswered.
  void AnswerNewModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == answering_ || next_ >= answers_.size()) return;
    auto* box = qobject_cast<QMessageBox*>(modal);
    // A message box is recorded by its text and any other window by its title; these are the
    // strings the tests compare shown() against.
    shown_.push_back(box != nullptr ? "message: " + box->text().toStdString() : modal->windowTitle().toStdString());
    // While the answer waits, the window stays the active one.
    answering_ = modal;
    // next_ advances before the call, so if the answer spins the event loop (as qWaitFor does) and
    // the timer fires again, the same answer is not run a second time and only a different modal
    // gets the following one.
    answers_[next_++](modal);
  }

  std::vector<Answer> answers_;
  std::size_t next_ = 0;
  std::vector<std::string> shown_;
  QPointer<QWidget> answering_;
  QTimer timer_;
};

// Precondition: box is a QMessageBox that offers the given button, since the cast is unchecked.
void Press(QWidget* box, QMessageBox::StandardButton button) {
  static_cast<QMessageBox*>(box)->button(button)->click();
}

// Chooses the calibration in the picker and confirms.
ModalAnswers::Answer Pick(std::string name) {
  // The name is captured by value because the answer runs later, from the timer, after Pick has
  // returned.
  return [name](QWidget* modal) {
    auto* picker = static_cast<caltools::CalibrationPickerDialog*>(modal);
    picker->calibrations()->setCurrentText(QString::fromStdString(name));
    picker->okButton()->click();
  };
}

class MainFrameReadingTest : public main_window_test::MainWindowTest {
 protected:
  // The instrument state and both readers' busy flags are cleared before the base fixture starts,
  // so nothing from an earlier test is seen as open or busy.
  void SetUp() override {
    caltools::ResetSpectroState();
    caltools::DensityTestReading::ClearBusy();
    caltools::ChartReading::ClearBusy();
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    caltools::ResetSpectroState();
    MainWindowTest::TearDown();
  }

  // The workstation opens calibrations through the fixture's opener, so it sees the calibrations
  // that WriteCalibration puts there.
  std::unique_ptr<Workstation> open() { return Open(AppOptions(calibrations.opener())); }

  // A version-700 calibration of four inks that has passed `state`, with a mixing chart
  // of 4 levels a side.
  static std::string WriteCalibration(const std::string& name, int state) {
    SyntheticCalibration::Options options;
    options.name = name;
    options.version = 700;
    options.state = state;
    options.calibrationPageGrid = 4;
    // The returned string is used as the calibration's name: it is what Pick selects and what
    // appears in the reading window's title.
    return SyntheticCalibration::Write(options);
  }

  template <class SheetOf>
  static simulation::Sheet PrintedSheet(const std::string& name, SheetOf sheetOf) {
    // The calibration is closed again before the sheet is returned, so the workstation can open
    // the same calibration itself during the command.
    std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(name, 4);
    EXPECT_NE(calibration, nullptr) << GetCalibrationError();
    simulation::Sheet sheet = sheetOf(*calibration);
    CloseCalibration(std::move(calibration));
    return sheet;
  }
};

TEST_F(MainFrameReadingTest, ReadDensityTestReadsThroughTheConfiguredInstrumentAndClosesIt) {
  const std::string name = WriteCalibration("Printed", 1);
  // The simulated serial instrument on port 2 holds the density test sheet printed from this
  // calibration, so its readings come from that sheet.
  instrument_test::SerialInstrumentOnPort spectrolino(kSpectrolino, 2,
                                                      PrintedSheet(name, instrument_test::DensityTestSheet));
  std::unique_ptr<Workstation> w = open();

  std::string fabric;
  int readingsPerCalibration = 0;
  bool openWhileReading = false;
  // The answers match the command's order: confirm the white calibration, choose the calibration,
  // then work the reading window.
  ModalAnswers answers({
      [](QWidget* box) { Press(box, QMessageBox::Ok); },  // the white calibration
      Pick(name),
      [&](QWidget* modal) {
        auto* dialog = static_cast<caltools::DensityTestDialog*>(modal);
        // These checks run inside the reading window while the command is still running, which
        // shows the instrument is open during reading; the check after RunCommand shows it is
        // closed afterwards.
        openWhileReading = InstrumentOpen();
        readingsPerCalibration = caltools::spectroState().readingsPerCalibration;
        // The window's own timer takes the fabric's reading.
        EXPECT_TRUE(spectrolino.press());
        // The first box reads "Fabric" until the window's own timer takes the reading after the
        // press, so the wait ends when the label changes or kDeadlineMs passes.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return dialog->box(0)->look().text.value_or("") != "Fabric"; }, kDeadlineMs));
        fabric = dialog->box(0)->look().text.value_or("");
        dialog->reject();
      },
  });
  // RunCommand returns only after the last modal window closes, so the checks below see the whole
  // run.
  ASSERT_TRUE(w->frame->RunCommand(kReadDensityTest));

  EXPECT_EQ(answers.shown(), (std::vector<std::string>{"message: Spectrophotometer calibration",
                                                       "Printer calibration", "Read density test: Printed"}));
  EXPECT_TRUE(openWhileReading);
  EXPECT_EQ(readingsPerCalibration, 385);
  EXPECT_TRUE(spectrolino.simulator().hasReceived("; 34 9 7")) << "white-calibrated on its tile";
  // An rfind at position 0 checks that the text starts with "L = ".
  EXPECT_EQ(fabric.rfind("L = ", 0), 0U) << fabric;
  EXPECT_FALSE(InstrumentOpen());
  // Close saved the fabric's reading.
  std::unique_ptr<KLT_CLASS> saved = OpenCalibration(name, 4);
  ASSERT_NE(saved, nullptr);
  EXPECT_TRUE(saved->densityTest.records[0].measured());
  CloseCalibration(std::move(saved));
}

TEST_F(MainFrameReadingTest, ReadColourCalibrationReadsTheChartThroughTheConfiguredInstrumentAndClosesIt) {
  const std::string name = WriteCalibration("Charted", 3);
  // This calibration has only reached state 2, so the picker's list, checked below, shows that it
  // is filtered out.
  WriteCalibration("Not yet", 2);  // the picker does not offer it
  // A library-driven instrument is used here instead of a serial one, holding the chart page
  // printed from the calibration.
  instrument_test::LibraryInstrument i1(kI1Pro3, PrintedSheet(name, instrument_test::CalibrationPageSheet));
  std::unique_ptr<Workstation> w = open();

  std::vector<std::string> offered;
  int readingsPerCalibration = 0;
  bool openWhileReading = false;
  bool stripsOffered = false;
  int current = -1;
  ModalAnswers answers({
      [](QWidget* box) { Press(box, QMessageBox::Ok); },
      [&](QWidget* modal) {
        auto* picker = static_cast<caltools::CalibrationPickerDialog*>(modal);
        for (int i = 0; i < picker->calibrations()->count(); ++i)
          offered.push_back(picker->calibrations()->itemText(i).toStdString());
        Pick(name)(modal);
      },
      [&](QWidget* modal) {
        auto* dialog = static_cast<caltools::ChartReadingDialog*>(modal);
        openWhileReading = InstrumentOpen();
        readingsPerCalibration = caltools::spectroState().readingsPerCalibration;
        // The strips checkbox counts as offered if it would be visible whenever the reading window
        // is shown.
        stripsOffered = dialog->findChild<QCheckBox*>()->isVisibleTo(dialog);
        // The patch before the press is kept so that the wait can detect that one reading moved
        // the chart on.
        const int first = dialog->logic().currentPatch();
        i1.press();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->logic().currentPatch() != first; }, kDeadlineMs));
        current = dialog->logic().currentPatch();
        dialog->reject();
      },
  });
  ASSERT_TRUE(w->frame->RunCommand(kReadColourCalibration));

  EXPECT_EQ(answers.shown(), (std::vector<std::string>{"message: Spectrophotometer calibration",
                                                       "Printer calibration", "Read density test: Charted"}));
  EXPECT_EQ(offered, std::vector<std::string>{"Charted"});
  EXPECT_TRUE(openWhileReading);
  EXPECT_EQ(readingsPerCalibration, 405);
  EXPECT_TRUE(stripsOffered);
  EXPECT_EQ(current, 27) << "the second patch of the first row, after the header row";
  // A single press reads exactly one patch.
  EXPECT_EQ(i1.device().PatchesRead(), 1);
  EXPECT_FALSE(InstrumentOpen());
}

TEST_F(MainFrameReadingTest, EveryWayOutOfTheCommandClosesTheInstrument) {
  WriteCalibration("Printed", 1);
  // The sheet is empty because no case gets as far as reading.
  instrument_test::SerialInstrumentOnPort spectrolino(kSpectrolino, 2, {});
  std::unique_ptr<Workstation> w = open();
  struct Case {
    const char* way;
    std::vector<ModalAnswers::Answer> answers;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"the white calibration cancelled",
       {[](QWidget* box) { Press(box, QMessageBox::Cancel); }},
       {"message: Spectrophotometer calibration"}},
      {"the picker cancelled",
       {[](QWidget* box) { Press(box, QMessageBox::Ok); }, [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); }},
       {"message: Spectrophotometer calibration", "Printer calibration"}},
  };
  // One workstation serves every case; the state is reset each time so the closed check reflects
  // that run only.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    caltools::ResetSpectroState();
    // A fresh ModalAnswers per case starts from its first answer, and it is destroyed at the end
    // of the iteration, which stops its timer.
    ModalAnswers answers(c.answers);
    ASSERT_TRUE(w->frame->RunCommand(kReadDensityTest));
    EXPECT_EQ(answers.shown(), c.shown);
    EXPECT_FALSE(InstrumentOpen());
  }

  // An instrument that is not found: Abort ends the command before the picker.
  ASSERT_TRUE(settings.setString(platform::kPortsSettingsKey, "COM2", (data.path() / "no-such-port").string()).ok());
  caltools::ResetSpectroState();
  ModalAnswers answers({[](QWidget* box) { Press(box, QMessageBox::Abort); }});
  ASSERT_TRUE(w->frame->RunCommand(kReadColourCalibration));
  EXPECT_EQ(answers.shown(), std::vector<std::string>{"message: Spectrophotometer not found"});
  EXPECT_FALSE(InstrumentOpen());
}

}  // namespace
