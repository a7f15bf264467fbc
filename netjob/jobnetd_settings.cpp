/*
 * Reads jobnetd's settings from the environment's settings store under one key, keeping the
 * struct's defaults for any value that is absent; only the destination folder is ever written
 * back.
 */
#include "netjob/jobnetd_settings.h"

#include <algorithm>

#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/settings_store.h"

namespace netjob {

JobnetdSettings ReadJobnetdSettings() {
  const platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  JobnetdSettings settings;
  settings.destination = store.readString(kJobnetdSettingsKey, "DestDir").value_or("");
  // A stored port above 65535 is clipped rather than wrapped, so 70000 becomes 65535.
  if (std::optional<std::uint32_t> port = store.readDword(kJobnetdSettingsKey, "Port"))
    settings.port = static_cast<std::uint16_t>(std::min<std::uint32_t>(*port, 65535));
  if (std::optional<std::uint32_t> pause = store.readDword(kJobnetdSettingsKey, "ErrorPauseMs"))
    settings.errorPause = std::chrono::milliseconds(*pause);
  return settings;
}

std::string DefaultDestination() { return platform::joinPath(platform::dataFolder(), "NetJobs"); }

platform::Status StoreDestination(const std::string& folder) {
  return platform::SettingsStore::fromEnvironment().setString(kJobnetdSettingsKey, "DestDir", folder);
}

}  // namespace netjob
