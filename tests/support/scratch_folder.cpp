/*
 * Makes a uniquely named folder under the process scratch root with mkdtemp and deletes its whole
 * tree when destroyed; writeFile and makeFolder create paths relative to it, making any missing
 * parents.
 */
#include "tests/support/scratch_folder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace test_support {

ScratchFolder::ScratchFolder() {
  std::string pattern = (processScratchRoot() / "scratch-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern needs a writable, NUL-terminated
  // buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
  path_ = buffer.data();
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::writeFile(std::string_view relativePath, std::string_view content) const {
  std::filesystem::path file = path_ / relativePath;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::filesystem::path ScratchFolder::makeFolder(std::string_view relativePath) const {
  std::filesystem::path folder = path_ / relativePath;
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace test_support
