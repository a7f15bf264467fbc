/*
 * Drives one calibration through the wizard's two measuring steps with no printer and no operator.
 * Run builds the queue, the test pages and the wizard over the bound driver. Go prints the density
 * test, reads it and reopens the calibration, then does the same for the colour calibration page,
 * and finally stores the settings. Each page is printed from the queue into a file, decoded, and
 * turned into a sheet of patches on the simulated printer; a SheetReadingInstrument then feeds
 * that sheet to a reading window that the run ticks by hand. The steps must run in this order,
 * because each reading saves files that Reopen loads into `held` before the wizard goes on.
 */
#include "tools/print_sample/printed_calibration.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/startup/add_job.h"
#include "app/test_pages/queue_wizard_printer.h"
#include "app/test_pages/test_pages.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "caltools/dialogs/dialog_services.h"
#include "caltools/queue/queue_status.h"
#include "caltools/reading/chart_reading.h"
#include "caltools/reading/density_test_reading.h"
#include "caltools/reading/reading_host.h"
#include "caltools/reading/sheet_reading_instrument.h"
#include "caltools/simulation/printed_sheet.h"
#include "caltools/wizard/calibration_wizard.h"
#include "caltools/wizard/wizard_pages.h"
#include "caltools/wizard/wizard_printing.h"
#include "platform/known_folders.h"
#include "printsrv/file_port_job.h"

namespace sample {
namespace {

using caltools::DialogEnd;
using caltools::MessageAnswer;
using caltools::MessageButtons;
using caltools::MessageIcon;

// The profile of a "Best" chart takes minutes in a build with the sanitizers.
constexpr std::chrono::minutes kProfileDeadline{20};
// Pause between progress ticks while the profile is made. With the 20-minute deadline this allows
// at most about 24000 polls.
constexpr std::chrono::milliseconds kProgressPoll{50};

// No operator reads the reading windows' message boxes: every box is kept and ends the
// run with its text, and is answered as Enter answers it (its first button).
class UnattendedDialogServices : public caltools::DialogServices {
 public:
  // Every text a reading window showed, in order. Any entry after a reading makes that step fail,
  // and Failed appends them all to its error.
  std::vector<std::string> messages;

  // Only the text is kept; the title and the icon are dropped. A Yes/No box gets Yes, Retry/Cancel
  // gets Retry, Abort/Retry/Ignore gets Abort, and every other kind of box gets OK.
  MessageAnswer ShowMessage(std::string_view text, std::string_view, MessageIcon, MessageButtons buttons) override {
    messages.emplace_back(text);
    switch (buttons) {
      case MessageButtons::kYesNo:
      case MessageButtons::kYesNoCancel: return MessageAnswer::kYes;
      case MessageButtons::kRetryCancel: return MessageAnswer::kRetry;
      case MessageButtons::kAbortRetryIgnore: return MessageAnswer::kAbort;
      default: return MessageAnswer::kOk;
    }
  }
  // No sound, key, cursor, file or colour chooser is used: both modifier keys read as up, and each
  // chooser returns no choice.
  void PlayTones(const std::vector<caltools::Tone>&) override {}
  bool IsShiftDown() const override { return false; }
  bool IsControlDown() const override { return false; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  std::optional<std::string> ChooseFileToOpen(const caltools::FileRequest&) override { return std::nullopt; }
  std::optional<std::string> ChooseFileToSave(const caltools::FileRequest&) override { return std::nullopt; }
  std::optional<caltools::RgbColour> ChooseColour(caltools::RgbColour) override { return std::nullopt; }
  // The run ticks the reading windows itself.
  void StartTimer(int, int) override {}
  void StopTimer(int) override {}
};

// The pages' errors are kept for the run's failure; nothing here asks the operator.
class UnattendedPagesHost : public test_pages::TestPagesHost {
 public:
  // Errors the test pages reported while queueing; the page steps fail with them joined. The run
  // never clears them, so one error also fails every later page.
  std::vector<std::string> errors;

