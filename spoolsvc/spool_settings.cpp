/*
 * Reads the service's port and listen address from the settings store chosen by the environment,
 * keeping the defaults where a value is missing.
 */
#include "spoolsvc/spool_settings.h"

#include <algorithm>

#include "platform/settings_store.h"

namespace spoolsvc {

SpoolServiceSettings ReadSpoolServiceSettings() {
  const platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  SpoolServiceSettings settings;
  if (std::optional<std::uint32_t> port = store.readDword(kSpoolServiceSettingsKey, "Port"))
    settings.port = static_cast<std::uint16_t>(std::min<std::uint32_t>(*port, 65535));
  settings.listenAddress = store.readString(kSpoolServiceSettingsKey, "ListenAddress").value_or("");
  return settings;
}

}  // namespace spoolsvc
