#include "drivers/shared/port_names.h"

#include <optional>

#include "platform/settings_store.h"

namespace driver_shared {
namespace {

constexpr std::string_view kPortsKey = R"(SOFTWARE\QVR\Tessaro II\Ports)";
constexpr std::string_view kDefaultDataPort = "USB";

}  // namespace

std::string DataPortName(std::string_view model) {
  std::optional<std::string> name = platform::SettingsStore::fromEnvironment().readString(kPortsKey, model);
  return name ? *name : std::string(kDefaultDataPort);
}

std::string SerialDevicePath(int number) {
  const std::string name = "COM" + std::to_string(number);
  std::optional<std::string> mapped = platform::SettingsStore::fromEnvironment().readString(kPortsKey, name);
  if (mapped && !mapped->empty()) return *mapped;
  return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace driver_shared
