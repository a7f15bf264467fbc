#include "platform/port_devices.h"

#include <optional>

#include "platform/settings_store.h"

namespace platform {
namespace {

std::string MappedDevice(std::string_view prefix, int number, std::string_view defaultPrefix) {
  const std::string name = std::string(prefix) + std::to_string(number);
  std::optional<std::string> mapped = SettingsStore::fromEnvironment().readString(kPortsSettingsKey, name);
  if (mapped && !mapped->empty()) return *mapped;
  return std::string(defaultPrefix) + std::to_string(number - 1);
}

}  // namespace

std::string SerialDevicePath(int number) { return MappedDevice("COM", number, "/dev/ttyS"); }

std::string ParallelDevicePath(int number) { return MappedDevice("LPT", number, "/dev/lp"); }

}  // namespace platform
