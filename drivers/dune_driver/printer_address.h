#pragma once
// Where the printer is. Its port settings are the 64-byte value stored under the model
// name in the IOSetup key: the host name or dotted IPv4 address, NUL-terminated (empty:
// this computer). The status and data ports are 9101 and 9100 unless the settings store
// maps them, as DWORD values of SOFTWARE\QVR\Tessaro II\Ports named "<model> status port"
// and "<model> data port" (a printer behind a port forwarder, or a simulator).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace dune {

inline constexpr std::size_t kPortSettingsSize = 64;
inline constexpr std::uint16_t kStatusPort = 9101;
inline constexpr std::uint16_t kDataPort = 9100;

struct PrinterAddress {
  std::string host;
  std::uint16_t statusPort = kStatusPort;
  std::uint16_t dataPort = kDataPort;
};

// The stored host of a model (empty when none is stored).
std::string ReadPrinterHost(std::string_view model);
// Stores the host (cut to 63 bytes) as the model's port settings.
platform::Status StorePrinterHost(std::string_view model, std::string_view host);

// The model's host and ports, as the settings store holds them now.
PrinterAddress ReadPrinterAddress(std::string_view model);
// As ReadPrinterAddress, for a job: a settings file that is there but cannot be read is its
// reason, naming the file, never this computer or the default ports the file may not name.
platform::Result<PrinterAddress> ReadPrinterAddressOrError(std::string_view model);

}  // namespace dune
