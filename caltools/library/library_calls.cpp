// The library instruments' version text and the beep of the i1Pro 3's button.
#include <cstdio>
#include <mutex>

#include "caltools/instrument_state.h"
#include "caltools/library/library_instrument_calls.h"
#include "caltools/library/library_state.h"

namespace caltools {
namespace {

// The sink is set on the user-interface thread and used on the library's.
std::mutex beepMutex;
std::function<void(const std::vector<Tone>&)> beepSink;

const std::vector<Tone> kButtonBeep = {{3500, 40}};

}  // namespace

void SetSpectroBeepSink(std::function<void(const std::vector<Tone>&)> sink) {
  std::lock_guard lock(beepMutex);
  beepSink = std::move(sink);
}

void OnSpectroDeviceEvent(I1Pro3Device, int event) {
  if (event != kI1Pro3ButtonEvent) return;
  std::lock_guard lock(beepMutex);
  if (beepSink) beepSink(kButtonBeep);
}

void GetSpectroVersionText(char* text, std::size_t size) {
  if (text == nullptr || size == 0) return;
  const int kind = spectroState().kind;
  SpectroLibraryState& state = spectroLibraryState();
  if (kind == kEyeOneKind) {
    std::snprintf(text, size, "EyeOne %s", EyeOne().GetOption("Version").c_str());
  } else if (kind == kI1Pro3Kind && state.device != 0) {
    state.optionText[0] = '\0';
    state.lastResult = I1Pro3().GetOption(state.device, "SDKVersion", state.optionText.data(), &state.optionSize);
    state.optionText.back() = '\0';
    std::snprintf(text, size, "i1Pro3 - %s", state.optionText.data());
  }
}

}  // namespace caltools
