#pragma once
// The instrument layer's state for the library instruments, beside the common state of
// caltools/instrument_state.h. User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "caltools/library/eye_one_library.h"
#include "foundation/colour/colour_space.h"
#include "caltools/library/i1pro3_library.h"

namespace caltools {

inline constexpr int kEyeOneKind = 6;
inline constexpr int kI1Pro3Kind = 8;
inline constexpr int kOptionTextSize = 65000;

struct SpectroLibraryState {
  std::shared_ptr<EyeOneLibrary> eyeOne;
  std::shared_ptr<I1Pro3Library> i1Pro3;
  I1Pro3Device device = 0;  // held from a listed device to CloseSpectro; 0 none
  std::int64_t i1Pro3CalibrationTime = 0;  // seconds of the layer's clock; 0 never
  int lastResult = 0;
  // The text buffer of i1Pro 3 option reads and the size the library is told it has.
  std::array<char, kOptionTextSize> optionText{};
  int optionSize = 1024;
  // A strip read by one measurement and handed out one sample per MeasureSpectro; it
  // carries over from one open to the next.
  int pendingSamples = 0;
  int nextSample = 0;
};

SpectroLibraryState& spectroLibraryState();
// Everything back to its start, the libraries to the simulated devices.
void ResetSpectroLibraryState();

// The libraries in use.
EyeOneLibrary& EyeOne();
I1Pro3Library& I1Pro3();

// Closes the i1Pro 3 device when one is held and clears the handle.
void ReleaseI1Pro3Device();

// A library spectrum (factors at 380..730 nm in 10 nm steps) as the layer's record: the
// values at 400, 420, ..., 700 nm in percent.
Spectrum LibrarySpectrumToRecord(const std::array<float, 36>& values);

}  // namespace caltools
