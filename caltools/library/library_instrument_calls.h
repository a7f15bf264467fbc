#pragma once
// The instrument layer's calls that only the library instruments (Eye-One, kind 6; i1Pro 3,
// kind 8) answer, and the seams through which tests and the workstation plug in the
// libraries and the beep. The layer's other calls are in caltools/instrument_calls.h.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "caltools/dialogs/dialog_services.h"
#include "caltools/library/eye_one_library.h"
#include "caltools/library/i1pro3_library.h"

namespace caltools {

// 1 when the open Eye-One is a display instrument ("DeviceType" "EyeOneDisplay"); 0 for
// every other kind, the i1Pro 3 included.
int IsSpectroDisplayDevice();
// Eye-One: type 1 sets the screen type "LCD", 2 "CRT"; the library's result (0 success).
// Any other type or kind: 1.
int SetSpectroScreenType(int type);
// "EyeOne <Version>" or, with an i1Pro 3 device held, "i1Pro3 - <SDKVersion>", cut to
// `size` bytes with its zero; otherwise `text` stays as it is.
void GetSpectroVersionText(char* text, std::size_t size);
// 1 when the i1Pro 3 reports its button pressed.
int IsSpectroButtonPressed(I1Pro3Device device);
// The i1Pro 3 library's device events, from any thread: event 2 (button) beeps once,
// 3500 Hz for 40 ms, through the beep sink; other events do nothing.
void OnSpectroDeviceEvent(I1Pro3Device device, int event);

// Where OnSpectroDeviceEvent's tones go. The sink is called on the library's thread and
// must post the tones to the user-interface thread. Null: no sound.
void SetSpectroBeepSink(std::function<void(const std::vector<Tone>&)> sink);

// The libraries the layer calls; null: the simulated devices of the workstation (made
// when first needed, kept for the life of the process or until ResetSpectroState).
void SetSpectroLibraries(std::shared_ptr<EyeOneLibrary> eyeOne, std::shared_ptr<I1Pro3Library> i1Pro3);

}  // namespace caltools
