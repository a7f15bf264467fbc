#include "platform/known_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace platform {
namespace {

// Set-but-empty counts as unset, as with the shell's ${NAME:-default}.
std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

constexpr const char* kDataFolderVariable = "TESSARO_DATA_DIR";

// A relative path taken from the current folder; an absolute one, or one whose base cannot
// be told (the current folder is gone), as it stands.
std::string fromCurrentFolder(const std::string& path) {
  std::error_code error;
  const std::filesystem::path anchored = std::filesystem::absolute(path, error);
  return error ? path : anchored.string();
}

std::string withoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An XDG base folder; relative values are ignored, as the XDG rules require.
std::string xdgBaseFolder(const char* variable, std::string_view underHome) {
  std::optional<std::string> value = environmentValue(variable);
  if (value && value->front() == '/') return withoutTrailingSeparators(*value);
  return homeFolder() + std::string(underHome);
}

// The path in a user-dirs.dirs value ("$HOME/Documents" or "/abs/path", quoted, with
// backslash escapes); nullopt for a malformed or relative value.
std::optional<std::string> parseUserDirValue(std::string_view text) {
  std::string value;
  if (!text.empty() && text.front() == '"') {
    bool closed = false;
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] == '\\' && i + 1 < text.size()) {
        value += text[++i];
      } else if (text[i] == '"') {
        closed = true;
        break;
      } else {
        value += text[i];
      }
    }
    if (!closed) return std::nullopt;
  } else {
    value = text.substr(0, text.find_first_of(" \t"));
  }

  constexpr std::string_view home = "$HOME";
  if (value.starts_with(home) && (value.size() == home.size() || value[home.size()] == '/'))
    return withoutTrailingSeparators(homeFolder() + value.substr(home.size()));
  if (!value.empty() && value.front() == '/') return withoutTrailingSeparators(value);
  return std::nullopt;
}

std::string userDirectory(std::string_view key, std::string_view fallbackUnderHome) {
  std::ifstream in(xdgBaseFolder("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
  std::optional<std::string> found;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string_view rest(line);
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (!rest.starts_with(key) || rest.substr(key.size(), 1) != "=") continue;
    // Later assignments win, as when the file is sourced by a shell.
    if (std::optional<std::string> value = parseUserDirValue(rest.substr(key.size() + 1))) found = std::move(value);
  }
  return found ? *found : homeFolder() + std::string(fallbackUnderHome);
}

}  // namespace

std::string programFolder() {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // A full buffer may mean the path was cut short.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      std::string_view executable(buffer.data(), static_cast<std::size_t>(length));
      std::size_t separator = executable.rfind('/');
      if (separator == std::string_view::npos) return {};
      return separator == 0 ? std::string("/") : std::string(executable.substr(0, separator));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string dataFolder() {
  if (std::optional<std::string> folder = environmentValue(kDataFolderVariable))
    return withoutTrailingSeparators(fromCurrentFolder(*folder));
  return xdgBaseFolder("XDG_DATA_HOME", "/.local/share") + "/Brennick";
}

void anchorDataFolderVariable() {
  std::optional<std::string> folder = environmentValue(kDataFolderVariable);
  if (folder && folder->front() != '/') ::setenv(kDataFolderVariable, fromCurrentFolder(*folder).c_str(), 1);
}

namespace {

// Runs as the program loads, before its main: see anchorDataFolderVariable.
[[maybe_unused]] const bool dataFolderVariableAnchored = (anchorDataFolderVariable(), true);

}  // namespace

Result<std::string> tempFolder() {
  const uid_t uid = ::geteuid();
  const std::string folder = joinPath(environmentValue("TMPDIR").value_or("/tmp"), "Brennick-" + std::to_string(uid));

  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return Error{"cannot create the temporary folder " + folder + ": " + std::strerror(errno)};

  // lstat, so that a link planted under our name is seen as what it is and never followed.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0)
    return Error{"cannot examine the temporary folder " + folder + ": " + std::strerror(errno)};
  if (!S_ISDIR(info.st_mode))
    return Error{"the temporary folder " + folder + " is not a folder (perhaps a planted link); refusing to use it"};
  if (info.st_uid != uid)
    return Error{"the temporary folder " + folder + " belongs to user " + std::to_string(info.st_uid) +
                 "; refusing to use it"};
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return Error{"the temporary folder " + folder + " is open to other users (mode " + mode + "); refusing to use it"};
  }
  return folder;
}

std::string homeFolder() {
  if (std::optional<std::string> home = environmentValue("HOME")) return withoutTrailingSeparators(*home);

  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  int error;
  while ((error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
    buffer.resize(buffer.size() * 2);
  if (error != 0 || found == nullptr || found->pw_dir == nullptr) return {};
  return withoutTrailingSeparators(found->pw_dir);
}

std::string documentsFolder() { return userDirectory("XDG_DOCUMENTS_DIR", "/Documents"); }

std::string desktopFolder() { return userDirectory("XDG_DESKTOP_DIR", "/Desktop"); }

}  // namespace platform
