#pragma once
// A calibration made from its settings record to its profile in the calibration wizard's
// window, offscreen, on a machine without printer or instrument: the pages go into a queue
// folder of the test's own, the print server prints each through tundra_driver into a file
// (a Mimaki JV5 of six inks at 90 dpi), the sheets are rendered from the bytes the driver
// wrote, printed on a simulated printer (the offscreen one unless told) with the
// calibration's inks in the stream's drop-level mode; a simulated Spectrolino on a
// pseudo-terminal reads the density test and a simulated i1Pro 3 reads the colour
// calibration page in strips. The wizard's buttons are clicked as the operator clicks
// them; the reading windows are driven by their timer ticks. Shared by the end-to-end
// test, which checks what the run saw, and the benchmarks, which time it and measure
// its accuracy.
//
// The caller provides the data and settings folders (TESSARO_DATA_DIR,
// TESSARO_SETTINGS_DIR) and a QApplication.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "caltools/simulation/sheet.h"
#include "caltools/simulation/tundra_stream.h"
#include "foundation/records/queue_entry.h"
#include "tests/support/instruments/printed_sheets.h"

namespace wizard_run {

struct RunOptions {
  std::string name = "Offscreen";
  // Ink-table names, one per ink position; every one a colour of its own (no light inks), so
  // ink values and printed amounts are the same numbers.
  std::vector<std::string> inks = {"Black", "Cyan", "Magenta", "Yellow", "Orange", "Green"};
  int detail = 0;  // the detail box's item: 0 "Fast" .. 4 "Best"
  // The operator picks every ink's sampled curve (measured from the density test) in the
  // curve window before the colour page is printed, so the chart and every later page
  // print through the curves; false: the wizard's linear curves stay.
  bool sampledCurves = false;
  // A change made to every print between the driver and the sheet (a fault the reading
  // must see); empty: the sheets show what the driver wrote.
  std::function<void(tundra_stream::DecodedStream&)> alterPrint;
  // The simulated printer the sheets are printed on; it must have every ink of `inks`.
  std::filesystem::path printerFile = instrument_test::OffscreenPrinterFile();
};

// The step display (working step, calibration step) after one stage of the run.
struct StepDisplay {
  std::string stage;
  std::string working;
  std::string calibration;
  bool operator==(const StepDisplay&) const = default;
};

// What the operator saw on the way. `failure` says where the run stopped; empty when it
// went through to OK.
struct RunRecord {
  std::string failure;
  std::vector<StepDisplay> steps;
  std::vector<std::string> inkLabels;
  std::vector<std::string> messages;  // message boxes and reported errors, in order
  std::vector<QueueEntry> jobs;       // the pages printed, as they were queued
  std::size_t densityPatches = 0;     // on the density test's sheet, every one read
  std::size_t chartPatches = 0;       // on the colour calibration page's sheet
  int chartStrips = 0;                // the i1Pro 3 read the page in
  simulation::Sheet densitySheet;     // what the Spectrolino read
  simulation::Sheet chartSheet;       // what the i1Pro 3 read
  std::vector<std::vector<std::uint8_t>> printedStreams;  // what the driver wrote for each page
  bool accepted = false;              // the wizard ended with OK
};

RunRecord RunWholeCalibration(const RunOptions& options);

}  // namespace wizard_run
