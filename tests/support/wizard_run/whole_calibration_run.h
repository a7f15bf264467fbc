#pragma once
// A calibration made from its settings record to its profile in the calibration wizard's
// window, offscreen, on a machine without printer or instrument: the pages go into a queue
// folder of the test's own, the sheets are printed through the printing model of the
// calibration's inks, a simulated Spectrolino on a pseudo-terminal reads the density test
// and a simulated i1Pro 3 reads the colour calibration page in strips. The wizard's buttons
// are clicked as the operator clicks them; the reading windows are driven by their timer
// ticks. Shared by the end-to-end test, which checks what the run saw, and the benchmark,
// which times it.
//
// The caller provides the data and settings folders (TESSARO_DATA_DIR,
// TESSARO_SETTINGS_DIR) and a QApplication.

#include <string>
#include <vector>

#include "foundation/records/queue_entry.h"

namespace wizard_run {

struct RunOptions {
  std::string name = "Offscreen";
  // Ink-table names, one per ink position; every one a colour of its own (no light inks), so
  // ink values and printed amounts are the same numbers.
  std::vector<std::string> inks = {"Black", "Cyan", "Magenta", "Yellow", "Orange", "Green"};
  int detail = 0;  // the detail box's item: 0 "Fast" .. 4 "Best"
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
  std::vector<QueueEntry> jobs;       // the queue after the run
  std::size_t densityPatches = 0;     // on the printed density test, every one read
  std::size_t chartPatches = 0;       // on the printed colour calibration page
  int chartStrips = 0;                // the i1Pro 3 read the page in
  bool accepted = false;              // the wizard ended with OK
};

RunRecord RunWholeCalibration(const RunOptions& options);

}  // namespace wizard_run
