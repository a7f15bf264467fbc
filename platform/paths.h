#pragma once
// Path helpers for names that come from Windows-era files and peers: both "\" and "/"
// separate components, drive letters and UNC names are absolute, and file-name patterns
// ("*.tif|*.jpg") match without regard to case.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True for a separator of either kind.
constexpr bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

// Every "\" replaced by "/".
std::string toForwardSlashes(std::string_view path);

// "/x", "\x", "C:\x", "C:/x", "\\host\share" and "//host/share" are absolute.
bool isAbsolutePath(std::string_view path);

// "%s/%s": the folder and the name joined by one "/" (none added after a trailing separator
// or to an empty folder).
std::string joinPath(std::string_view folder, std::string_view name);

// The last component of a path ("C:\a\b.tif" gives "b.tif").
std::string_view fileNameOf(std::string_view path);

// Everything before the last separator, without it; empty when the path has none.
std::string_view folderOf(std::string_view path);

// The extension after the last "." of the file name, without the dot; empty when none.
std::string_view extensionOf(std::string_view path);

// True when `name` can stand as one file name inside a folder: not empty, not "." or "..",
// and without separators or NUL. Names from outside (network, archives, layouts, job
// records) pass this before they become file names.
bool isSinglePathComponent(std::string_view name);

// Wildcard match of one pattern ("*" any run, "?" one character) without regard to ASCII
// case. As on the system these lists come from, a pattern ending in ".*" also matches a
// name without extension ("*.*" matches every name).
bool matchesWildcard(std::string_view pattern, std::string_view name);

// The patterns of a list separated by "|" or ",", in order, empty entries dropped.
std::vector<std::string> splitPatternList(std::string_view patterns);

// A parsed pattern list such as "*.tif|*.jpg,*.png".
class WildcardList {
 public:
  explicit WildcardList(std::string_view patterns) : patterns_(splitPatternList(patterns)) {}

  bool matches(std::string_view name) const;
  const std::vector<std::string>& patterns() const { return patterns_; }

 private:
  std::vector<std::string> patterns_;
};

}  // namespace platform
