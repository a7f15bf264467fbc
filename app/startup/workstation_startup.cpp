#include "app/startup/workstation_startup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "app/printer/printer_driver.h"
#include "app/startup/add_job.h"
#include "app/startup/editions.h"
#include "calibration/store/calibration_store.h"
#include "caltools/queue/waiting_queues.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/queue_entry.h"
#include "foundation/system/system_folders.h"
#include "platform/paths.h"
#include "platform/single_instance.h"

namespace {

bool EndsWithArchiveExtension(std::string_view argument) {
  constexpr std::string_view kExtension = ".cds";
  if (argument.size() < kExtension.size()) return false;
  return std::equal(kExtension.begin(), kExtension.end(), argument.end() - static_cast<std::ptrdiff_t>(kExtension.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

void Tell(std::string_view text) {
  const std::string line(text);
  LogPrintf("%s\r\n", line.c_str());
  std::fprintf(stderr, "Tessaro: %s\n", line.c_str());
}

// The data folder, the calibration root and the queue folders; existing ones are no error.
platform::Status MakeWorkstationFolders() {
  const std::string data = GetMakerFolder();
  for (const std::string& folder : {data, GetCalibrationRoot(), queuefiles::QueueFolder(data),
                                    queuefiles::DoneFolder(data),
                                    platform::joinPath(queuefiles::QueueFolder(data), "NewJobsToPrint")}) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return platform::Error{"cannot create the folder " + folder + ": " + error.message()};
  }
  return platform::Status::success();
}

}  // namespace

WorkstationCommandLine ParseWorkstationCommandLine(const std::vector<std::string>& arguments) {
  WorkstationCommandLine line;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (!line.add && arguments[i] == "-add") {
      line.add = true;
      if (i + 1 < arguments.size()) line.calibration = arguments[i + 1];
      if (i + 2 < arguments.size()) line.layoutFile = arguments[i + 2];
      // The operands are names, whatever they end in: the spool service passes on a
      // calibration name a network client chose, which must not turn into an import.
      i += 2;
      continue;
    }
    if (!line.archive && EndsWithArchiveExtension(arguments[i])) line.archive = arguments[i];
  }
  return line;
}

int TessaroMain(const std::vector<std::string>& arguments, const WorkstationStartupOptions& options) {
  const WorkstationCommandLine line = ParseWorkstationCommandLine(arguments);
  ReadDebugLogFlag();

  // A queueing run has no display for the import's dialogs, and an import alone would end
  // the run with the layout not queued: such a line is refused before anything is done.
  if (line.add && line.archive) {
    Tell("-add queues a layout and imports no calibration archive: import " + *line.archive + " first (Tessaro " +
         *line.archive + "), then queue the layout with -add");
    return kExitArchiveBesideAdd;
  }

  // A queueing run works beside the operator's workstation, so only the others keep one
  // instance. The lock lives until the process ends.
  platform::SingleInstance instance;
  if (!line.add) {
    platform::Result<bool> held = instance.tryAcquire(options.instanceName);
    if (held && !*held) {
      Tell(kAlreadyRunningText);
      if (options.showAlreadyRunning) options.showAlreadyRunning(arguments);
      return kExitAlreadyRunning;
    }
    if (!held) LogPrintf("single-instance lock not taken: %s\r\n", held.error().c_str());
  }

  if (platform::Status made = MakeWorkstationFolders(); !made) {
    Tell(made.error());
    return kExitFoldersNotCreated;
  }
  if (line.archive) {
    if (!options.importArchive) {
      Tell(std::string(kImportNeedsDialogsText) + ": " + *line.archive);
      return kExitImportFailed;
    }
    return options.importArchive(arguments, *line.archive);
  }
  if (!line.add) {
    if (!options.openWindow) {
      Tell("this program has no operator's window; to queue a layout: Tessaro -add <calibration> <layout file>");
      return kExitNoDisplay;
    }
    // Servers killed with the machine left their queues waiting, and nothing else starts
    // them until a job is queued for that very printer.
    StartServersOfWaitingQueues(GetMakerFolder(), options.startServer);
    return options.openWindow(
        WindowStart{arguments, SelectEdition(arguments), options.programFolder, options.startServer});
  }
  if (!line.calibration || !line.layoutFile) {
    Tell("-add needs a calibration name and a layout file");
    return kExitMissingArguments;
  }

  HeadlessDriverHost host;
  PrinterDriver::Options driverOptions;
  driverOptions.programFolder = options.programFolder;
  PrinterDriver driver(host, driverOptions);
  if (!driver.Bind("", "") || driver.printerName().empty()) {
    Tell("the selected printer's driver could not be bound; choose a printer in the workstation first");
    return kExitPrinterNotBound;
  }
  AddJobOptions addOptions;
  addOptions.startServer = options.startServer;
  return QueueLayoutFromCommandLine(driver, *line.calibration, *line.layoutFile, addOptions);
}
