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

namespace {

std::string MappedDevice(std::string_view prefix, int number, std::string_view defaultPrefix) {
  const std::string name = std::string(prefix) + std::to_string(number);
  std::optional<std::string> mapped = platform::SettingsStore::fromEnvironment().readString(kPortsKey, name);
  if (mapped && !mapped->empty()) return *mapped;
  return std::string(defaultPrefix) + std::to_string(number - 1);
}

}  // namespace

std::string SerialDevicePath(int number) { return MappedDevice("COM", number, "/dev/ttyS"); }

std::string ParallelDevicePath(int number) { return MappedDevice("LPT", number, "/dev/lp"); }

}  // namespace driver_shared
