// The instrument the operator chose, in the user's settings:
//   SOFTWARE\QVR  SpectroName  string, a model name (or "Spectrophotometer not installed")
//                 SpectroPort  DWORD, the COM port 1..4
#include <cstring>
#include <optional>
#include <string>

#include "caltools/instrument_calls.h"
#include "platform/settings_store.h"

namespace caltools {
namespace {

constexpr char kVendorKey[] = R"(SOFTWARE\QVR)";
constexpr char kNameValue[] = "SpectroName";
constexpr char kPortValue[] = "SpectroPort";

// At most size - 1 bytes of the text and a zero, never ending inside a UTF-8 character.
void CopyCut(const std::string& text, char* out, std::size_t size) {
  std::size_t length = std::min(text.size(), size - 1);
  while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

}  // namespace

int ReadSpectroSettings(char name[kSpectroNameSize], int* port) {
  std::memset(name, 0, kSpectroNameSize);
  *port = 0;
  const platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  if (const std::optional<std::string> stored = store.readString(kVendorKey, kNameValue))
    CopyCut(*stored, name, kSpectroNameSize);
  *port = static_cast<int>(store.readDword(kVendorKey, kPortValue).value_or(0));
  return *port != 0 ? 1 : 0;
}

int WriteSpectroSettings(const char* name, int port) {
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  const bool stored = store.setString(kVendorKey, kNameValue, name ? name : "").ok() &&
                      store.setDword(kVendorKey, kPortValue, static_cast<std::uint32_t>(port)).ok();
  return stored ? 1 : 0;
}

}  // namespace caltools
