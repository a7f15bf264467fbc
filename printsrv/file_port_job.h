#pragma once
// One job printed in this process into a file, for runs without a printer on the line
// (calibrations made from simulated prints): the print server takes the head job of the
// printer's queue and prints it through its plug-in to the port, which the settings map to
// a file (Ports\<printer> = FILE:<path>, the caller's to set). The server's pauses are
// skipped, no successor is started, and the bytes the plug-in wrote are handed back.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"
#include "printsrv/job_loop.h"

struct FilePortJob {
  std::string printer;        // the queue's printer, its model name
  std::string dataFolder;     // "<data>", which holds the queue
  std::string programFolder;  // the plug-ins and the screening matrices
  std::filesystem::path port; // the file the printer's port writes
  JobCalibrationOpener openCalibration;  // empty: the job's own calibration, as the server opens it
};

// The bytes of the printed job; an error when the server did not complete it.
platform::Result<std::vector<std::uint8_t>> PrintHeadJobIntoFile(const FilePortJob& job);
