/*
 * Creates a uniquely named hidden folder with mkdtemp and removes it with everything inside when
 * its owner is destroyed; a moved-from owner has an empty path and removes nothing.
 */
#include "platform/staging_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/paths.h"

namespace platform {

Result<StagingFolder> StagingFolder::create(const std::string& parent, const std::string& name) {
  std::string pattern = joinPath(parent, "." + name + ".unpack-XXXXXX");
  // mkdtemp fills in the XXXXXX in place, so pattern becomes the created folder's path.
  if (::mkdtemp(pattern.data()) == nullptr) return Error{"cannot create a folder in " + parent + ": " + std::strerror(errno)};
  return StagingFolder(std::move(pattern));
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

StagingFolder::~StagingFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  // A failure here is ignored and leaves the folder behind.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace platform
