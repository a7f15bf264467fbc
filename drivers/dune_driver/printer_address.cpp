/*
 * Reads and stores where a model's printer is. The host comes from the model's 64-byte port
 * settings, and each port from an optional DWORD in the settings store, falling back to 9101 or
 * 9100. Of the two read paths, one treats any failure as a missing value. The OrError one returns
 * the first read error it meets, checking the host, then the status port, then the data port.
 */
#include "drivers/dune_driver/printer_address.h"

#include <array>
#include <optional>
#include <span>
#include <variant>

#include "foundation/spooler/port_settings.h"
#include "platform/byte_order.h"
#include "platform/settings_store.h"

namespace dune {
namespace {

constexpr std::string_view kPortsKey = R"(SOFTWARE\QVR\Tessaro II\Ports)";

std::string PortValueName(std::string_view model, std::string_view which) {
  return std::string(model) + " " + std::string(which) + " port";
}

// Only 1 to 65535 counts as a port; a missing value, 0, or for example 70000 gives the fallback.
std::uint16_t PortOr(const std::uint32_t* port, std::uint16_t fallback) {
  return port && *port >= 1 && *port <= 0xFFFF ? static_cast<std::uint16_t>(*port) : fallback;
}

std::uint16_t MappedPort(std::string_view model, std::string_view which, std::uint16_t fallback) {
  const std::optional<std::uint32_t> port =
      platform::SettingsStore::fromEnvironment().readDword(kPortsKey, PortValueName(model, which));
  return PortOr(port ? &*port : nullptr, fallback);
}

platform::Result<std::uint16_t> MappedPortOrError(std::string_view model, std::string_view which,
                                                  std::uint16_t fallback) {
  const platform::Result<std::optional<platform::SettingsValue>> value =
      platform::SettingsStore::fromEnvironment().readValueOrError(kPortsKey, PortValueName(model, which));
  if (!value) return platform::Error{value.error()};
  // A value stored with a type other than DWORD counts as missing and gives the fallback, while a
  // failed read is returned as the error.
  return PortOr(*value ? std::get_if<std::uint32_t>(&**value) : nullptr, fallback);
}

}  // namespace

// ReadIOSetup's result is not checked; the buffer starts zeroed, so a read that fills nothing
// gives an empty host.
std::string ReadPrinterHost(std::string_view model) {
  std::array<std::uint8_t, kPortSettingsSize> settings{};
  ReadIOSetup(model, settings);
  return platform::loadFixedText(settings, 0, settings.size());
}

platform::Status StorePrinterHost(std::string_view model, std::string_view host) {
  std::array<std::uint8_t, kPortSettingsSize> settings{};
  platform::storeFixedText(settings, 0, settings.size(), host);
  // A result of 0 from WriteIOSetup is taken as failure.
  if (WriteIOSetup(model, settings) == 0) return platform::Error{"The port settings cannot be stored"};
  return platform::Status::success();
}

PrinterAddress ReadPrinterAddress(std::string_view model) {
  return {ReadPrinterHost(model), MappedPort(model, "status", kStatusPort), MappedPort(model, "data", kDataPort)};
}

platform::Result<PrinterAddress> ReadPrinterAddressOrError(std::string_view model) {
  std::array<std::uint8_t, kPortSettingsSize> settings{};
  const platform::Result<int> host = ReadIOSetupOrError(model, settings);
  if (!host) return platform::Error{host.error()};
  const platform::Result<std::uint16_t> statusPort = MappedPortOrError(model, "status", kStatusPort);
  if (!statusPort) return platform::Error{statusPort.error()};
  const platform::Result<std::uint16_t> dataPort = MappedPortOrError(model, "data", kDataPort);
  if (!dataPort) return platform::Error{dataPort.error()};
  return PrinterAddress{platform::loadFixedText(settings, 0, settings.size()), *statusPort, *dataPort};
}

}  // namespace dune
