#pragma once
// Making a job's files below the destination folder without ever leaving it: names are
// single file names (sanitised by the receiver), folders are opened without following
// symbolic links, and a name already taken gets "-1", "-2", ... by exclusive creation.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace netjob {

// Opens destination/folderName, making it when missing.
platform::Result<platform::UniqueFd> OpenJobParent(const std::filesystem::path& destination,
                                                   std::string_view folderName);

// Creates the first free one of `name`, "name-1", "name-2", ... (each followed by
// `suffix`) inside `parent`: a folder when `folder` is set, else an empty file opened for
// writing. The name chosen (without the suffix) and the descriptor.
struct CreatedEntry {
  std::string name;
  platform::UniqueFd fd;
};
platform::Result<CreatedEntry> CreateUnique(int parent, std::string_view name, std::string_view suffix, bool folder);

// Creates a new file for writing inside a folder, failing when the name exists.
platform::Result<platform::UniqueFd> CreateFileIn(int folder, const std::string& name);

}  // namespace netjob
