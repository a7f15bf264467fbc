#pragma once
// The workstation's start-up as far as its command line goes, before any window or
// toolkit exists: the single-instance rule, the debug-log flag, the data folder and its
// sub-folders, the calibration archive named on the command line (imported through the
// runner the program passes in, which shows the import's dialogs), and
// "-add <calibration> <layout file>", which binds the selected printer, queues the layout
// and ends, without a display. A line with "-add" that also names an archive is refused
// (kExitArchiveBesideAdd): neither the import nor the queueing is done. Any other start
// starts the print server of every queue whose head waits for one (waiting_queues.h),
// then opens the operator's window through the window runner the program passes in
// (app/main_frame/workstation_window.h), while this start holds the single-instance lock.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caltools/queue/queue_status.h"

// The name of the workstation's single-instance lock.
inline constexpr std::string_view kWorkstationInstanceName = "VXII_main";
inline constexpr std::string_view kAlreadyRunningText = "Tessaro is running already. Restore it, please!";
inline constexpr std::string_view kImportNeedsDialogsText =
    "this program cannot import calibration archives: the import shows its dialogs";

// What the command line asks for. Arguments are taken from the argument vector as given
// (argv[0] first); no quoting is interpreted.
struct WorkstationCommandLine {
  bool add = false;  // one argument is "-add"
  // The two arguments after "-add": the calibration name and the layout file.
  std::optional<std::string> calibration;
  std::optional<std::string> layoutFile;
  // The first argument that ends in ".cds" (either letter case), "-add"'s two operands
  // left out: a calibration archive.
  std::optional<std::string> archive;
};

WorkstationCommandLine ParseWorkstationCommandLine(const std::vector<std::string>& arguments);

// What the operator's window starts from once the command line has been dealt with.
struct WindowStart {
  std::vector<std::string> arguments;  // the whole command line, argv[0] first
  int edition = 0;
  std::string programFolder;           // the plug-ins' folder; empty: the program folder
  PrintServerStarter startServer;      // empty: StartPrintServerProcess
};
// Opens the operator's window and runs it to its end; the process's exit code.
using WindowRunner = std::function<int(const WindowStart&)>;
// Imports the calibration archive at the path with the import's dialogs; the process's
// exit code (0 imported).
using ArchiveImportRunner = std::function<int(const std::vector<std::string>& arguments, const std::string& path)>;

struct WorkstationStartupOptions {
  std::string programFolder;         // the plug-ins' folder; empty: the program folder
  PrintServerStarter startServer;    // empty: StartPrintServerProcess
  std::string instanceName = std::string(kWorkstationInstanceName);
  WindowRunner openWindow;           // empty: a start without -add ends with kExitNoDisplay
  ArchiveImportRunner importArchive; // empty: an archive on the command line is not imported
  // Tells the operator on the desktop that the workstation runs already (the text goes to
  // standard error and the debug log in any case); may be empty.
  std::function<void(const std::vector<std::string>& arguments)> showAlreadyRunning;
};

// The start-up; returns the process's exit code (StartupExitCode).
int TessaroMain(const std::vector<std::string>& arguments, const WorkstationStartupOptions& options = {});
