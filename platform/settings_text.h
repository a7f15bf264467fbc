#pragma once
// The text form of a settings file (settings_store.h keeps one per scope):
//
//   [SOFTWARE\QVR\Tessaro II\Settings]
//   "Name"="text, with \\ \" \r \n escaped"
//   "Count"=dword:0000002a
//   "Bytes"=hex:01,ff,20
//
// keys in the order of their first write, a blank line between keys. Reading is tolerant:
// whatever a line cannot say (a damaged header, a value cut short, a line longer than the
// bound) is passed over, and the values after a damaged header belong to no key. Reading
// works on pieces of any size as they come from the file, and its result does not depend
// on where the pieces end.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_store.h"

namespace platform::settings_text {

// The longest line read (without its line end); the store refuses to write longer ones
// so that it never writes a value it could not read back.
inline constexpr std::size_t kMaxLine = std::size_t{1} << 20;

struct NamedValue {
  std::string name;
  SettingsValue value;
  bool operator==(const NamedValue&) const = default;
};

struct Key {
  std::string path;
  std::vector<NamedValue> values;  // in order of first write
  bool operator==(const Key&) const = default;
};

using Document = std::vector<Key>;  // keys in order of first write

// Key paths and value names are the same without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b);

// The value under the key path and name; null when there is none. Valid while the
// document is not changed.
const SettingsValue* findValue(const Document& document, std::string_view path, std::string_view name);
// The key of that path, added at the end when there is none.
Key& keyFor(Document& document, std::string_view path);
// Replaces a value in place, keeping the spelling and position of its name, or adds it.
void putValue(Key& key, std::string_view name, SettingsValue value);
// False when there was no such value.
bool removeValue(Document& document, std::string_view path, std::string_view name);

std::string formatValueLine(std::string_view name, const SettingsValue& value);
// Keys without values are left out.
std::string formatDocument(const Document& document);

// Reads a file's text piece by piece. A line grows only up to the bound; the rest of a
// longer line is dropped as it streams past, so a damaged file cannot exhaust memory.
class DocumentReader {
 public:
  explicit DocumentReader(std::size_t maxLine = kMaxLine) : maxLine_(maxLine) {}

  void feed(std::string_view piece);
  // Takes a last line without its line end.
  Document finish() &&;

 private:
  void takeLine(std::string_view line);
  // An overlong line is dropped unread; after a header among them, the values that
  // follow belong to no key we know.
  void skipOverlongLine(bool header);

  std::size_t maxLine_;
  Document document_;
  std::string currentPath_;
  std::string line_;
  bool overlong_ = false;
};

// The whole text at once.
Document parseDocument(std::string_view text, std::size_t maxLine = kMaxLine);

}  // namespace platform::settings_text
