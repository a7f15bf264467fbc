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
#include "platform/settings_text.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using settings_text::Document;
using settings_text::Key;
using settings_text::kMaxLine;
using settings_text::sameName;

constexpr const char* kDataFileName = "settings.reg";
constexpr const char* kLockFileName = "settings.lock";
constexpr auto kLockWait = std::chrono::seconds(10);
constexpr auto kLockPoll = std::chrono::milliseconds(2);

std::string describeErrno(int error) { return std::error_code(error, std::generic_category()).message(); }

// A missing file is an empty document; any other failure is an error.
Result<Document> loadDocument(const fs::path& file) {
  int openError = 0;
  Result<UniqueFd> opened = OpenRegularFile(file.string(), &openError);
  if (!opened) {
    if (openError == ENOENT) return Document{};
    return Error{opened.error()};
  }
  const UniqueFd fd = std::move(*opened);
  settings_text::DocumentReader reader;
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return Error{"cannot read " + file.string() + ": " + describeErrno(errno)};
    }
    if (count == 0) break;
    reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
  }
  return std::move(reader).finish();
}

fs::path dataFile(const fs::path& folder) { return folder / kDataFileName; }

// The value in one scope: nothing without the folder, the file or the value; the reason
// where the file is there but cannot be read.
Result<std::optional<SettingsValue>> lookUp(const fs::path& folder, std::string_view key, std::string_view name) {
  if (folder.empty()) return std::optional<SettingsValue>();
  Result<Document> document = loadDocument(dataFile(folder));
  if (!document) return Error{document.error()};
  const SettingsValue* value = settings_text::findValue(*document, key, name);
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

// Readers never fail: whatever cannot be read counts as no settings.
std::optional<SettingsValue> SettingsStore::readValue(std::string_view key, std::string_view name,
                                                      SettingsScope scope) const {
  if (scope == SettingsScope::UserThenMachine)
    if (Result<std::optional<SettingsValue>> user = lookUp(userFolder_, key, name); user && *user) return *user;
  Result<std::optional<SettingsValue>> machine = lookUp(machineFolder_, key, name);
  return machine ? *machine : std::nullopt;
}

// A user file that cannot be read may hold the value that hides the machine's, so its
// reason stands; the machine's file is asked only where the user's holds no value.
Result<std::optional<SettingsValue>> SettingsStore::readValueOrError(std::string_view key, std::string_view name,
                                                                     SettingsScope scope) const {
  if (scope == SettingsScope::UserThenMachine)
    if (Result<std::optional<SettingsValue>> user = lookUp(userFolder_, key, name); !user || *user) return user;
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
  if (value && settings_text::formatValueLine(name, *value).size() > kMaxLine)
    return Error{"the setting \"" + std::string(name) + "\" under " + std::string(key) + " is too large to store"};

  if (Status made = makeFolder(userFolder_); !made) return made;
  Result<int> lock = lockFolder(userFolder_);
  if (!lock) return Error{lock.error()};
  UniqueFd lockFd(*lock);  // closing it releases the lock

  // An unreadable file must fail the write: treating it as empty would wipe it.
  Result<Document> document = loadDocument(dataFile(userFolder_));
  if (!document) return Error{document.error()};
  if (value) {
    settings_text::putValue(settings_text::keyFor(*document, key), name, std::move(*value));
  } else if (!settings_text::removeValue(*document, key, name)) {
    return {};
  }
  return replaceFile(userFolder_, settings_text::formatDocument(*document));
}

}  // namespace platform
