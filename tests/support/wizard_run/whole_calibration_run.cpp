/*
 * Drives one calibration through the wizard's window from settings record to profile, and returns
 * a RunRecord of what it saw. RunWholeCalibration clears the shared reading state, builds a Run
 * and calls Go. Go opens the test queue, gets a settings record from the file-port printer,
 * creates the calibration and walks the wizard. Each page a click queues is printed through the
 * driver and rendered into a sheet, and the sheet is read by a simulated instrument. The wizard
 * calls back through context_.runReading, which finds its instrument in spectrolino_ or i1_; each
 * pointer is set only while the matching click runs. Every failure goes through Fail, which keeps
 * the first message only, and each stage returns at the first failure.
 */
#include "tests/support/wizard_run/whole_calibration_run.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <memory>
#include <optional>

#include "app/test_pages/queue_wizard_printer.h"
#include "app/test_pages/test_pages.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "caltools/curves/curve_editor_logic.h"
#include "caltools/instrument_state.h"
#include "caltools/reading/chart_reading_dialog.h"
#include "caltools/reading/density_test_dialog.h"
#include "caltools/simulation/printed_sheet.h"
#include "caltools/wizard/calibration_wizard_dialog.h"
#include "caltools/wizard/wizard_printing.h"
#include "foundation/system/system_folders.h"
#include "tests/support/instruments/bound_instruments.h"
#include "tests/support/instruments/instrument_models.h"
#include "tests/support/instruments/printed_sheets.h"
#include "tests/support/queued_test_pages.h"
#include "tests/support/recording_dialog_services.h"
#include "tests/support/wait_for.h"
#include "tests/support/wizard_run/file_port_printer.h"

namespace wizard_run {
namespace {

using caltools::WizardButton;
using caltools::WizardReading;
using test_support::WaitFor;

// The temporary queue is made for the same model that FilePortPrinter serves.
constexpr const char* kPrinter = FilePortPrinter::kModel;
using instrument_test::kSpectrolino;
using instrument_test::kI1Pro3;
constexpr int kSpectrolinoPort = 2;
// The wizard's context, the test pages and DensityTestPlaces all take this width, so the places
// used to render a sheet match the page the wizard laid out.
constexpr int kPageWidthMm = 1000;
// Coarse enough that a chart of the finest detail prints in seconds, fine enough that the
// middle of the smallest patch holds a few hundred pixels of the screen.
constexpr int kPrintDpi = 90;
// The profile of a "Best" chart takes minutes in a build with the sanitizers.
constexpr std::chrono::minutes kProfileDeadline{20};

// No printer prints with the calibration being made.
class QuietMainWindow : public caltools::ReadingHost {
 public:
  void RefillCalibrationList() override {}
  std::string CurrentPrinterCalibration() override { return {}; }
  void ReloadPrinterCalibration() override {}
};

// The whole run's state: the window, its surroundings and the instrument on the table.
class Run {
 public:
  // Members are built in declaration order, not list order. filePrinter_ installs the plug-in
  // before workstation_ makes the queue, and pages_ and context_ use members declared before them.
  Run(const RunOptions& options, RunRecord& record)
      : options_(options),
        record_(record),
        windows_(record.messages),
        pages_(workstation_.queue, driver_, windows_, PageOptions()),
        printer_(pages_),
        wizardInstrument_(caltools::MakeLayerWizardInstrument()),
        readingInstrument_(caltools::MakeLayerReadingInstrument()),
        context_{printer_, *wizardInstrument_, *readingInstrument_, readingHost_} {
    context_.pageWidthMm = kPageWidthMm;
    context_.dataFolder = GetMakerFolder();
    context_.programFolder = GetMakerFolder();
    context_.services = &services_;
    // Stands in for the operator in the curve window: it picks the sampled curve and confirms.
    // RunWizard then checks that each ink's curve block holds kSampledSlot.
    context_.runCurveEditor = [](CurveEditorLogic& logic) {
      logic.ChooseType(CurveEditorLogic::kSampledSlot);
      return true;
    };
    // Any reading other than the density test is taken to be the colour page.
    context_.runReading = [this](WizardReading reading, const std::string& name, QWidget* parent) {
      if (reading == WizardReading::kDensityTest)
        ReadDensityTest(name, parent);
      else
        ReadColourPage(name, parent);
    };
  }

