#include "platform/port_devices.h"

#include <cstdint>
#include <optional>

#include "platform/settings_store.h"
#include "platform/text_numbers.h"

namespace platform {
namespace {

Error NoPort(std::string_view prefix, std::string_view written) {
  const std::string port(prefix);
  return Error{port + std::string(written) + " names no port: they go from " + port + "1 to " + port +
               std::to_string(kMaxPortNumber)};
}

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
  return NoPort(prefix, std::to_string(number));
}

Result<int> ParsePortNumber(std::string_view prefix, std::string_view text) {
  const std::optional<std::int64_t> number = parseInteger(text);
  if (number && *number >= 1 && *number <= kMaxPortNumber) return static_cast<int>(*number);
  constexpr std::string_view kBlanks = " \t\r";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return NoPort(prefix, "");
  return NoPort(prefix, text.substr(first, text.find_last_not_of(kBlanks) + 1 - first));
}

std::string SerialDevicePath(int number) { return MappedDevice("COM", number, "/dev/ttyS"); }

std::string ParallelDevicePath(int number) { return MappedDevice("LPT", number, "/dev/lp"); }

}  // namespace platform
