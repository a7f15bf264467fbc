#include "netjob/desktop_session.h"

#include <string_view>

namespace netjob {

bool HasDisplay(const EnvironmentLookup& lookup) {
  auto value = [&](const char* name) {
    const char* text = lookup(name);
    return std::string_view(text != nullptr ? text : "");
  };
  // The platform's name may be followed by its options after a colon.
  const std::string_view platform = value("QT_QPA_PLATFORM");
  if (!platform.empty()) {
    const std::string_view name = platform.substr(0, platform.find(':'));
    return name != "offscreen" && name != "minimal";
  }
  return !value("DISPLAY").empty() || !value("WAYLAND_DISPLAY").empty();
}

}  // namespace netjob
