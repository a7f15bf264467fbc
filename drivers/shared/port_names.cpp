#include "drivers/shared/port_names.h"

#include <optional>

#include "platform/port_devices.h"
#include "platform/settings_store.h"

namespace driver_shared {
namespace {

constexpr std::string_view kDefaultDataPort = "USB";

}  // namespace

platform::Result<std::string> DataPortName(std::string_view model) {
  platform::Result<std::optional<platform::SettingsValue>> value =
      platform::SettingsStore::fromEnvironment().readValueOrError(platform::kPortsSettingsKey, model);
  if (!value) return platform::Error{value.error()};
  // A value of another type names no port, as none does.
  const std::string* name = *value ? std::get_if<std::string>(&**value) : nullptr;
  return name ? *name : std::string(kDefaultDataPort);
}

}  // namespace driver_shared
