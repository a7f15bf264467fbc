/*
 * Makes one mkdtemp folder per process on first use and, once per process, points the settings,
 * data, home, XDG and temporary folder variables at subfolders of it, creating each; removal
 * deletes the whole tree.
 */
#include "tests/support/test_environment.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {
namespace {

std::filesystem::path makeProcessRoot() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp, so TMPDIR="" gives /tmp/tessaro-test-XXXXXX.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessaro-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot create the test root folder");
  return buffer.data();
}

void pointFolder(const char* variable, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  // Overwrite flag 1 replaces whatever value the variable had.
  setenv(variable, folder.c_str(), 1);
}

}  // namespace

const std::filesystem::path& processScratchRoot() {
  static const std::filesystem::path root = makeProcessRoot();
  return root;
}

void pointFoldersIntoScratchRoot() {
  // The work sits in a static's initializer, which runs once even under concurrent calls.
  static const bool pointed = [] {
    const std::filesystem::path& root = processScratchRoot();
    pointFolder("TESSARO_SETTINGS_DIR", root / "settings");
    pointFolder("TESSARO_DATA_DIR", root / "data");
    pointFolder("HOME", root / "home");
    pointFolder("XDG_CONFIG_HOME", root / "home/.config");
    pointFolder("XDG_DATA_HOME", root / "home/.local/share");
    // Last, so that the root itself stays under the caller's temporary folder.
    pointFolder("TMPDIR", root / "tmp");
    return true;
  }();
  (void)pointed;
}

void removeProcessScratchRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(processScratchRoot(), ignored);
}

}  // namespace test_support