  void showError(std::string_view text) override { errors.emplace_back(text); }
  // Every question the pages ask is answered No, and the transparency and colour dialogs end
  // without a choice.
  bool askYesNo(std::string_view) override { return false; }
  bool RunTransparencyDialog(KLT_CLASS&) override { return false; }
  std::optional<test_pages::ColourPageChoice> RunColourCalibrationDialog() override { return std::nullopt; }
};

// No printer prints with the calibration while it is made, and no window lists it.
class NoMainWindow : public caltools::ReadingHost {
 public:
  void RefillCalibrationList() override {}
  std::string CurrentPrinterCalibration() override { return {}; }
  void ReloadPrinterCalibration() override {}
};

// Puts "; " between the texts, so {"a", "b"} gives "a; b"; an empty list gives nothing.
std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : "; ") + text;
  return joined;
}

// The local calendar time now, used for the date on the colour calibration page. localtime_r fills
// the zeroed struct rather than a shared static one.
std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

class Run {
 public:
  // `held` must hold a calibration, because the wizard is built on *held; MeasureThroughPrints
  // checks this before building a Run.
  Run(std::unique_ptr<KLT_CLASS>& held, const PrintedCalibrationSetup& setup)
      : held_(held),
        setup_(setup),
        queueHost_(*setup.driver),
        queue_(queueHost_, CQueStatus::Options{.dataFolder = setup.dataFolder, .startServer = PrintInThisProcess()}),
        pagePrinter_(*setup.driver),
        pages_(queue_, pagePrinter_, pagesHost_, PageOptions(setup.pageWidthMm)),
        printer_(pages_),
        wizard_(*held, setup.pageWidthMm) {}

  platform::Status Go() {
    // A printer file that is missing fails the run before anything prints.
    platform::Result<simulation::PrinterModelParameters> printer =
        simulation::ReadPrinterWithInksOfSettings(setup_.simulatedPrinter, wizard_.calibration().settingsHead);
    // The printer model is read with the inks of the calibration's settings record, so the
    // simulated sheets carry the same inks the calibration separates into.
    if (!printer) return platform::Error{printer.error()};
    simulatedPrinter_ = std::move(*printer);

    // The queue must be open before any page is queued. Both readings' busy state is cleared and
    // the wizard opened before the first page prints.
    if (platform::Status opened = queue_.OpenQueue(); !opened) return platform::Error{"the queue: " + opened.error()};
    caltools::DensityTestReading::ClearBusy();
    caltools::ChartReading::ClearBusy();
    wizard_.Open();

    caltools::PrintWizardDensityTest(wizard_, printer_);
    platform::Result<simulation::Sheet> densitySheet =
        PrintedSheet("the density test", caltools::WizardDensityTestPlaces(wizard_.calibration(), setup_.pageWidthMm));
    if (!densitySheet) return platform::Error{densitySheet.error()};
    if (platform::Status read = ReadDensityTest(std::move(*densitySheet)); !read) return read;
    // After each reading the calibration is reopened from the files that reading saved, and the
    // wizard continues with the reopened object.
    if (platform::Status reopened = Reopen(); !reopened) return reopened;

    // The detail is applied before the calibration page is queued and before the wizard is asked
    // for that page's patch places.
    wizard_.ApplyDetail(setup_.detail);
    if (!caltools::PrintWizardCalibrationPage(wizard_, printer_, caltools::PageDate(LocalNow())))
      return platform::Error{"the colour calibration page was not queued: " + Joined(pagesHost_.errors)};
    platform::Result<simulation::Sheet> chartSheet =
        PrintedSheet("the colour calibration page", caltools::WizardCalibrationPagePlaces(wizard_));
    if (!chartSheet) return platform::Error{chartSheet.error()};
    if (platform::Status read = ReadColourPage(std::move(*chartSheet)); !read) return read;
    if (platform::Status reopened = Reopen(); !reopened) return reopened;

    // Only a negative result counts as a failure here; its reason comes from GetCalibrationError.
    if (wizard_.StoreSettings(setup_.dataFolder, setup_.programFolder) < 0)
      return platform::Error{"the calibration was not saved: " + GetCalibrationError()};
    return {};
  }

 private:
  // The pages print one at a time, each taken from the queue by the run itself.
  static PrintServerStarter PrintInThisProcess() {
    // A starter that starts nothing and always reports success. OpenQueue therefore launches no
    // separate server, and PrintedSheet prints the job inside this process.
    return [](const std::string&) { return platform::Status::success(); };
  }

