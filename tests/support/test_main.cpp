// The main of every test program. Before any test runs, it points every folder the
// system resolves from its environment (settings, data, temporary, home, XDG folders)
// into one fresh folder of this process, so tests never touch the user's own files;
// the folder is removed when the tests end.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace test_support {
namespace {

std::filesystem::path makeProcessRoot() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessaro-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot create the test root folder");
  return buffer.data();
}

void pointFolder(const char* variable, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  setenv(variable, folder.c_str(), 1);
}

}  // namespace

const std::filesystem::path& processScratchRoot() {
  static const std::filesystem::path root = makeProcessRoot();
  return root;
}

}  // namespace test_support

int main(int argc, char** argv) {
  const std::filesystem::path& root = test_support::processScratchRoot();
  test_support::pointFolder("TESSARO_SETTINGS_DIR", root / "settings");
  test_support::pointFolder("TESSARO_DATA_DIR", root / "data");
  test_support::pointFolder("HOME", root / "home");
  test_support::pointFolder("XDG_CONFIG_HOME", root / "home/.config");
  test_support::pointFolder("XDG_DATA_HOME", root / "home/.local/share");
  // Last, so that the root itself stays under the caller's temporary folder.
  test_support::pointFolder("TMPDIR", root / "tmp");

  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();

  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return result;
}
