#pragma once
// Where a plug-in's printer is, by the settings store:
//   SOFTWARE\QVR\Tessaro II\Ports  <model>  the data port: "USB" (the default), or
//                                           "FILE:<absolute path>" to print to a file
// The serial and parallel ports of accessories map in the same key (platform/port_devices.h).
// Every read goes to the store afresh.

#include <string>
#include <string_view>

namespace driver_shared {

// The name of the model's data port (see usbport::usbPortBackendFor).
std::string DataPortName(std::string_view model);

}  // namespace driver_shared
