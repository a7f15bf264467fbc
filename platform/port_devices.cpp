#include "platform/port_devices.h"

#include <optional>

#include "platform/settings_store.h"

namespace platform {
namespace {

std::string MappedDevice(std::string_view prefix, int number, std::string_view defaultPrefix) {
  if (!CheckPortNumber(prefix, number)) return {};
  const std::string name = std::string(prefix) + std::to_string(number);
  std::optional<std::string> mapped = SettingsStore::fromEnvironment().readString(kPortsSettingsKey, name);
  if (mapped && !mapped->empty()) return *mapped;
  return std::string(defaultPrefix) + std::to_string(number - 1);
}

}  // namespace

Status CheckPortNumber(std::string_view prefix, int number) {
  if (number >= 1 && number <= kMaxPortNumber) return Status::success();
  const std::string port(prefix);
  return Error{port + std::to_string(number) + " names no port: they go from " + port + "1 to " + port +
               std::to_string(kMaxPortNumber)};
}

std::string SerialDevicePath(int number) { return MappedDevice("COM", number, "/dev/ttyS"); }

std::string ParallelDevicePath(int number) { return MappedDevice("LPT", number, "/dev/lp"); }

}  // namespace platform
