/*
 * Finds a pattern by file name. PatternFolders lists the user's raster folder and then the maker
 * folder, skipping either whose base folder is unknown. FindPatternFile takes the first folder
 * holding a regular file of that name, and LoadNamedPattern reads it with ReadPatternFile.
 */
#include "printsrv/patterns/pattern_folders.h"

#include <sys/stat.h>

#include "foundation/system/system_folders.h"
#include "platform/paths.h"
#include "printsrv/patterns/pattern_file.h"

using platform::Error;
using platform::Result;

namespace {

constexpr std::string_view kRasterFolder = "(Corvane)/Rasters";

bool isFile(const std::string& path) {
  struct stat status {};
  // stat follows links; a missing file or a directory gives false, and the search moves on.
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::vector<std::string> PatternFolders() {
  std::vector<std::string> folders;
  if (const std::string& documents = GetSystemFolder(kDocumentsFolderKind); !documents.empty())
    folders.push_back(platform::joinPath(documents, kRasterFolder));
  if (std::string data = GetMakerFolder(); !data.empty()) folders.push_back(std::move(data));
  return folders;
}

Result<std::string> FindPatternFile(std::string_view name) {
  // Refusing paths keeps the lookup inside the listed folders.
  if (!platform::isSinglePathComponent(name))
    return Error{"the pattern \"" + std::string(name) + "\" is not a single file name"};
  std::string searched;
  for (const std::string& folder : PatternFolders()) {
    std::string path = platform::joinPath(folder, name);
    if (isFile(path)) return path;
    // Builds the refusal's list, e.g. "A nor in B" for two folders.
    searched += (searched.empty() ? "" : " nor in ") + folder;
  }
  return Error{"the pattern " + std::string(name) + " was found neither in " + searched};
}

Result<PatternRecord> LoadNamedPattern(std::string_view name) {
  Result<std::string> path = FindPatternFile(name);
  if (!path) return Error{path.error()};
  return ReadPatternFile(*path);
}
