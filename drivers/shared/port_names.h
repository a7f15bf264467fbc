#pragma once
// Where a plug-in's printer is, by the settings store:
//   SOFTWARE\QVR\Tessaro II\Ports  <model>  the data port: "USB" (the default), or
//                                           "FILE:<absolute path>" to print to a file
// The serial and parallel ports of accessories map in the same key (platform/port_devices.h).
// Every read goes to the store afresh.

#include <array>
#include <string>
#include <string_view>

#include "platform/regular_file.h"
#include "platform/result.h"

namespace driver_shared {

// The name of the model's data port (see usbport::usbPortBackendFor): the value stored, or
// "USB" where there is none (no value, no settings file). A settings file that is there but
// cannot be read gives its reason, which names the file: the port it may name cannot be
// told, and the default could be another printer.
platform::Result<std::string> DataPortName(std::string_view model);

// The reasons DataPortName gives, which a plug-in shows at the job's head while it waits
// for its printer.
inline constexpr std::array kPortSettingsQueueTexts{platform::kCannotOpenText, platform::kNotRegularFileText,
                                                    platform::kCannotExamineText, platform::kCannotReadText};

}  // namespace driver_shared