  void Go() {
    // The queue must be open before the wizard can queue pages into it.
    if (platform::Status opened = workstation_.queue.OpenQueue(); !opened) return Fail("the queue: " + opened.error());
    platform::Result<std::vector<std::uint8_t>> settings =
        filePrinter_.NewSettingsRecord(options_.name, options_.inks, kPrintDpi);
    if (!settings) return Fail("no settings record for the calibration: " + settings.error());
    held_ = CreateCalibration(*settings, 700);
    if (!held_) return Fail("the calibration was not created: " + GetCalibrationError());
    RunWizard();
    // Reached even when RunWizard stopped early, so the calibration is closed on every path past
    // creation.
    CloseCalibration(std::move(held_));
    for (const caltools::RecordedMessage& message : services_.messages) record_.messages.push_back(message.text);
  }

 private:
  // Static because pages_ is built from it in the constructor's list. The width callback returns
  // the same 1000 mm as kPageWidthMm.
  static test_pages::TestPages::Options PageOptions() {
    test_pages::TestPages::Options options;
    options.pageWidth = [] { return double{kPageWidthMm}; };
    return options;
  }

  // Only the first failure is kept, so the record names where the run stopped rather than what
  // broke after it.
  void Fail(const std::string& what) {
    if (record_.failure.empty()) record_.failure = what;
  }
  bool Failed() const { return !record_.failure.empty(); }

  // Clicks a button the wizard must offer at this point.
  bool Click(WizardButton which, const char* what) {
    QPushButton* button = dialog_->button(which);
    if (!button->isEnabled()) {
      Fail(std::string(what) + " is disabled");
      return false;
    }
    button->click();
    return !Failed();
  }

  void NoteSteps(const char* stage) {
    // Trimmed so that the record compares without stray whitespace from the labels.
    record_.steps.push_back({stage, dialog_->workingStepText()->text().trimmed().toStdString(),
                             dialog_->calibrationStepText()->text().trimmed().toStdString()});
  }

  void RunWizard() {
    caltools::CalibrationWizardDialog dialog(held_, context_);
    dialog_ = &dialog;
    for (int ink = 0; ink < dialog.inkRowCount(); ++ink)
      record_.inkLabels.push_back(dialog.inkRow(ink).name->text().toStdString());
    NoteSteps("opened");

    if (!Click(WizardButton::kPrintDensityTest, "Print density test")) return;
    NoteSteps("density test printed");
    // Must follow the print click, which queued the page, and come before the read click, whose
    // instrument reads this sheet.
    const std::optional<simulation::Sheet> densitySheet = PrintedSheet(DensityTestPlaces());
    if (!densitySheet) return;
    record_.densityPatches = densitySheet->patches.size();
    record_.densitySheet = *densitySheet;
    if (densitySheet->patches.empty()) return Fail("the density test holds no patches");
    {
      // The instrument lives only in this block. spectrolino_ is cleared before the block ends, so
      // no later reading can reach it after it is destroyed.
      instrument_test::SerialInstrumentOnPort spectrolino(kSpectrolino, kSpectrolinoPort, *densitySheet);
      spectrolino_ = &spectrolino;
      const bool read = Click(WizardButton::kReadDensityTest, "Read density test");
      spectrolino_ = nullptr;
      if (!read) return;
      // The click can succeed without the reading window ever running; densityTestRead_ is set
      // only when ReadDensityTest ends with OK.
      if (!densityTestRead_) return Fail("the density test's reading window did not run");
    }
    NoteSteps("density test read");
    // Error messages count inks from one: index 0 is reported as "ink 1".
    if (options_.sampledCurves)
      for (int ink = 0; ink < dialog.inkRowCount(); ++ink) {
        QPushButton* curve = dialog.inkRow(ink).curve;
        if (!curve->isEnabled()) return Fail("the curve of ink " + std::to_string(ink + 1) + " is disabled");
        curve->click();
        if (dialog.wizard().curveBlock(ink).type != CurveEditorLogic::kSampledSlot)
          return Fail("ink " + std::to_string(ink + 1) + " kept its curve");
      }

    // Chosen before printing, because ChartPlaces takes the chart's shape from the wizard as it
    // printed.
    dialog.detailBox()->setCurrentIndex(options_.detail);
    if (!Click(WizardButton::kPrintColourPage, "Print color calibration page")) return;
    NoteSteps("colour page printed");
    const std::optional<simulation::Sheet> chartSheet = PrintedSheet(ChartPlaces());
    if (!chartSheet) return;
    record_.chartPatches = chartSheet->patches.size();
    record_.chartSheet = *chartSheet;
    if (chartSheet->patches.empty()) return Fail("the colour calibration page holds no chart");
    {
      instrument_test::LibraryInstrument i1(kI1Pro3, *chartSheet);
      i1_ = &i1;
      const bool read = Click(WizardButton::kReadColourPage, "Read color calibration page");
      i1_ = nullptr;
      if (!read) return;
      // chartStrips only grows inside ReadColourPage, so zero means the window never read a strip.
      if (record_.chartStrips == 0) return Fail("the colour page's reading window did not run");
    }
    NoteSteps("colour page read");

    if (!Click(WizardButton::kOk, "OK")) return;
    record_.accepted = dialog.result() == QDialog::Accepted;
    NoteSteps("OK");
    dialog_ = nullptr;
  }

