#include "drivers/cobalt_driver/receiver_host.h"

#include <array>
#include <cstdint>

#include "foundation/spooler/port_settings.h"
#include "platform/byte_order.h"

namespace cobalt {

std::string ReadReceiverHost(std::string_view model) {
  std::array<std::uint8_t, kHostFieldSize> field{};
  if (ReadIOSetup(model, field) != 1) return {};
  return platform::loadFixedText(field, 0, field.size());
}

platform::Result<std::string> ReadReceiverHostOrError(std::string_view model) {
  std::array<std::uint8_t, kHostFieldSize> field{};
  const platform::Result<int> read = ReadIOSetupOrError(model, field);
  if (!read) return platform::Error{read.error()};
  return platform::loadFixedText(field, 0, field.size());  // none stored: cleared, empty
}

platform::Status StoreReceiverHost(std::string_view model, std::string_view host) {
  std::array<std::uint8_t, kHostFieldSize> field{};
  platform::storeFixedText(field, 0, field.size(), host);
  if (WriteIOSetup(model, field) != 1) return platform::Error{"Cannot store the receiver host of " + std::string(model)};
  return platform::Status::success();
}

}  // namespace cobalt
