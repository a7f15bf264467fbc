#pragma once
// The devices that the Windows port names stand for, by the settings store:
//   SOFTWARE\QVR\Tessaro II\Ports  COM<n>  the device of serial port n (default /dev/ttyS<n-1>)
//                                  LPT<n>  the device of parallel port n (default /dev/lp<n-1>)
// Every read goes to the store afresh, so a mapping changed while a program runs counts
// from the next open.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

inline constexpr std::string_view kPortsSettingsKey = R"(SOFTWARE\QVR\Tessaro II\Ports)";

// Port numbers go from 1 to this, as COM1 to COM256.
inline constexpr int kMaxPortNumber = 256;

// Whether `number` names a port of the kind `prefix` ("COM", "LPT"); else why not. A
// number read from a file or the settings is checked so before a device is looked for.
Status CheckPortNumber(std::string_view prefix, int number);

// The port number that `text` (as a settings file writes it: a whole number, blanks around
// it and a leading "+" allowed) names among the ports of the kind `prefix`; else why not, in
// CheckPortNumber's words with the text as written, its control characters as \xNN and a
// backslash as \\. Letters, decimals and numbers past any port are refused, never taken for
// a port that happens to exist.
Result<int> ParsePortNumber(std::string_view prefix, std::string_view text);

// The device that serial port COM<number> (1 to kMaxPortNumber) stands for; empty for a
// number that names no port.
std::string SerialDevicePath(int number);

// The device that parallel port LPT<number> (1 to kMaxPortNumber) stands for; empty for a
// number that names no port. A job must not take the default device where a settings file
// may map the port elsewhere: a settings file that is there but cannot be read is its
// reason, naming the file (SettingsStore::readValueOrError).
Result<std::string> ParallelDevicePath(int number);

}  // namespace platform
