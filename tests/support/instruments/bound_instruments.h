#pragma once
// Simulated instruments where the workstation looks for its instrument, for tests that run
// a reading from end to end: the instrument is the configured one (SpectroName and
// SpectroPort), and the instrument layer reaches it as it reaches a real one.
//
//   instrument_test::SerialInstrumentOnPort spectrolino("Gretag Spectrolino", 2, sheet);
//   OpenSpectro("Gretag Spectrolino", 2, kSpectroSpot);   // the layer opens COM2
//   spectrolino.press();                                    // the operator reads a patch
//
// Each removes the settings it made when it goes. Tests reset the layer's state
// (ResetSpectroState) before and after such a run.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "caltools/library/simulated_library_device.h"
#include "caltools/simulation/instrument_simulator.h"
#include "caltools/simulation/sheet.h"

namespace instrument_test {

// A serial model ("Gretag Spectrolino", "X-Rite SP Serie", ...) simulated on a
// pseudo-terminal that COM<port> is mapped to (Ports\COM<port>).
class SerialInstrumentOnPort {
 public:
  // Throws std::runtime_error when the model is not a serial one or the simulator cannot
  // start.
  SerialInstrumentOnPort(const std::string& model, int port, simulation::Sheet sheet);
  ~SerialInstrumentOnPort();
  SerialInstrumentOnPort(const SerialInstrumentOnPort&) = delete;
  SerialInstrumentOnPort& operator=(const SerialInstrumentOnPort&) = delete;

  simulation::InstrumentSimulator& simulator() { return *simulator_; }

  // The operator presses the instrument onto its next patch; true once the instrument has
  // acted on it (what it sends is then on the line), false at the deadline.
  bool press();

 private:
  int port_;
  std::unique_ptr<simulation::InstrumentSimulator> simulator_;
};

// A library instrument ("Xrite i1 Pro 3" or "Gretag Eye-One") on the layer's library seam,
// a simulated device reading the sheet. Its button presses only when press() is called.
class LibraryInstrument {
 public:
  LibraryInstrument(const std::string& model, simulation::Sheet sheet);
  ~LibraryInstrument();
  LibraryInstrument(const LibraryInstrument&) = delete;
  LibraryInstrument& operator=(const LibraryInstrument&) = delete;

  caltools::SimulatedLibraryDevice& device() { return *device_; }

  // The operator presses the instrument's button: the next patch, or the next strip in a
  // scanning mode.
  void press() { device_->Press(); }

  // The device's own clock (milliseconds), which its white calibration ages by.
  std::atomic<std::int64_t> deviceMs{1'000'000};

 private:
  std::shared_ptr<caltools::SimulatedLibraryDevice> device_;
};

}  // namespace instrument_test
