#include "drivers/tundra_driver/port_settings.h"

#include <algorithm>
#include <climits>

#include "drivers/shared/belt_homing.h"
#include "platform/byte_order.h"
#include "platform/settings_store.h"

namespace tundra {
namespace {

constexpr std::string_view kSettingsKey = R"(SOFTWARE\QVR\Tessaro II\Settings)";
constexpr std::string_view kNoiseValue = "ErrorDiffusionNoise";

}  // namespace

int DevCapsFor(std::string_view model) {
  constexpr int kCapabilities = 0x42;
  constexpr int kPrintsCopies = 0x1;
  return driver_shared::BeltPortNumber(model) != 0 ? kCapabilities | kPrintsCopies : kCapabilities;
}

int ErrorDiffusionNoise() {
  std::optional<std::uint32_t> value = platform::SettingsStore::fromEnvironment().readDword(kSettingsKey, kNoiseValue);
  if (!value) return kDefaultErrorDiffusionNoise;
  return static_cast<int>(std::min<std::uint32_t>(*value, INT_MAX));
}

}  // namespace tundra
