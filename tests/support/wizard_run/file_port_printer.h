#pragma once
// A Mimaki JV5 of six inks served by tundra_driver, whose port is a file: the print
// server runs in this process, takes the head job of the printer's queue and prints it
// through the plug-in, and the bytes the plug-in wrote are handed back. What a simulated
// instrument reads is rendered from those bytes.
//
// The caller provides the data and settings folders (TESSARO_DATA_DIR,
// TESSARO_SETTINGS_DIR): the program folder, the port file and the port's setting live
// there.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"
#include "printsrv/job_loop.h"

namespace wizard_run {

class FilePortPrinter {
 public:
  static constexpr char kModel[] = "Mimaki JV5-160.6C";

  // Installs the plug-in and the screening matrices in a program folder and maps the
  // printer's port to a file; throws when the plug-in cannot be installed.
  FilePortPrinter();

  // A settings record for a new calibration of these inks (one per ink position) from
  // the plug-in's defaults: printed at `dpi` both ways with one drop size (large) and the
  // threshold matrix, so each pixel holds a drop or none.
  platform::Result<std::vector<std::uint8_t>> NewSettingsRecord(const std::string& calibrationName,
                                                                const std::vector<std::string>& inks, int dpi) const;

  // Prints the head job of the printer's queue to its end; the bytes the plug-in wrote to
  // the port. `openCalibration` stands in for the server's own opening of the job's
  // calibration (empty: the server's own).
  platform::Result<std::vector<std::uint8_t>> PrintHeadJob(JobCalibrationOpener openCalibration = {});

 private:
  std::filesystem::path programFolder_;
  std::filesystem::path port_;
};

}  // namespace wizard_run