  static test_pages::TestPages::Options PageOptions(int pageWidthMm) {
    test_pages::TestPages::Options options;
    // The pages ask for their width through this callback, and it always returns the setup's
    // width, e.g. 400 for the sample's strip.
    options.pageWidth = [pageWidthMm] { return static_cast<double>(pageWidthMm); };
    return options;
  }

  // The page the wizard queued last, printed through the plug-in, and the sheet an
  // instrument reads from what the plug-in wrote.
  platform::Result<simulation::Sheet> PrintedSheet(const std::string& page,
                                                   std::vector<page_script::PatchPlace> places) {
    // An error reported by the pages fails this page before any printing is attempted.
    if (!pagesHost_.errors.empty()) return platform::Error{page + " was not queued: " + Joined(pagesHost_.errors)};
    // Prints the job through the bound plug-in into the setup's port file and returns the bytes
    // written there.
    platform::Result<std::vector<std::uint8_t>> bytes = PrintHeadJobIntoFile(
        {setup_.driver->printerName(), setup_.dataFolder, setup_.programFolder, setup_.port});
    if (!bytes) return platform::Error{page + " was not printed: " + bytes.error()};
    platform::Result<tundra_stream::DecodedStream> stream = tundra_stream::DecodeStream(*bytes);
    if (!stream) return platform::Error{page + ": the print does not decode: " + stream.error()};
    // The sheet is made from the decoded print, the page's patch places, and the number of inks in
    // the calibration's settings record.
    const simulation::PrintedPage printed{
        std::move(places), static_cast<int>(simulation::InkIdsOfSettings(wizard_.calibration().settingsHead).size())};
    platform::Result<simulation::Sheet> sheet = simulation::SheetOfPrint(*stream, printed, simulatedPrinter_);
    if (!sheet) return platform::Error{page + ": no sheet from the print: " + sheet.error()};
    // A sheet with no patches fails here, because a reading would have nothing to take.
    if (sheet->patches.empty()) return platform::Error{page + " holds no patches"};
    return sheet;
  }

  // Every patch of the sheet is taken, one reading a tick, until the window has none left
  // to read; a sheet that ends first, or holds more, was not the page the window reads.
  static platform::Status ReadSheetOut(const std::string& page, const caltools::SheetReadingInstrument& instrument,
                                       std::size_t sheetPatches, const std::function<int()>& currentPatch,
                                       const std::function<void()>& tick) {
    // -1 means the window has no patch left. Example with a sheet of 10 patches: a window wanting
    // 12 still has a patch after the instrument reports the sheet read at 10, so the run fails; a
    // window wanting 8 leaves the loop with 2 patches unread and fails below.
    while (currentPatch() != -1) {
      if (instrument.sheetRead())
        return platform::Error{page + ": the reading wants more than the " + std::to_string(sheetPatches) +
                               " patches of its sheet"};
      tick();
    }
    if (!instrument.sheetRead())
      return platform::Error{page + ": the reading ended after " + std::to_string(instrument.patchesRead()) + " of " +
                             std::to_string(sheetPatches) + " patches"};
    return {};
  }

  // Appends every collected message box text after the step's own text, or nothing when no box was
  // shown.
  platform::Status Failed(const std::string& what) const {
    return platform::Error{what + (services_.messages.empty() ? "" : ": " + Joined(services_.messages))};
  }

  platform::Status ReadDensityTest(simulation::Sheet sheet) {
    const std::size_t patches = sheet.patches.size();
    caltools::SheetReadingInstrument instrument(std::move(sheet));
    caltools::DensityTestReading reading(services_, instrument, readingHost_);
    reading.Open(wizard_.calibration().name);
    // A window that laid out no grid has no patch to read, so the run stops before the first tick.
    if (!reading.hasGrid()) return Failed("the density test has no patches to read");
    if (platform::Status read = ReadSheetOut(
            "the density test", instrument, patches, [&] { return reading.currentPatch(); }, [&] { reading.Tick(); });
        !read)
      return read;
    // Ok saves the reading as the wizard saves it. Any box shown by it or by the reading fails the
    // step.
    reading.Ok();
    if (!services_.messages.empty()) return Failed("the density test's reading");
    return {};
  }