  // Where the patches of the density test lie, as its page placed them.
  std::vector<page_script::PatchPlace> DensityTestPlaces() {
    return caltools::WizardDensityTestPlaces(dialog_->wizard().calibration(), kPageWidthMm);
  }

  // Where the patches of the colour calibration page lie, in the shape the wizard printed.
  std::vector<page_script::PatchPlace> ChartPlaces() { return caltools::WizardCalibrationPagePlaces(dialog_->wizard()); }

  // The page the wizard queued last, printed through the driver, and the sheet an
  // instrument reads from what the driver wrote.
  std::optional<simulation::Sheet> PrintedSheet(const std::vector<page_script::PatchPlace>& places) {
    // The head job is both the one recorded here and the one PrintHeadJob prints.
    const std::vector<QueueEntry> queued = workstation_.Jobs();
    if (queued.empty()) {
      Fail("the queue holds no page to print");
      return std::nullopt;
    }
    record_.jobs.push_back(queued.front());
    platform::Result<std::vector<std::uint8_t>> print = filePrinter_.PrintHeadJob();
    if (!print) {
      Fail(queued.front().description + " was not printed: " + print.error());
      return std::nullopt;
    }
    record_.printedStreams.push_back(*print);
    platform::Result<tundra_stream::DecodedStream> stream = tundra_stream::DecodeStream(*print);
    if (!stream) {
      Fail(queued.front().description + ": the print does not decode: " + stream.error());
      return std::nullopt;
    }
    // Changes the decoded stream before rendering, so the sheet, and the reading of it, carries
    // the fault, while printedStreams keeps the bytes the driver wrote.
    if (options_.alterPrint) options_.alterPrint(*stream);
    const KLT_CLASS& calibration = dialog_->wizard().calibration();
    // The ink count comes from the options, six by default, and must match the inks the simulated
    // printer has.
    const simulation::PrintedPage page{places, static_cast<int>(options_.inks.size())};
    platform::Result<simulation::Sheet> sheet =
        simulation::SheetOfPrint(*stream, page, instrument_test::OffscreenPrinterOf(calibration, options_.printerFile));
    if (!sheet) {
      Fail(queued.front().description + ": no sheet from the print: " + sheet.error());
      return std::nullopt;
    }
    return *sheet;
  }

  // Each pass presses the instrument once, then ticks the reading timer until the current patch
  // moves on. A currentPatch of -1 means every patch has been read. If WaitFor gives up, the patch
  // index in the message shows where the reading stopped.
  void ReadDensityTest(const std::string& name, QWidget* parent) {
    if (spectrolino_ == nullptr) return Fail("no instrument for the density test");
    caltools::DensityTestDialog reading(name, *readingInstrument_, readingHost_, {}, parent);
    if (!reading.logic().hasGrid()) return Fail("the density test reading has no grid");
    while (reading.logic().currentPatch() != -1) {
      const int current = reading.logic().currentPatch();
      if (!spectrolino_->press()) return Fail("the Spectrolino did not read patch " + std::to_string(current));
      if (!WaitFor([&] {
            reading.timerFired(caltools::DensityTestReading::kTimerId);
            return reading.logic().currentPatch() != current;
          }))
        return Fail("the density test reading stayed at patch " + std::to_string(current));
    }
    // The result is checked after accept(), since the dialog can refuse to end with OK.
    reading.accept();
    if (reading.result() != QDialog::Accepted) return Fail("the density test reading did not end with OK");
    densityTestRead_ = true;
  }

