#pragma once
// The workstation's start-up as far as its command line goes: the single-instance rule,
// the debug-log flag, the data folder and its sub-folders, the calibration archive named
// on the command line, and "-add <calibration> <layout file>", which binds the selected
// printer, queues the layout and ends. The operator's window is not part of this
// program yet: a start without "-add" says so and ends.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/queue/queue_status.h"

// The name of the workstation's single-instance lock.
inline constexpr std::string_view kWorkstationInstanceName = "VXII_main";
inline constexpr std::string_view kAlreadyRunningText = "Tessaro is running already. Restore it, please!";
inline constexpr std::string_view kImportNotAvailableText = "The import of calibration archives is not available yet";
inline constexpr std::string_view kWindowNotAvailableText =
    "The workstation window is not available yet. To queue a layout: Tessaro -add <calibration> <layout file>";

// What the command line asks for. Arguments are taken from the argument vector as given
// (argv[0] first); no quoting is interpreted.
struct WorkstationCommandLine {
  bool add = false;  // one argument is "-add"
  // The two arguments after "-add": the calibration name and the layout file.
  std::optional<std::string> calibration;
  std::optional<std::string> layoutFile;
  // The first argument that ends in ".cds" (either letter case): a calibration archive.
  std::optional<std::string> archive;
};

WorkstationCommandLine ParseWorkstationCommandLine(const std::vector<std::string>& arguments);

struct WorkstationStartupOptions {
  std::string programFolder;         // the plug-ins' folder; empty: the program folder
  PrintServerStarter startServer;    // empty: StartPrintServerProcess
  std::string instanceName = std::string(kWorkstationInstanceName);
};

// The start-up; returns the process's exit code (StartupExitCode).
int TessaroMain(const std::vector<std::string>& arguments, const WorkstationStartupOptions& options = {});
