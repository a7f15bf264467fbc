// The settings store: the input is the user's settings file, and the machine's. Whatever
// it holds, reading never fails and reads the same in either scope; a write keeps the
// values the file had; a second identical write leaves the file as the first wrote it
// (what the store writes reads back as itself); and values of any content, under a name
// of any content, read back as they were written.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::string_view kKey = "SOFTWARE\\QVR\\Tessaro II\\Settings";
constexpr std::string_view kProbedNames[] = {"Options", "LastCalibration", "Data"};
// The writes go under a key of their own, so they never replace a probed value.
constexpr std::string_view kWrittenKey = "SOFTWARE\\QVR\\Tessaro II\\Fuzz";
// Longer values only make each write slower.
constexpr std::size_t kMaxWrittenValue = 4096;

std::vector<std::optional<platform::SettingsValue>> probe(
    const platform::SettingsStore& store, platform::SettingsScope scope = platform::SettingsScope::UserThenMachine) {
  std::vector<std::optional<platform::SettingsValue>> values;
  for (std::string_view name : kProbedNames) values.push_back(store.readValue(kKey, name, scope));
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string settingsFile = fuzz::writeFile("user/settings.reg", std::span(data, size));
  fuzz::writeFile("machine/settings.reg", std::span(data, size));
  platform::SettingsStore store(fuzz::privateFolder() / "user", fuzz::privateFolder() / "machine");
  const auto before = probe(store);
  fuzz::expect(probe(store, platform::SettingsScope::MachineOnly) == before, "the machine's file reads differently");

  const std::string_view input = fuzz::asText(data, std::min(size, kMaxWrittenValue));
  const std::vector<std::uint8_t> bytes(data, data + input.size());
  const std::size_t lineEnd = input.find('\n');
  const std::string name(input.substr(0, lineEnd == std::string_view::npos ? 32 : lineEnd));
  fuzz::expect(bool(store.setString(kWrittenKey, name, input)), "a text value cannot be written");
  fuzz::expect(store.readString(kWrittenKey, name) == std::string(input), "a text value reads back differently");
  fuzz::expect(bool(store.setBinary(kWrittenKey, "Bytes", bytes)), "a binary value cannot be written");
  fuzz::expect(store.readBinary(kWrittenKey, "Bytes") == bytes, "a binary value reads back differently");
  fuzz::expect(probe(store) == before, "a write changed a value it did not write");

  const std::vector<std::uint8_t> written = fuzz::readFile(settingsFile);
  fuzz::expect(bool(store.setBinary(kWrittenKey, "Bytes", bytes)), "a binary value cannot be written again");
  fuzz::expect(fuzz::readFile(settingsFile) == written, "the file the store wrote does not read back as itself");
  return 0;
}