  // With strips checked, each press reads a whole strip, and each advance of the current patch
  // counts as one strip in chartStrips.
  void ReadColourPage(const std::string& name, QWidget* parent) {
    if (i1_ == nullptr) return Fail("no instrument for the colour calibration page");
    caltools::ChartReadingDialog reading(name, *readingInstrument_, readingHost_, parent);
    if (!reading.logic().hasGrid()) return Fail("the colour page reading has no grid");
    // Takes the first check box the dialog holds as the strip option.
    auto* strips = reading.findChild<QCheckBox*>();
    if (strips == nullptr || !strips->isEnabled()) return Fail("the i1Pro 3 offers no strip reading");
    strips->setChecked(true);
    while (reading.logic().currentPatch() != -1) {
      const int current = reading.logic().currentPatch();
      i1_->press();
      if (!WaitFor([&] {
            reading.timerFired(caltools::ChartReading::kReadingTimerId);
            return reading.logic().currentPatch() != current;
          }))
        return Fail("the colour page reading stayed at patch " + std::to_string(current));
      ++record_.chartStrips;
    }
    // Accepting starts the profile rather than closing the dialog; progress ticks then run until
    // the dialog is accepted or profiling stops.
    reading.accept();
    if (!reading.logic().profiling()) return Fail("the profile did not start: " + reading.status()->text().toStdString());
    // Fails when the deadline passes, or when profiling stopped without the dialog being accepted.
    if (!WaitFor(
            [&] {
              reading.timerFired(caltools::ChartReading::kProgressTimerId);
              return reading.result() == QDialog::Accepted || !reading.logic().profiling();
            },
            kProfileDeadline) ||
        reading.result() != QDialog::Accepted)
      Fail("the profile was not made: " + reading.status()->text().toStdString());
  }

  // A reference: the caller's options must outlive the Run.
  const RunOptions& options_;
  RunRecord& record_;
  FilePortPrinter filePrinter_;
  queued_pages::TemporaryQueue workstation_{kPrinter};
  queued_pages::NoDriver driver_;
  queued_pages::RecordingWindows windows_;
  test_pages::TestPages pages_;
  caltools::QueueWizardPrinter printer_;
  std::unique_ptr<caltools::WizardInstrument> wizardInstrument_;
  std::unique_ptr<caltools::ReadingInstrument> readingInstrument_;
  QuietMainWindow readingHost_;
  caltools::RecordingDialogServices services_;
  caltools::WizardRunContext context_;
  // Owns the calibration while the wizard works on it; Go hands it to CloseCalibration.
  std::unique_ptr<KLT_CLASS> held_;
  // Non-owning pointers to objects on RunWizard's stack, set only while those objects live.
  caltools::CalibrationWizardDialog* dialog_ = nullptr;
  instrument_test::SerialInstrumentOnPort* spectrolino_ = nullptr;
  instrument_test::LibraryInstrument* i1_ = nullptr;
  bool densityTestRead_ = false;
};

}  // namespace

// Resets the shared instrument state and the busy flags of both reading kinds, so a previous run
// cannot leave them set. An exception is recorded only when no failure came first, and the state
// is reset again on the way out.
RunRecord RunWholeCalibration(const RunOptions& options) {
  RunRecord record;
  caltools::ResetSpectroState();
  caltools::DensityTestReading::ClearBusy();
  caltools::ChartReading::ClearBusy();
  try {
    Run(options, record).Go();
  } catch (const std::exception& error) {
    if (record.failure.empty()) record.failure = error.what();
  }
  caltools::ResetSpectroState();
  return record;
}

}  // namespace wizard_run
