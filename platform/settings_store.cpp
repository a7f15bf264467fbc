#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kDataFileName = "settings.reg";
constexpr const char* kLockFileName = "settings.lock";
// Longest line the reader accepts (without its line end); the writer refuses longer ones
// so that it never writes a value it could not read back.
constexpr std::size_t kMaxLine = std::size_t{1} << 20;
constexpr auto kLockWait = std::chrono::seconds(10);
constexpr auto kLockPoll = std::chrono::milliseconds(2);

std::string describeErrno(int error) { return std::error_code(error, std::generic_category()).message(); }

// ---------------------------------------------------------------------------------------
// The file's contents and its text form.

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

struct NamedValue {
  std::string name;
  SettingsValue value;
};

struct Key {
  std::string path;
  std::vector<NamedValue> values;  // in order of first write
};

using Document = std::vector<Key>;  // keys in order of first write

// For a Document or a const Document alike.
template <class Keys>
auto findKey(Keys& document, std::string_view path) -> decltype(&document.front()) {
  auto it = std::find_if(document.begin(), document.end(), [&](const Key& k) { return sameName(k.path, path); });
  return it == document.end() ? nullptr : &*it;
}

const SettingsValue* findValue(const Document& document, std::string_view path, std::string_view name) {
  const Key* key = findKey(document, path);
  if (!key) return nullptr;
  for (const NamedValue& v : key->values)
    if (sameName(v.name, name)) return &v.value;
  return nullptr;
}

Key& keyFor(Document& document, std::string_view path) {
  if (Key* key = findKey(document, path)) return *key;
  return document.emplace_back(Key{std::string(path), {}});
}

// Replaces a value in place, keeping the spelling and position of the name.
void putValue(Key& key, std::string_view name, SettingsValue value) {
  for (NamedValue& v : key.values) {
    if (sameName(v.name, name)) {
      v.value = std::move(value);
      return;
    }
  }
  key.values.push_back(NamedValue{std::string(name), std::move(value)});
}

bool removeValue(Document& document, std::string_view path, std::string_view name) {
  Key* key = findKey(document, path);
  if (!key) return false;
  auto it = std::find_if(key->values.begin(), key->values.end(), [&](const NamedValue& v) { return sameName(v.name, name); });
  if (it == key->values.end()) return false;
  key->values.erase(it);
  return true;
}

constexpr char kHexDigits[] = "0123456789abcdef";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = asciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  out += '"';
}

std::string formatValueLine(std::string_view name, const SettingsValue& value) {
  std::string line;
  appendQuoted(line, name);
  line += '=';
  if (const auto* dword = std::get_if<std::uint32_t>(&value)) {
    line += "dword:";
    for (int shift = 28; shift >= 0; shift -= 4) line += kHexDigits[(*dword >> shift) & 0xF];
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    appendQuoted(line, *text);
  } else {
    line += "hex:";
    const Bytes& bytes = std::get<Bytes>(value);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i > 0) line += ',';
      line += kHexDigits[bytes[i] >> 4];
      line += kHexDigits[bytes[i] & 0xF];
    }
  }
  return line;
}

std::string formatDocument(const Document& document) {
  std::string out;
  for (const Key& key : document) {
    if (key.values.empty()) continue;  // a key emptied by deletes has nothing left to say
    if (!out.empty()) out += '\n';
    out += '[';
    out += key.path;
    out += "]\n";
    for (const NamedValue& v : key.values) {
      out += formatValueLine(v.name, v.value);
      out += '\n';
    }
  }
  return out;
}

// Takes a quoted, escaped text from the front of `rest`.
std::optional<std::string> takeQuoted(std::string_view& rest) {
  if (rest.empty() || rest.front() != '"') return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '"') {
      rest.remove_prefix(i + 1);
      return text;
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    if (++i == rest.size()) return std::nullopt;
    switch (rest[i]) {
      case '\\': text += '\\'; break;
      case '"': text += '"'; break;
      case 'r': text += '\r'; break;
      case 'n': text += '\n'; break;
      default: return std::nullopt;
    }
  }
  return std::nullopt;  // no closing quote: the line was cut short
}

