#include "drivers/tundra_driver/port_settings.h"

#include <algorithm>
#include <climits>

#include "foundation/spooler/port_settings.h"
#include "platform/byte_order.h"
#include "platform/settings_store.h"

namespace tundra {
namespace {

constexpr std::string_view kSettingsKey = R"(SOFTWARE\QVR\Tessaro II\Settings)";
constexpr std::string_view kNoiseValue = "ErrorDiffusionNoise";
constexpr std::size_t kPortNumberSize = 4;

}  // namespace

int BeltPortNumber(std::string_view model) {
  // A missing value or one of another size leaves the record cleared: no belt port.
  std::array<std::uint8_t, kPortNumberSize> data{};
  (void)ReadIOSetup(model, data);
  return platform::loadLE<std::int32_t>(data, 0);
}

platform::Status StoreBeltPortNumber(std::string_view model, int port) {
  std::array<std::uint8_t, kPortNumberSize> data{};
  platform::storeLE<std::int32_t>(data, 0, port);
  if (WriteIOSetup(model, data) != 1)
    return platform::Error{"the port settings of " + std::string(model) + " could not be stored"};
  return platform::Status::success();
}

int DevCapsFor(std::string_view model) {
  constexpr int kCapabilities = 0x42;
  constexpr int kPrintsCopies = 0x1;
  return BeltPortNumber(model) != 0 ? kCapabilities | kPrintsCopies : kCapabilities;
}

int ErrorDiffusionNoise() {
  std::optional<std::uint32_t> value = platform::SettingsStore::fromEnvironment().readDword(kSettingsKey, kNoiseValue);
  if (!value) return kDefaultErrorDiffusionNoise;
  return static_cast<int>(std::min<std::uint32_t>(*value, INT_MAX));
}

}  // namespace tundra
