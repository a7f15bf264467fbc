#pragma once
// The plug-in's settings in the settings store:
//   SOFTWARE\QVR\Tessaro II\IOSetup   <model>  4 bytes, the belt control port number (0 none)
//                                              of a model that prints copies itself; the
//                                              machine's SOFTWARE\QVR holds the fallback
//   SOFTWARE\QVR\Tessaro II\Settings  ErrorDiffusionNoise  DWORD, default 40000
// Every read goes to the store afresh. The data and serial ports are named as for every
// plug-in (drivers/shared/port_names.h).

#include <string>
#include <string_view>

#include "platform/result.h"

namespace tundra {

// The capability bits of a model: 0x42, plus 1 (it prints copies itself) when a belt port
// is stored for it.
int DevCapsFor(std::string_view model);

inline constexpr int kDefaultErrorDiffusionNoise = 40000;
// The noise amplitude of error diffusion, held within the int range.
int ErrorDiffusionNoise();

}  // namespace tundra
