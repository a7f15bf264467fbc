#include "tests/support/paths/test_paths.h"

#include <deque>
#include <mutex>
#include <string>
#include <string_view>

namespace test_support {
namespace {

// Each path made once and kept: callers hold the text as they would a literal.
const char* Kept(std::string_view root, std::string_view relative) {
  static std::mutex mutex;
  static std::deque<std::string> kept;
  std::string path(root);
  if (relative != ".") path += "/" + std::string(relative);
  const std::lock_guard<std::mutex> lock(mutex);
  for (const std::string& known : kept)
    if (known == path) return known.c_str();
  return kept.emplace_back(std::move(path)).c_str();
}

}  // namespace

const char* SourcePath(const char* relative) { return Kept(TESSARO_TEST_SOURCE_ROOT, relative); }

const char* BuildPath(const char* relative) { return Kept(TESSARO_TEST_BUILD_ROOT, relative); }

}  // namespace test_support
