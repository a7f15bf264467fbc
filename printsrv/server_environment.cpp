/*
 * Reads the print server's waits from the settings store, each capped, and provides a per-printer
 * folder under the user's temporary folder whose "*.tmp" files can be cleared. When no folder can
 * be made, PrintServerTempFolder returns an empty path, and DeleteTempFiles then does nothing.
 */
#include "printsrv/server_environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "foundation/log/debug_log.h"
#include "foundation/system/folder_listing.h"
#include "platform/paths.h"
#include "platform/settings_store.h"
#include "platform/known_folders.h"

namespace {

constexpr std::string_view kServerSettingsKey = "SOFTWARE\\QVR\\Tessaro II\\PrintServer";
// The cap on any stored wait is 600000 ms, so a stored 900000 is taken as 600000.
constexpr std::uint32_t kLongestWaitMs = 10 * 60 * 1000;

}  // namespace

ServerTiming ReadServerTiming() {
  const platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  ServerTiming timing;
  // Only a value that is present changes the field; otherwise the default from ServerTiming stays.
  auto take = [&](std::string_view name, std::chrono::milliseconds& wait) {
    if (std::optional<std::uint32_t> value = settings.readDword(kServerSettingsKey, name))
      wait = std::chrono::milliseconds(std::min(*value, kLongestWaitMs));
  };
  take("PrinterPollMs", timing.printerPoll);
  take("WriteBackMs", timing.writeBack);
  take("SuspendPollMs", timing.suspendPoll);
  take("LogPauseMs", timing.logPause);
  take("DropPauseMs", timing.dropPause);
  return timing;
}

std::string PrintServerTempFolder(std::string_view printer) {
  const std::string name = "printsrv-" + std::string(printer);
  // Both the bare printer name and the prefixed folder name must be a single path component, so a
  // name holding a separator gives an empty result.
  if (!platform::isSinglePathComponent(printer) || !platform::isSinglePathComponent(name)) return {};
  platform::Result<std::string> temporary = platform::tempFolder();
  if (!temporary) return {};
  const std::string folder = platform::joinPath(*temporary, name);
  // The user's temporary folder is private, so nobody else can have planted this one.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // A folder that already exists is reused as it is.
  return folder;
}

void DeleteTempFiles(const std::string& folder) {
  if (folder.empty()) return;
  for (const FileListEntry& file : ListFolderFiles(folder, "*.tmp", kListFilesOnly, kSortByName)) {
    const std::string path = platform::joinPath(folder, file.name);
    LogPrintf("deleting ... %s\n", path.c_str());
    // A failed unlink is logged with its errno, and the loop goes on to the next file.
    if (::unlink(path.c_str()) != 0) LogPrintf("error %d ... %s\n", errno, path.c_str());
  }
}
