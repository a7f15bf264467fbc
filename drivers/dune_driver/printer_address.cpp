#include "drivers/dune_driver/printer_address.h"

#include <array>
#include <optional>
#include <span>

#include "foundation/spooler/port_settings.h"
#include "platform/byte_order.h"
#include "platform/settings_store.h"

namespace dune {
namespace {

constexpr std::string_view kPortsKey = R"(SOFTWARE\QVR\Tessaro II\Ports)";

std::uint16_t MappedPort(std::string_view model, std::string_view which, std::uint16_t fallback) {
  const std::string name = std::string(model) + " " + std::string(which) + " port";
  const std::optional<std::uint32_t> port = platform::SettingsStore::fromEnvironment().readDword(kPortsKey, name);
  return port && *port >= 1 && *port <= 0xFFFF ? static_cast<std::uint16_t>(*port) : fallback;
}

}  // namespace

std::string ReadPrinterHost(std::string_view model) {
  std::array<std::uint8_t, kPortSettingsSize> settings{};
  ReadIOSetup(model, settings);
  return platform::loadFixedText(settings, 0, settings.size());
}

platform::Status StorePrinterHost(std::string_view model, std::string_view host) {
  std::array<std::uint8_t, kPortSettingsSize> settings{};
  platform::storeFixedText(settings, 0, settings.size(), host);
  if (WriteIOSetup(model, settings) == 0) return platform::Error{"The port settings cannot be stored"};
  return platform::Status::success();
}

PrinterAddress ReadPrinterAddress(std::string_view model) {
  return {ReadPrinterHost(model), MappedPort(model, "status", kStatusPort), MappedPort(model, "data", kDataPort)};
}

}  // namespace dune
