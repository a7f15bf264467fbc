#pragma once
// A simulated instrument on COM2 for the instrument layer's tests: the layer's state is
// reset before and after each case, its clock stands still until the test moves it, and
// its pauses return at once (they are recorded).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "caltools/simulation/instrument_simulator.h"
#include "caltools/simulation/sheet.h"

namespace caltools_test {

inline constexpr int kPort = 2;

// Five patches printed with cyan, magenta, yellow and black: paper, three inks and a dark
// mix, so spectra differ from patch to patch and from sample to sample.
simulation::Sheet SmallSheet();

class SimulatedInstrumentTest : public testing::Test {
 protected:
  SimulatedInstrumentTest();
  ~SimulatedInstrumentTest() override;

  // Starts an instrument of the model kind reading `sheet`, mapped as COM2.
  simulation::InstrumentSimulator& startInstrument(int kind, simulation::Sheet sheet = SmallSheet());
  simulation::InstrumentSimulator& instrument() { return *instrument_; }

  // The bound of every loop that waits for a reply (SpectroReplyLimitMs).
  void setReplyLimit(std::chrono::milliseconds limit);

  // Presses the instrument onto its next patch and, once the instrument has acted on it,
  // asks MeasureSpectro for the reading: its result.
  int pressAndMeasure(float* out);

  std::int64_t now = 1'000'000;  // the layer's wall clock, seconds
  std::vector<std::chrono::milliseconds> pauses;

 private:
  std::unique_ptr<simulation::InstrumentSimulator> instrument_;
  int kind_ = -1;
};

}  // namespace caltools_test
