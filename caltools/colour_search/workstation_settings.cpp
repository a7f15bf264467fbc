/*
 * Reads and writes single text values in the workstation settings section, opening a settings
 * store from the environment on every call.
 */
#include "caltools/colour_search/workstation_settings.h"

#include "platform/settings_store.h"

namespace caltools {

std::optional<std::string> ReadWorkstationString(std::string_view name) {
  return platform::SettingsStore::fromEnvironment().readString(kWorkstationSettingsSection, name);
}

platform::Status WriteWorkstationString(std::string_view name, std::string_view value) {
  return platform::SettingsStore::fromEnvironment().setString(kWorkstationSettingsSection, name, value);
}

}  // namespace caltools
