#pragma once
// What a print server process takes from its surroundings besides the queue: its waits
// (shortened through the settings for tests and demonstrations), its own temporary
// folder, and the suspend file that pauses sending.

#include <chrono>
#include <string>
#include <string_view>

// The file of the data folder whose presence pauses sending: <data>/VXsuspend.
inline constexpr std::string_view kSuspendFileName = "VXsuspend";

// The waits of the server. The defaults are the system's; the settings can shorten them
// (tests and demonstrations do).
struct ServerTiming {
  std::chrono::milliseconds printerPoll{4000};  // GetPrinterStatus while the printer is not ready
  std::chrono::milliseconds writeBack{3000};    // the head record is written back after this
  std::chrono::milliseconds suspendPoll{1000};  // while <data>/VXsuspend exists
  std::chrono::milliseconds previewLine{1};     // after each preview line
  // Completion: the two pauses are taken together, never between the job's log record and
  // the drop of its record: before both for a job that ends in error, whose record shows
  // why meanwhile, after both otherwise, where they delay the next server.
  std::chrono::milliseconds logPause{500};
  std::chrono::milliseconds dropPause{2000};
};

// The timing from the settings key "SOFTWARE\QVR\Tessaro II\PrintServer": the DWORD
// values PrinterPollMs, WriteBackMs, SuspendPollMs, LogPauseMs and DropPauseMs, each at
// most ten minutes; missing values keep the defaults.
ServerTiming ReadServerTiming();

// The temporary folder of the printer's servers: a folder of the user's temporary folder
// named after the printer. Only one server of a printer runs at a time, so no other
// process deletes or creates files there. Empty when the name cannot name a folder.
std::string PrintServerTempFolder(std::string_view printer);

// Deletes every "*.tmp" file of the folder (sub-folders stay), logging each.
void DeleteTempFiles(const std::string& folder);
