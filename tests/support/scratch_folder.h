#pragma once
// A fresh folder for one test, removed with everything in it when the test ends.

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/test_environment.h"

namespace test_support {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

  // Creates (or replaces) a file below the folder, making its parent folders.
  std::filesystem::path writeFile(std::string_view relativePath, std::string_view content) const;
  std::filesystem::path makeFolder(std::string_view relativePath) const;

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
