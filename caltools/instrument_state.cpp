/*
 * Keeps the layer's single state in a function-local static and lets it be reset whole or given
 * another clock. The default clock reads wall-clock seconds and pauses the calling thread.
 */
#include "caltools/instrument_state.h"

#include <thread>

#include "caltools/library/library_state.h"

namespace caltools {

SpectroClock SystemSpectroClock() {
  return {[] {
            return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
          },
          [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
}

SpectroState& spectroState() {
  static SpectroState state;
  return state;
}

void ResetSpectroState() {
  // Assigning a fresh state drops the old transport's port along with every other value.
  spectroState() = SpectroState();
  ResetSpectroLibraryState();
}

void SetSpectroClock(SpectroClock clock) { spectroState().clock = std::move(clock); }

}  // namespace caltools
