#pragma once
// A hidden folder beside a target folder, into which an archive is unpacked before its
// files are moved into place: a damaged archive then leaves nothing half-written where
// its files belong. The folder is removed with everything still in it when its owner ends.

#include <string>

#include "platform/result.h"

namespace platform {

class StagingFolder {
 public:
  // "<parent>/.<name>.unpack-XXXXXX", created private to this user.
  static Result<StagingFolder> create(const std::string& parent, const std::string& name);

  StagingFolder(StagingFolder&& other) noexcept;
  StagingFolder& operator=(StagingFolder&&) = delete;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder();

  const std::string& path() const { return path_; }

 private:
  explicit StagingFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace platform
