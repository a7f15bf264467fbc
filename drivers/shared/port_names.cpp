#include "drivers/shared/port_names.h"

#include <optional>

#include "platform/port_devices.h"
#include "platform/settings_store.h"

namespace driver_shared {
namespace {

constexpr std::string_view kDefaultDataPort = "USB";

}  // namespace

std::string DataPortName(std::string_view model) {
  std::optional<std::string> name =
      platform::SettingsStore::fromEnvironment().readString(platform::kPortsSettingsKey, model);
  return name ? *name : std::string(kDefaultDataPort);
}

}  // namespace driver_shared
