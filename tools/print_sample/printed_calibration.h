#pragma once
// A calibration measured the way the calibration wizard measures one, on a machine with no
// printer and no instrument: the wizard's pages (the density test, then the colour
// calibration page) go into the printer's queue, the print server prints each through the
// bound plug-in into a file, the sheet is rendered from the bytes the plug-in wrote on a
// simulated printer, and the reading windows' logic reads it patch by patch, as a spot
// instrument gives its readings (percent reflectance). Each reading is saved as the
// wizard saves it, and the wizard's OK stores the calibration with its profile.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/result.h"

class KLT_CLASS;
class PrinterDriver;

namespace sample {

struct PrintedCalibrationSetup {
  // The bound printer, whose queue takes the pages; its port must be mapped to `port`
  // (Ports\<printer> = FILE:<port>).
  PrinterDriver* driver = nullptr;
  std::filesystem::path port;
  std::string dataFolder;     // "<data>"
  std::string programFolder;  // the plug-ins, the screening matrices and printers/
  // The simulated printer's file the sheets are printed on.
  std::filesystem::path simulatedPrinter;
  int pageWidthMm = 0;
  int detail = 0;  // the wizard's chart detail: 0 "Fast" .. 4 "Best"
};

// The sample job's way of measuring: the wizard's pages on a strip 400 mm wide, at the chart
// detail "Fast", on the simulated printer beside the programs
// (<programFolder>/printers/offscreen-printer.txt), with the environment's data folder.
PrintedCalibrationSetup SampleMeasuring(PrinterDriver& driver, const std::filesystem::path& port,
                                        const std::string& programFolder);

// Measures the calibration `held` holds (just made, before its density test) to its
// profile. `held` is given the calibration as it was opened again after the last reading.
// An error names the step that failed and why.
platform::Status MeasureThroughPrints(std::unique_ptr<KLT_CLASS>& held, const PrintedCalibrationSetup& setup);

}  // namespace sample
