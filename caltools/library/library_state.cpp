/*
 * Holds the process's one library state, made on first use, and hands out the Eye-One and i1Pro 3
 * libraries, falling back to simulated devices when none were plugged in. It also releases the
 * held i1Pro 3 device and turns library spectra into the layer's record.
 */
#include "caltools/library/library_state.h"

#include "caltools/library/library_instrument_calls.h"
#include "caltools/library/simulated_bindings.h"

namespace caltools {

SpectroLibraryState& spectroLibraryState() {
  static SpectroLibraryState state;
  return state;
}

void ResetSpectroLibraryState() {
  ReleaseI1Pro3Device();
  // The device is released before the reset because the reset zeroes the handle that closing
  // needs; the fresh state also drops both library pointers, so the next EyeOne or I1Pro3 call
  // makes a simulated device again.
  spectroLibraryState() = SpectroLibraryState();
}

void SetSpectroLibraries(std::shared_ptr<EyeOneLibrary> eyeOne, std::shared_ptr<I1Pro3Library> i1Pro3) {
  SpectroLibraryState& state = spectroLibraryState();
  state.eyeOne = std::move(eyeOne);
  state.i1Pro3 = std::move(i1Pro3);
}

EyeOneLibrary& EyeOne() {
  SpectroLibraryState& state = spectroLibraryState();
  if (!state.eyeOne) state.eyeOne = SimulatedEyeOne(OpenSimulatedLibraryDevice("EyeOne"));
  return *state.eyeOne;
}

I1Pro3Library& I1Pro3() {
  SpectroLibraryState& state = spectroLibraryState();
  if (!state.i1Pro3) state.i1Pro3 = SimulatedI1Pro3(OpenSimulatedLibraryDevice("i1Pro3"));
  return *state.i1Pro3;
}

void ReleaseI1Pro3Device() {
  SpectroLibraryState& state = spectroLibraryState();
  if (state.device == 0) return;
  I1Pro3().CloseDevice(state.device);
  state.device = 0;
}

Spectrum LibrarySpectrumToRecord(const std::array<float, 36>& values) {
  Spectrum record{};
  // Record slot k takes library index 2 + 2k, that is 400 + 20k nm (k = 0 is 400 nm, k = 1 is 420
  // nm), and scales the factor to percent (0.5 becomes 50).
  for (std::size_t k = 0; k < record.size(); ++k) record[k] = values[2 + 2 * k] * 100.0f;
  return record;
}

}  // namespace caltools
