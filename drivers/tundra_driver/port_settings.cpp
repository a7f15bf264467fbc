#include "drivers/tundra_driver/port_settings.h"

#include <algorithm>
#include <climits>

#include "platform/byte_order.h"
#include "platform/settings_store.h"

namespace tundra {
namespace {

constexpr std::string_view kIoSetupKey = R"(SOFTWARE\QVR\Tessaro II\IOSetup)";
constexpr std::string_view kMachineIoSetupKey = R"(SOFTWARE\QVR)";
constexpr std::string_view kPortsKey = R"(SOFTWARE\QVR\Tessaro II\Ports)";
constexpr std::string_view kSettingsKey = R"(SOFTWARE\QVR\Tessaro II\Settings)";
constexpr std::string_view kNoiseValue = "ErrorDiffusionNoise";
constexpr std::string_view kDefaultDataPort = "USB";
constexpr std::size_t kPortNumberSize = 4;

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadIoSetup(std::string_view model, std::size_t size) {
  const platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  std::optional<std::vector<std::uint8_t>> value = store.readBinary(kIoSetupKey, model);
  if (!value) value = store.readBinary(kMachineIoSetupKey, model, platform::SettingsScope::MachineOnly);
  if (!value || value->size() != size) return std::nullopt;
  return value;
}

platform::Status WriteIoSetup(std::string_view model, std::span<const std::uint8_t> data) {
  return platform::SettingsStore::fromEnvironment().setBinary(kIoSetupKey, model, data);
}

int BeltPortNumber(std::string_view model) {
  std::optional<std::vector<std::uint8_t>> value = ReadIoSetup(model, kPortNumberSize);
  return value ? platform::loadLE<std::int32_t>(*value, 0) : 0;
}

platform::Status StoreBeltPortNumber(std::string_view model, int port) {
  std::array<std::uint8_t, kPortNumberSize> data{};
  platform::storeLE<std::int32_t>(data, 0, port);
  return WriteIoSetup(model, data);
}

int DevCapsFor(std::string_view model) {
  constexpr int kCapabilities = 0x42;
  constexpr int kPrintsCopies = 0x1;
  return BeltPortNumber(model) != 0 ? kCapabilities | kPrintsCopies : kCapabilities;
}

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

int ErrorDiffusionNoise() {
  std::optional<std::uint32_t> value = platform::SettingsStore::fromEnvironment().readDword(kSettingsKey, kNoiseValue);
  if (!value) return kDefaultErrorDiffusionNoise;
  return static_cast<int>(std::min<std::uint32_t>(*value, INT_MAX));
}

}  // namespace tundra