// Strict on purpose: a line cut short in the middle of a number or a byte list must
// not pass for a shorter value.
std::optional<SettingsValue> parseValueText(std::string_view text) {
  if (text.starts_with('"')) {
    auto value = takeQuoted(text);
    if (!value || !text.empty()) return std::nullopt;
    return SettingsValue{std::move(*value)};
  }
  if (text.starts_with("dword:")) {
    text.remove_prefix(6);
    if (text.size() != 8) return std::nullopt;
    std::uint32_t dword = 0;
    for (char c : text) {
      int digit = hexValue(c);
      if (digit < 0) return std::nullopt;
      dword = (dword << 4) | static_cast<std::uint32_t>(digit);
    }
    return SettingsValue{dword};
  }
  if (text.starts_with("hex:")) {
    text.remove_prefix(4);
    Bytes bytes;
    if (text.empty()) return SettingsValue{std::move(bytes)};
    // "xx" followed by ",xx" groups: every group is exactly three characters.
    if ((text.size() + 1) % 3 != 0) return std::nullopt;
    bytes.reserve((text.size() + 1) / 3);
    for (std::size_t i = 0; i < text.size(); i += 3) {
      int high = hexValue(text[i]);
      int low = hexValue(text[i + 1]);
      if (high < 0 || low < 0 || (i + 2 < text.size() && text[i + 2] != ',')) return std::nullopt;
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return SettingsValue{std::move(bytes)};
  }
  return std::nullopt;
}

// Builds a document line by line, skipping whatever it cannot make sense of.
class DocumentParser {
 public:
  void takeLine(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() > kMaxLine) return;
    if (line.starts_with('[')) {
      // After a damaged header, the values that follow belong to no key we know.
      bool valid = line.size() > 2 && line.ends_with(']');
      currentPath_ = valid ? std::string(line.substr(1, line.size() - 2)) : std::string();
      return;
    }
    if (currentPath_.empty()) return;
    auto name = takeQuoted(line);
    if (!name || !line.starts_with('=')) return;
    auto value = parseValueText(line.substr(1));
    if (!value) return;
    putValue(keyFor(document_, currentPath_), *name, std::move(*value));
  }

  // An overlong line is dropped unread; after a header among them, the values that
  // follow belong to no key we know.
  void skipOverlongLine(bool header) {
    if (header) currentPath_.clear();
  }

  Document finish() && { return std::move(document_); }

 private:
  Document document_;
  std::string currentPath_;
};

// ---------------------------------------------------------------------------------------
// Files.


// A missing file is an empty document; any other failure is an error.
Result<Document> loadDocument(const fs::path& file) {
  int openError = 0;
  Result<UniqueFd> opened = OpenRegularFile(file.string(), &openError);
  if (!opened) {
    if (openError == ENOENT) return Document{};
    return Error{opened.error()};
  }
  const UniqueFd fd = std::move(*opened);
  DocumentParser parser;
  std::string buffer(64 * 1024, '\0');
  std::string line;
  // A line grows only up to the bound; the rest of an overlong line is dropped as it
  // streams past, so a damaged file cannot exhaust memory.
  bool overlong = false;
  for (;;) {
    ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return Error{"cannot read " + file.string() + ": " + describeErrno(errno)};
    }
    if (count == 0) break;
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(count));
    for (;;) {
      std::size_t end = chunk.find('\n');
      std::string_view piece = chunk.substr(0, end);
      if (!overlong && line.size() + piece.size() > kMaxLine + 1) {  // +1 for a CR
        overlong = true;
        parser.skipOverlongLine((line.empty() ? piece : std::string_view(line)).starts_with('['));
        line.clear();
      }
      if (!overlong) line.append(piece);
      if (end == std::string_view::npos) break;
      if (!overlong) parser.takeLine(line);
      line.clear();
      overlong = false;
      chunk.remove_prefix(end + 1);
    }
  }
  if (!overlong) parser.takeLine(line);  // a last line without its line end
  return std::move(parser).finish();
}

fs::path dataFile(const fs::path& folder) { return folder / kDataFileName; }

// Readers never fail: whatever cannot be read counts as no settings.
std::optional<SettingsValue> lookUp(const fs::path& folder, std::string_view key, std::string_view name) {
  if (folder.empty()) return std::nullopt;
  Result<Document> document = loadDocument(dataFile(folder));
  if (!document) return std::nullopt;
  const SettingsValue* value = findValue(*document, key, name);
  return value ? std::optional<SettingsValue>(*value) : std::nullopt;
}

bool holdsKey(const fs::path& folder, std::string_view path) {
  if (folder.empty()) return false;
  Result<Document> document = loadDocument(dataFile(folder));
  if (!document) return false;
  return std::any_of(document->begin(), document->end(), [&](const Key& k) {
    return sameName(k.path, path) ||
           (k.path.size() > path.size() && k.path[path.size()] == '\\' &&
            sameName(std::string_view(k.path).substr(0, path.size()), path));
  });
}

Status makeFolder(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return {};
  fs::create_directories(folder.parent_path(), error);
  if (error) return Error{"cannot create " + folder.parent_path().string() + ": " + error.message()};
  // The settings are the user's own business.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return Error{"cannot create " + folder.string() + ": " + describeErrno(errno)};
  return {};
}

// Polls rather than blocks so that the wait is bounded. The descriptor is private to
// this call, so writers in one process exclude each other as well as other processes.
Result<int> lockFolder(const fs::path& folder) {
  fs::path lockFile = folder / kLockFileName;
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Error{"cannot open " + lockFile.string() + ": " + describeErrno(errno)};
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      if (error != EWOULDBLOCK) return Error{"cannot lock " + lockFile.string() + ": " + describeErrno(error)};
      return Error{"the settings in " + folder.string() + " stayed locked by another writer for " +
                   std::to_string(kLockWait.count()) + " s (" + lockFile.string() + ")"};
    }
    std::this_thread::sleep_for(kLockPoll);
  }
  return fd;
}

