#pragma once
// Which file of the hot folder is whole. A program may write a picture into the folder
// slowly, or keep it open between writes, and Linux lets a file being written be moved: a
// file is only taken once its size and modification time were the same at two looks at
// the folder, the watcher pausing between looks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What one look at the folder saw of a file.
struct HotFolderFile {
  std::string name;
  std::uint64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;

  bool operator==(const HotFolderFile&) const = default;
};

class SettledFiles {
 public:
  // Takes the folder's files in listing order and returns the first one that is unchanged
  // since the previous look. A file seen for the first time, or changed, waits for the
  // next look; files no longer listed are forgotten.
  std::optional<std::string> Look(const std::vector<HotFolderFile>& listing);

 private:
  std::vector<HotFolderFile> previous_;
};
