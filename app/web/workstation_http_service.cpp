/*
 * Builds the workstation's single HttpService on the first call, from the environment's settings
 * and folders, and hands the same instance to every caller.
 */
#include "app/web/workstation_http_service.h"

#include "app/startup/workstation_settings.h"
#include "platform/known_folders.h"
#include "platform/settings_store.h"

namespace web {

HttpService& WorkstationHttpService() {
  static HttpService service = [] {
    platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
    HttpServiceOptions options;
    const std::optional<std::uint32_t> port = settings.readDword(WorkstationSettingsKey("Settings"), "HTTP_port");
    // A port that cannot be read or lies outside 1 to 65535 leaves the options' default port.
    if (port && *port > 0 && *port <= 65535) options.port = static_cast<std::uint16_t>(*port);
    return HttpService(options, JobListSiteOptions{platform::programFolder(), platform::dataFolder(),
                                                   platform::documentsFolder(), settings, {}});
  }();
  return service;
}

}  // namespace web
