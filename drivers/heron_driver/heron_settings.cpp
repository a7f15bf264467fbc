/*
 * Turns a model's port settings into and out of the fixed 65-byte value the IOSetup store holds,
 * reads and writes that value for the dialog and for a job, and reads the two job switches from
 * the settings store. A job read passes on the store's error, while the dialog read falls back to
 * the parallel port; switches stored under former names are moved to the current ones as they are
 * read.
 */
#include "drivers/heron_driver/heron_settings.h"

#include <algorithm>
#include <optional>

#include "foundation/log/debug_log.h"
#include "foundation/spooler/port_settings.h"
#include "platform/byte_order.h"
#include "platform/settings_store.h"

namespace heron {
namespace {

constexpr std::string_view kSwitchesKey = R"(SOFTWARE\QVR)";
// The host field takes the first 64 bytes (63 bytes of text and its terminator), so the kind byte
// follows it.
constexpr std::size_t kKindOffset = 64;

// The current name wins; failing that, a value under the former name is copied to the current name
// and returned even when that copy cannot be stored (it is only logged); with neither, the
// built-in default.
std::uint32_t ReadSwitch(platform::SettingsStore& store, std::string_view name, std::string_view formerName,
                         std::uint32_t builtIn) {
  if (std::optional<std::uint32_t> value = store.readDword(kSwitchesKey, name)) return *value;
  std::optional<std::uint32_t> former = store.readDword(kSwitchesKey, formerName);
  if (!former) return builtIn;
  if (platform::Status stored = store.setDword(kSwitchesKey, name, *former); !stored)
    LogPrintf("%.*s not stored: %s\r\n", static_cast<int>(name.size()), name.data(), stored.error().c_str());
  return *former;
}

}  // namespace

std::array<std::uint8_t, kPortSettingsSize> EncodePortSettings(const PortSettings& settings) {
  std::array<std::uint8_t, kPortSettingsSize> value{};
  // Cut at a character boundary so a multi-byte character is never split at 63 bytes.
  platform::storeFixedText(value, 0, kMaxHostLength + 1,
                           platform::cutAtCharBoundary(settings.host, kMaxHostLength));
  // Any kind but the network port is stored as the parallel port.
  value[kKindOffset] = static_cast<std::uint8_t>(settings.kind == kNetworkPort ? kNetworkPort : kParallelPort);
  return value;
}

PortSettings DecodePortSettings(std::span<const std::uint8_t> value) {
  // A value of the wrong size gives the default settings: empty host, parallel port.
  if (value.size() != kPortSettingsSize) return {};
  PortSettings settings;
  settings.host = std::string(platform::cutAtCharBoundary(platform::loadFixedText(value, 0, kMaxHostLength + 1),
                                                          kMaxHostLength));
  // Any kind byte other than the network value reads as parallel; the host text is kept as stored.
  settings.kind = value[kKindOffset] == kNetworkPort ? kNetworkPort : kParallelPort;
  return settings;
}

PortSettings ReadPortSettings(std::string_view model) {
  std::array<std::uint8_t, kPortSettingsSize> value{};
  (void)ReadIOSetup(model, value);  // missing: cleared, the parallel port
  return DecodePortSettings(value);
}

platform::Result<PortSettings> ReadJobPortSettings(std::string_view model) {
  std::array<std::uint8_t, kPortSettingsSize> value{};
  if (platform::Result<int> read = ReadIOSetupOrError(model, value); !read) return platform::Error{read.error()};
  return DecodePortSettings(value);
}

platform::Status WritePortSettings(std::string_view model, const PortSettings& settings) {
  // WriteIOSetup reports success with 1; anything else becomes an error naming the model.
  if (WriteIOSetup(model, EncodePortSettings(settings)) != 1)
    return platform::Error{"the port settings of " + std::string(model) + " could not be stored"};
  return platform::Status::success();
}

bool TakesRawNetworkStream(std::string_view model) {
  // A case-sensitive search for either text anywhere in the model name.
  return model.find("XJ") != std::string_view::npos || model.find("LEC") != std::string_view::npos;
}

JobSwitches ReadJobSwitches() {
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  JobSwitches switches;
  // Each switch's default is the JobSwitches member value, so an unset store gives PackBits 1 and
  // no sender thread.
  switches.packBits = ReadSwitch(store, "VX2_PackbitsCompression", "Packbits_compression", switches.packBits);
  switches.multiThread = ReadSwitch(store, "VX2_MultiThread", "Multi_thread", switches.multiThread);
  return switches;
}

}  // namespace heron
