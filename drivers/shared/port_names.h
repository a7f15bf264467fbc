#pragma once
// Where a plug-in's printer and accessories are, by the settings store:
//   SOFTWARE\QVR\Tessaro II\Ports  <model>  the data port: "USB" (the default), or
//                                           "FILE:<absolute path>" to print to a file
//                                  COM<n>   the device of serial port n (default
//                                           /dev/ttyS<n-1>)
//                                  LPT<n>   the device of parallel port n (default
//                                           /dev/lp<n-1>)
// Every read goes to the store afresh.

#include <string>
#include <string_view>

namespace driver_shared {

// The name of the model's data port (see usbport::usbPortBackendFor).
std::string DataPortName(std::string_view model);

// The device that serial port COM<number> (1 or more) stands for.
std::string SerialDevicePath(int number);

// The device that parallel port LPT<number> (1 or more) stands for.
std::string ParallelDevicePath(int number);

}  // namespace driver_shared
