/*
 * Keeps one scratch folder per process, made on first use, to write and read the targets' files;
 * fail reports a broken promise and aborts.
 */
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/support/scratch_folder.h"

namespace fuzz {
namespace {

// The process's folders live as long as the process; the private folder is made after
// them and so removed before them.
struct ProcessFolders {
  ProcessFolders() { test_support::pointFoldersIntoScratchRoot(); }
  ~ProcessFolders() { test_support::removeProcessScratchRoot(); }
};

const test_support::ScratchFolder& privateScratchFolder() {
  // Function-local statics are built in the order first reached and destroyed in reverse, so the
  // private folder goes before the process's root.
  static const ProcessFolders processFolders;
  static const test_support::ScratchFolder folder;
  return folder;
}

}  // namespace

const std::filesystem::path& privateFolder() { return privateScratchFolder().path(); }

std::string writeFile(std::string_view relativePath, std::span<const std::uint8_t> bytes) {
  return writeFile(relativePath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string writeFile(std::string_view relativePath, std::string_view text) {
  return privateScratchFolder().writeFile(relativePath, text).string();
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void fail(std::string_view what) {
  // %.*s prints the view without needing a terminating NUL.
  std::fprintf(stderr, "fuzz target: %.*s\n", static_cast<int>(what.size()), what.data());
  // Flushed before abort, so the message is not lost.
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
