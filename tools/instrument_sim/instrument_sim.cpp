// instrument-sim: a serial spectrophotometer without the hardware. It opens a pseudo-terminal,
// prints the device to map as a COM port (SOFTWARE\QVR\Tessaro II\Ports, COMn) and answers
// there as the named model, reading the patches of a sheet file in order: one press of the
// instrument per Enter on the standard input, until the input ends.
//
//   instrument-sim "Gretag Spectrolino" sheet.txt
//
// The first line of the standard output is the device; after each press a line "patch <n>"
// follows once the instrument has acted on it.
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "caltools/simulation/instrument_simulator.h"
#include "caltools/simulation/sheet.h"
#include "caltools/instrument_models.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: instrument-sim <model> <sheet file>\n"
               "  model: Gretag SPM, Gretag Spectrolino, Gretag SpectroScan, Gretag SpectroEye,\n"
               "         X-Rite SP Serie or Minolta CM-2x00d\n"
               "  sheet: one patch a line, 16 reflectances (percent, 400..700 nm in 20 nm steps)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const caltools::SpectroModel* model = caltools::FindSpectroModel(argv[1]);
  if (model == nullptr) {
    std::fprintf(stderr, "instrument-sim: no model named \"%s\"\n", argv[1]);
    return Usage();
  }
  platform::Result<simulation::Sheet> sheet = simulation::ReadSheetFile(argv[2]);
  if (!sheet) {
    std::fprintf(stderr, "instrument-sim: %s\n", sheet.error().c_str());
    return 1;
  }
  const std::size_t patches = sheet->patches.size();
  platform::Result<std::unique_ptr<simulation::InstrumentSimulator>> started =
      simulation::InstrumentSimulator::start(model->kind, std::move(*sheet));
  if (!started) {
    std::fprintf(stderr, "instrument-sim: %s is not simulated: %s\n", model->name, started.error().c_str());
    return 1;
  }
  simulation::InstrumentSimulator& instrument = **started;

  std::cout << instrument.devicePath() << std::endl;
  std::fprintf(stderr, "%s reading %zu patches on %s: map it as a COM port, press Enter to measure a patch\n",
               model->name, patches, instrument.devicePath().c_str());
  std::string line;
  int pressed = 0;
  while (std::getline(std::cin, line)) {
    instrument.press();
    ++pressed;
    // Reported only once the instrument has acted, so whoever drives it can go on at once.
    while (instrument.pressesHandled() < pressed) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::cout << "patch " << pressed << std::endl;
  }
  return 0;
}
