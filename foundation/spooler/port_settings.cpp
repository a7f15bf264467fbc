/*
 * Reads and writes a model's port-settings record in the settings store. Both readers clear the
 * record, look under the user's key, try the machine key only when the user has no value, and hand
 * the result to TakeIOSetup. The writer stores to the user's key alone.
 */
#include "foundation/spooler/port_settings.h"

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "foundation/log/debug_log.h"
#include "platform/settings_store.h"

namespace {

constexpr std::string_view kIoSetupKey = R"(SOFTWARE\QVR\Tessaro II\IOSetup)";
constexpr std::string_view kMachineFallbackKey = R"(SOFTWARE\QVR)";

// The record a value holds: 1 when it is binary of exactly the record's length.
int TakeIOSetup(const std::optional<platform::SettingsValue>& value, std::span<std::uint8_t> record) {
  // get_if yields null for a non-binary value, so a text value returns 0. A 60-byte value for a
  // 64-byte record also returns 0.
  const auto* bytes = value ? std::get_if<std::vector<std::uint8_t>>(&*value) : nullptr;
  if (bytes == nullptr || bytes->size() != record.size()) return 0;
  std::copy(bytes->begin(), bytes->end(), record.begin());
  return 1;
}

}  // namespace

int ReadIOSetup(std::string_view model, std::span<std::uint8_t> record) {
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  const platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  // A value of any type under the user's key answers the question; only a missing one
  // sends the look to the machine's preset.
  std::optional<platform::SettingsValue> value = store.readValue(kIoSetupKey, model);
  if (!value) value = store.readValue(kMachineFallbackKey, model, platform::SettingsScope::MachineOnly);
  return TakeIOSetup(value, record);
}

platform::Result<int> ReadIOSetupOrError(std::string_view model, std::span<std::uint8_t> record) {
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  const platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  platform::Result<std::optional<platform::SettingsValue>> value = store.readValueOrError(kIoSetupKey, model);
  // The machine key is tried only when the user read succeeded and found nothing. A user read
  // error skips it and is returned below.
  if (value && !*value) value = store.readValueOrError(kMachineFallbackKey, model, platform::SettingsScope::MachineOnly);
  if (!value) return platform::Error{value.error()};
  return TakeIOSetup(*value, record);
}

int WriteIOSetup(std::string_view model, std::span<const std::uint8_t> record) {
  // Once this user value exists, it hides the machine preset on later reads.
  const platform::Status stored = platform::SettingsStore::fromEnvironment().setBinary(kIoSetupKey, model, record);
  if (!stored) {
    LogPrintf("WriteIOSetup %.*s: %s\r\n", static_cast<int>(model.size()), model.data(), stored.error().c_str());
    return 0;
  }
  return 1;
}
