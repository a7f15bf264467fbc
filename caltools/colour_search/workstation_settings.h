#pragma once
// Text values of the workstation's settings section (SOFTWARE\QVR\Tessaro II\Settings)
// that the colour tools remember between runs.

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace caltools {

inline constexpr std::string_view kWorkstationSettingsSection = "SOFTWARE\\QVR\\Tessaro II\\Settings";

std::optional<std::string> ReadWorkstationString(std::string_view name);
platform::Status WriteWorkstationString(std::string_view name, std::string_view value);

}  // namespace caltools
