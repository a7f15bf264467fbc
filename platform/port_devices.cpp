/*
 * Turns COM and LPT port numbers, or the text that names them, into device paths. Every lookup
 * reads the ports key of the settings store afresh and falls back to the numbered default device.
 * Bad numbers become a refusal naming the valid range, with the offending text escaped so that it
 * cannot pass for another port. Serial lookups fall back to the default whenever readString gives
 * no value, while parallel lookups pass the store's read error on.
 */
#include "platform/port_devices.h"

#include <cstdint>
#include <optional>
#include <variant>

#include "platform/settings_store.h"
#include "platform/text_numbers.h"

namespace platform {
namespace {

// The text as the refusal quotes it: a control character as \xNN and a backslash doubled,
// so that a log or a queue record that stops at a NUL cannot show "COM3" for "3\0x".
std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A NUL becomes "\x00" and DEL becomes "\x7F". Bytes from 0x80 up pass unchanged.
    if (byte < 0x20 || byte == 0x7F) {
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    } else {
      // Doubling a backslash keeps a literal "\x00" in the text, which shows as "\\x00", apart
      // from an escaped NUL.
      if (c == '\\') escaped += '\\';
      escaped += c;
    }
  }
  return escaped;
}

Error NoPort(std::string_view prefix, std::string_view written) {
  const std::string port(prefix);
  // Example: NoPort("COM", "0") gives "COM0 names no port: they go from COM1 to COM256".
  return Error{port + Escaped(written) + " names no port: they go from " + port + "1 to " + port +
               std::to_string(kMaxPortNumber)};
}

std::string PortName(std::string_view prefix, int number) { return std::string(prefix) + std::to_string(number); }

// The device a mapping names, else the port's default device.
std::string MappedDevice(const std::string* mapped, std::string_view defaultPrefix, int number) {
  if (mapped && !mapped->empty()) return *mapped;
  // Defaults count from zero, so COM1 gives /dev/ttyS0. A mapping that is empty counts as no
  // mapping.
  return std::string(defaultPrefix) + std::to_string(number - 1);
}

}  // namespace

Status CheckPortNumber(std::string_view prefix, int number) {
  if (number >= 1 && number <= kMaxPortNumber) return Status::success();
  return NoPort(prefix, std::to_string(number));
}

Result<int> ParsePortNumber(std::string_view prefix, std::string_view text) {
  const std::optional<std::int64_t> number = parseInteger(text);
  // The range is checked on the 64-bit value before the cast, so a huge number is refused and
  // never narrowed into a valid port.
  if (number && *number >= 1 && *number <= kMaxPortNumber) return static_cast<int>(*number);
  constexpr std::string_view kBlanks = " \t\r";
  const std::size_t first = text.find_first_not_of(kBlanks);
  // Text that is all blanks is quoted as empty, which gives "COM names no port: …".
  if (first == std::string_view::npos) return NoPort(prefix, "");
  // The quote drops the outer spaces, tabs and CRs: " 3x\r" is quoted as "3x".
  return NoPort(prefix, text.substr(first, text.find_last_not_of(kBlanks) + 1 - first));
}

std::string SerialDevicePath(int number) {
  // A number out of range gives an empty path, and the settings are not read.
  if (!CheckPortNumber("COM", number)) return {};
  std::optional<std::string> mapped = SettingsStore::fromEnvironment().readString(kPortsSettingsKey, PortName("COM", number));
  return MappedDevice(mapped ? &*mapped : nullptr, "/dev/ttyS", number);
}

Result<std::string> ParallelDevicePath(int number) {
  if (!CheckPortNumber("LPT", number)) return std::string();
  Result<std::optional<SettingsValue>> value =
      SettingsStore::fromEnvironment().readValueOrError(kPortsSettingsKey, PortName("LPT", number));
  if (!value) return Error{value.error()};
  // A value of a type other than string falls back to the default device, just as a missing value
  // does.
  return MappedDevice(*value ? std::get_if<std::string>(&**value) : nullptr, "/dev/lp", number);
}

}  // namespace platform