  platform::Status ReadColourPage(simulation::Sheet sheet) {
    const std::size_t patches = sheet.patches.size();
    caltools::SheetReadingInstrument instrument(std::move(sheet));
    caltools::ChartReading reading(services_, instrument, readingHost_);
    reading.Open(wizard_.calibration().name);
    if (!reading.hasGrid()) return Failed("the colour calibration page has no patches to read");
    if (platform::Status read = ReadSheetOut(
            "the colour calibration page", instrument, patches, [&] { return reading.currentPatch(); },
            [&] { reading.Timer(caltools::ChartReading::kReadingTimerId); });
        !read)
      return read;
    // If Ok leaves the window open while a profile is being made, the run ticks the progress timer
    // every kProgressPoll until the window closes or profiling stops. It fails once
    // kProfileDeadline has passed.
    if (reading.Ok() == DialogEnd::kStayOpen && reading.profiling()) {
      const auto deadline = std::chrono::steady_clock::now() + kProfileDeadline;
      while (reading.Timer(caltools::ChartReading::kProgressTimerId) == DialogEnd::kStayOpen && reading.profiling()) {
        if (std::chrono::steady_clock::now() > deadline) return Failed("the profile was not made in time");
        std::this_thread::sleep_for(kProgressPoll);
      }
    }
    // Any box shown while reading or profiling fails the step, even if a profile was made.
    if (!services_.messages.empty()) return Failed("the profile was not made");
    return {};
  }

  // The readings saved the calibration's files: the wizard goes on with them.
  platform::Status Reopen() {
    // The wizard reopens the calibration through OpenCalibration and closes the old object through
    // CloseCalibration. A false result fails with the calibration store's error.
    const bool reopened = wizard_.ReopenAfterReading(
        held_, [](std::string_view name) { return OpenCalibration(name, 4); },
        [](std::unique_ptr<KLT_CLASS> object) { CloseCalibration(std::move(object)); });
    if (!reopened) return platform::Error{"the calibration does not open after its reading: " + GetCalibrationError()};
    return {};
  }

  // The caller's pointer, which each Reopen updates; it and setup_ must outlive the Run.
  std::unique_ptr<KLT_CLASS>& held_;
  const PrintedCalibrationSetup& setup_;
  HeadlessQueueHost queueHost_;
  CQueStatus queue_;
  test_pages::BoundTestPagePrinter pagePrinter_;
  // Declared before pages_, so it is built before pages_ is constructed with a reference to it.
  UnattendedPagesHost pagesHost_;
  test_pages::TestPages pages_;
  caltools::QueueWizardPrinter printer_;
  caltools::CalibrationWizard wizard_;
  UnattendedDialogServices services_;
  NoMainWindow readingHost_;
  // The simulated printer with the calibration's inks, which prints every sheet.
  simulation::PrinterModelParameters simulatedPrinter_;
};

}  // namespace

PrintedCalibrationSetup SampleMeasuring(PrinterDriver& driver, const std::filesystem::path& port,
                                        const std::string& programFolder) {
  // The density test's rows hold their steps on the strip, and the chart of the "Fast"
  // detail takes a few rows.
  constexpr int kStripWidthMm = 400;
  // 0 is "Fast" on the wizard's detail scale of 0 .. 4.
  constexpr int kFastDetail = 0;
  PrintedCalibrationSetup setup;
  setup.driver = &driver;
  setup.port = port;
  setup.dataFolder = platform::dataFolder();
  setup.programFolder = programFolder;
  // The simulated printer file is looked up under the program folder, not in the data folder.
  setup.simulatedPrinter = std::filesystem::path(programFolder) / "printers" / "offscreen-printer.txt";
  setup.pageWidthMm = kStripWidthMm;
  setup.detail = kFastDetail;
  return setup;
}

platform::Status MeasureThroughPrints(std::unique_ptr<KLT_CLASS>& held, const PrintedCalibrationSetup& setup) {
  // Both a calibration and a driver are required. The Run exists only for the length of Go, so its
  // queue and windows end with this call.
  if (!held || setup.driver == nullptr) return platform::Error{"no calibration or no printer to measure with"};
  return Run(held, setup).Go();
}

}  // namespace sample
