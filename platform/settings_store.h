#pragma once
// The program's settings, kept under the registry key paths the Windows build used
// (`SOFTWARE\QVR\Tessaro II\Settings`, …) in one text file per scope:
//   user scope     ${XDG_CONFIG_HOME:-$HOME/.config}/QVR/settings.reg   (read and written)
//   machine scope  /etc/QVR/settings.reg                                (read only)
// Key paths and value names match without regard to ASCII case; a file keeps the
// spelling of the first write.
//
// Reads take no lock and re-read the file each time. A write locks the user folder,
// re-reads the file, applies its one change and replaces the file atomically, so
// concurrent writers in any number of processes lose nothing and readers only ever see
// complete files. One store may be shared by threads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/result.h"

namespace platform {

// A stored value keeps the type it was written with: DWORD, text (UTF-8) or bytes.
using SettingsValue = std::variant<std::uint32_t, std::string, std::vector<std::uint8_t>>;

enum class SettingsScope {
  // The user's value; the machine's when the user has none under that key and name.
  UserThenMachine,
  // Only the machine's value, for callers that consult a machine-wide key on purpose.
  MachineOnly,
};

class SettingsStore {
 public:
  // The folders holding each scope's settings.reg. An empty user folder means there is
  // no user scope: reads see the machine only and writes fail.
  SettingsStore(std::filesystem::path userFolder, std::filesystem::path machineFolder);

  // $TESSARO_SETTINGS_DIR/user and $TESSARO_SETTINGS_DIR/machine when that variable is
  // set; otherwise the per-user and /etc folders named above. With neither
  // XDG_CONFIG_HOME nor HOME set there is no user folder.
  static SettingsStore fromEnvironment();

  const std::filesystem::path& userFolder() const { return userFolder_; }
  const std::filesystem::path& machineFolder() const { return machineFolder_; }

  // The value whatever its type. With UserThenMachine, a user value of any type hides
  // the machine's, so the typed readers below report a type mismatch as absent rather
  // than looking further.
  std::optional<SettingsValue> readValue(std::string_view key, std::string_view name,
                                         SettingsScope scope = SettingsScope::UserThenMachine) const;
  // As readValue, for a caller that must not take its default where a file may hold the
  // value: a settings file that is there but cannot be read (no permission, a folder, FIFO or
  // socket in its place) is its reason, naming the file (platform/regular_file.h), where
  // readValue sees no settings. Nothing where the value or the file is missing.
  Result<std::optional<SettingsValue>> readValueOrError(std::string_view key, std::string_view name,
                                                        SettingsScope scope = SettingsScope::UserThenMachine) const;
  std::optional<std::uint32_t> readDword(std::string_view key, std::string_view name,
                                         SettingsScope scope = SettingsScope::UserThenMachine) const;
  std::optional<std::string> readString(std::string_view key, std::string_view name,
                                        SettingsScope scope = SettingsScope::UserThenMachine) const;
  std::optional<std::vector<std::uint8_t>> readBinary(std::string_view key, std::string_view name,
                                                      SettingsScope scope = SettingsScope::UserThenMachine) const;
  // The length of a binary value, for callers that read into a fixed buffer.
  std::optional<std::size_t> binarySize(std::string_view key, std::string_view name,
                                        SettingsScope scope = SettingsScope::UserThenMachine) const;

  // Whether the key, or a key below it, holds anything in the scope: a key exists as soon
  // as one of its sub-keys does.
  bool hasKey(std::string_view key, SettingsScope scope = SettingsScope::UserThenMachine) const;

  // Writes go to the user scope, replacing a value of any type under the same name.
  // Each waits up to about 10 s for other writers before it fails. A value whose line
  // in the file would exceed 1 MiB (binary values over about 349,000 bytes) is refused.
  Status setDword(std::string_view key, std::string_view name, std::uint32_t value);
  Status setString(std::string_view key, std::string_view name, std::string_view value);
  Status setBinary(std::string_view key, std::string_view name, std::span<const std::uint8_t> value);
  // Removing a value the user scope does not hold succeeds and changes nothing.
  Status deleteValue(std::string_view key, std::string_view name);

 private:
  Status change(std::string_view key, std::string_view name, std::optional<SettingsValue> value);

  std::filesystem::path userFolder_;
  std::filesystem::path machineFolder_;
};

}  // namespace platform