// Readers never lock, so the file is only ever replaced whole.
Status replaceFile(const fs::path& folder, const std::string& content) {
  return replaceFileAtomically(dataFile(folder).string(), content, 0600);
}

template <class T>
std::optional<T> as(std::optional<SettingsValue> value) {
  if (value)
    if (T* typed = std::get_if<T>(&*value)) return std::move(*typed);
  return std::nullopt;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path userFolder, std::filesystem::path machineFolder)
    : userFolder_(std::move(userFolder)), machineFolder_(std::move(machineFolder)) {}

SettingsStore SettingsStore::fromEnvironment() {
  auto variable = [](const char* name) -> std::string_view {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  if (std::string_view root = variable("TESSARO_SETTINGS_DIR"); !root.empty())
    return SettingsStore(fs::path(root) / "user", fs::path(root) / "machine");

  fs::path configHome = variable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is invalid and to be ignored.
  if (!configHome.is_absolute()) {
    std::string_view home = variable("HOME");
    configHome = home.empty() ? fs::path() : fs::path(home) / ".config";
  }
  return SettingsStore(configHome.empty() ? fs::path() : configHome / "QVR", "/etc/QVR");
}

std::optional<SettingsValue> SettingsStore::readValue(std::string_view key, std::string_view name,
                                                      SettingsScope scope) const {
  if (scope == SettingsScope::UserThenMachine)
    if (auto value = lookUp(userFolder_, key, name)) return value;
  return lookUp(machineFolder_, key, name);
}

bool SettingsStore::hasKey(std::string_view key, SettingsScope scope) const {
  if (scope == SettingsScope::UserThenMachine && holdsKey(userFolder_, key)) return true;
  return holdsKey(machineFolder_, key);
}

std::optional<std::uint32_t> SettingsStore::readDword(std::string_view key, std::string_view name,
                                                      SettingsScope scope) const {
  return as<std::uint32_t>(readValue(key, name, scope));
}

std::optional<std::string> SettingsStore::readString(std::string_view key, std::string_view name,
                                                     SettingsScope scope) const {
  return as<std::string>(readValue(key, name, scope));
}

std::optional<std::vector<std::uint8_t>> SettingsStore::readBinary(std::string_view key, std::string_view name,
                                                                   SettingsScope scope) const {
  return as<Bytes>(readValue(key, name, scope));
}

std::optional<std::size_t> SettingsStore::binarySize(std::string_view key, std::string_view name,
                                                     SettingsScope scope) const {
  auto bytes = readBinary(key, name, scope);
  return bytes ? std::optional<std::size_t>(bytes->size()) : std::nullopt;
}

Status SettingsStore::setDword(std::string_view key, std::string_view name, std::uint32_t value) {
  return change(key, name, SettingsValue{value});
}

Status SettingsStore::setString(std::string_view key, std::string_view name, std::string_view value) {
  return change(key, name, SettingsValue{std::string(value)});
}

Status SettingsStore::setBinary(std::string_view key, std::string_view name, std::span<const std::uint8_t> value) {
  return change(key, name, SettingsValue{Bytes(value.begin(), value.end())});
}

Status SettingsStore::deleteValue(std::string_view key, std::string_view name) {
  return change(key, name, std::nullopt);
}

// Applies one change under the folder's lock to the file as it is now, so that changes
// by other writers since this process last looked are kept.
Status SettingsStore::change(std::string_view key, std::string_view name, std::optional<SettingsValue> value) {
  if (userFolder_.empty()) return Error{"there is no user settings folder (neither XDG_CONFIG_HOME nor HOME is set)"};
  // The key path is a header line of its own; a line break would split it.
  if (key.empty() || key.find_first_of("\r\n") != std::string_view::npos)
    return Error{"cannot store a setting under the key \"" + std::string(key) + "\""};
  if (key.size() + 2 > kMaxLine)  // the header line "[key]"
    return Error{"the key of the setting \"" + std::string(name) + "\" is too large to store"};
  if (value && formatValueLine(name, *value).size() > kMaxLine)
    return Error{"the setting \"" + std::string(name) + "\" under " + std::string(key) + " is too large to store"};

  if (Status made = makeFolder(userFolder_); !made) return made;
  Result<int> lock = lockFolder(userFolder_);
  if (!lock) return Error{lock.error()};
  UniqueFd lockFd(*lock);  // closing it releases the lock

  // An unreadable file must fail the write: treating it as empty would wipe it.
  Result<Document> document = loadDocument(dataFile(userFolder_));
  if (!document) return Error{document.error()};
  if (value) {
    putValue(keyFor(*document, key), name, std::move(*value));
  } else if (!removeValue(*document, key, name)) {
    return {};
  }
  return replaceFile(userFolder_, formatDocument(*document));
}

}  // namespace platform
