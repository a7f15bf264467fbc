/*
 * Resolves the numbered special folders through the platform helpers and caches each in its own
 * slot behind one mutex, so every later request returns the same string. Component registration
 * files in the maker folder hold a program folder path: RegisterComponentFolder writes it and
 * GetComponentFolder reads its first line. MakeFolder and TempFileName wrap mkdir and mkstemps.
 */
#include "foundation/system/system_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/known_folders.h"
#include "platform/paths.h"

namespace {

constexpr int kFolderKinds = 9;

std::string resolveSystemFolder(int kind) {
  switch (kind) {
    case 0:
    case 7:
    case 8:
      return platform::programFolder();
    case kProfileFolderKind:
      return platform::homeFolder();
    case kTemporaryFolderKind: {
      platform::Result<std::string> folder = platform::tempFolder();
      // A failed temporary folder yields empty text, which is cached like any other result and not
      // retried.
      return folder ? folder.value() : std::string();
    }
    case kCommonAppDataFolderKind:
      return std::string(platform::folderOf(platform::dataFolder()));
    case kDocumentsFolderKind:
      return platform::documentsFolder();
    case kDesktopFolderKind:
      return platform::desktopFolder();
    case kProgramFilesFolderKind:
      // The first variable that is set wins, even when its value is empty.
      for (const char* variable : {"ProgramFiles(x86)", "ProgramFiles"})
        if (const char* value = std::getenv(variable)) return value;
      return {};
    default:
      return {};
  }
}

}  // namespace

const std::string& GetSystemFolder(int kind) {
  static std::mutex cacheMutex;
  static std::array<std::optional<std::string>, kFolderKinds> cache;
  static const std::string unknownKind;
  if (kind < 0 || kind >= kFolderKinds) return unknownKind;

  std::lock_guard lock(cacheMutex);
  std::optional<std::string>& slot = cache[static_cast<std::size_t>(kind)];
  // Because resolving happens under the lock, concurrent first requests resolve a kind once. The
  // slot is never reassigned, so returned references stay valid.
  if (!slot) slot = resolveSystemFolder(kind);
  return *slot;
}

std::string GetMakerFolder() { return platform::dataFolder(); }

std::string GetComponentFolder(const char* component) {
  if (component == nullptr || *component == '\0') return GetSystemFolder(kProgramFolderKind);
  std::string registration = platform::joinPath(GetMakerFolder(), component);
  std::ifstream in(registration, std::ios::binary);
  if (!in) return registration;
  std::string line;
  std::getline(in, line);
  // A carriage return left by a CRLF line end is dropped.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int RegisterComponentFolder(std::string_view component) {
  std::error_code error;
  std::filesystem::create_directories(GetMakerFolder(), error);
  if (error) return -1;
  // Other programs read the file at any time; they see the old folder or the new one.
  return platform::replaceFileAtomically(platform::joinPath(GetMakerFolder(), component),
                                         std::string_view(GetSystemFolder(kProgramFolderKind)))
             ? 0
             : -1;
}

int MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : -1; }

std::string TempFileName(std::string_view extension) {
  // A slash, backslash or NUL would take the name out of the temporary folder or cut the pattern;
  // the explicit length keeps the NUL in the set.
  if (extension.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return {};
  platform::Result<std::string> folder = platform::tempFolder();
  if (!folder) return {};

  std::string pattern = platform::joinPath(folder.value(), ".XXXXXX.");
  pattern += extension;
  // mkstemps rewrites the template in place, so it needs a writable NUL-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // For "tmp" the pattern ends ".XXXXXX.tmp" and the suffix length is 4, so mkstemps fills the six
  // X characters in front of ".tmp".
  int suffixLength = static_cast<int>(extension.size() + 1);
  int fd = ::mkstemps(name.data(), suffixLength);
  if (fd < 0) return {};
  ::close(fd);
  return name.data();
}
