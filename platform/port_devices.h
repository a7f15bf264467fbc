#pragma once
// The devices that the Windows port names stand for, by the settings store:
//   SOFTWARE\QVR\Tessaro II\Ports  COM<n>  the device of serial port n (default /dev/ttyS<n-1>)
//                                  LPT<n>  the device of parallel port n (default /dev/lp<n-1>)
// Every read goes to the store afresh, so a mapping changed while a program runs counts
// from the next open.

#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kPortsSettingsKey = R"(SOFTWARE\QVR\Tessaro II\Ports)";

// The device that serial port COM<number> (1 or more) stands for.
std::string SerialDevicePath(int number);

// The device that parallel port LPT<number> (1 or more) stands for.
std::string ParallelDevicePath(int number);

}  // namespace platform
