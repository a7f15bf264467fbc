#pragma once
// Queueing a layout from the command line: "Tessaro -add <calibration> <layout file>".
// The spool command service runs this for layouts it received and waits for the exit
// code, so it runs without a display and shows no dialog: whatever goes wrong goes to the
// debug log (and standard error) and to the exit code.
//
// The layout file is copied into the queue as a new job of the bound printer, with the
// named calibration's settings record, and the print server is started for it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/printer/printer_driver.h"
#include "caltools/queue/queue_status.h"
#include "platform/settings_store.h"

// Exit codes of the workstation's command line.
enum StartupExitCode : int {
  kExitQueued = 0,                 // the job was queued (or the program ended normally)
  kExitAlreadyRunning = 1,         // another workstation holds the single-instance name
  kExitMissingArguments = 2,       // -add without a calibration name and a layout file
  kExitPrinterNotBound = 3,        // the selected printer's driver could not be bound
  kExitUnknownCalibration = 4,     // the calibration is not in the calibration list
  kExitLayoutNotCopied = 5,        // the layout file could not be read or copied
  kExitSettingsRefused = 6,        // the calibration's settings record was refused
  kExitJobRefused = 7,             // the queue refused the job (full, locked, not written)
  kExitImportFailed = 8,           // the calibration archive (.cds) named was not imported
  kExitArchiveBesideAdd = 9,       // -add with a calibration archive named too: neither is done
  kExitFoldersNotCreated = 10,     // the data folder or its sub-folders could not be made
  kExitNoDisplay = 11,             // the operator's window was asked for without a display
};

// The job's mirror and colour-band values from the workstation settings (section
// "Settings": Options bits 0x80 and 0x8000, Band_size_*, Band_space_* in hundredths of
// a millimetre, Band_level in percent), with their defaults where a value is missing.
ColourBandOptions ReadColourBandOptions(const platform::SettingsStore& settings);

// The printer binding without a display: messages go to the debug log and standard
// error, questions are answered No, the workstation's windows are not there.
class HeadlessDriverHost : public PrinterDriverHost {
 public:
  void showError(std::string_view text) override;
  void showWarning(std::string_view text) override;
  void showInformation(std::string_view text) override;
  bool askYesNo(std::string_view question) override;
  void stopSerialTrigger() override {}
  void startSerialTrigger() override {}
  void calibrationChanged(std::string_view, const KLT_CLASS*) override {}
  void showInkUse(const LoggedJobInk&) override {}
};

// The bound printer's queue without dialogs, as the -add start-up and the programs that
// queue pages without an operator use it: a job keeps the description it is given, as no
// operator is there to name it.
class HeadlessQueueHost : public QueueHost {
 public:
  explicit HeadlessQueueHost(const PrinterDriver& driver) : driver_(driver) {}
  std::string currentPrinterName() const override { return driver_.printerName(); }
  ColourBandOptions colourBandOptions() const override {
    return ReadColourBandOptions(platform::SettingsStore::fromEnvironment());
  }
  bool driverWantsJobName() const override { return false; }
  std::optional<std::string> askJobName(const std::string& proposal) override { return proposal; }
  void askCustomer() override {}
  void queueChanged() override {}

 private:
  const PrinterDriver& driver_;
};

struct AddJobOptions {
  PrintServerStarter startServer;  // empty: StartPrintServerProcess
};

// Layout files larger than this are no layouts and are not copied.
inline constexpr std::uintmax_t kMaxLayoutFileBytes = std::uintmax_t{256} << 20;

// The job description of a layout path: its part after the last "/", or "#" and the
// current time in seconds when it holds no "/".
std::string AddJobDescription(std::string_view layoutPath, std::int64_t nowSeconds);

// Queues the layout file as a job of the bound printer's queue in the data folder, with
// the calibration's settings record, and starts the print server. kExitQueued, or the exit code of the failure; a
// job that is not queued leaves no file in the queue folder.
int QueueLayoutFromCommandLine(PrinterDriver& driver, std::string_view calibration, const std::string& layoutPath,
                               const AddJobOptions& options = {});
