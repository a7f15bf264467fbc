/*
 * Splits, joins and inspects paths whose parts may be separated by "/" or "\" and may start with a
 * drive letter, and matches file names against wildcard patterns without regard to ASCII case.
 * Each name helper finds the last separator of either kind and cuts around it. matchesWildcard
 * runs the iterative matcher and then applies the ".*" rule, and WildcardList splits its list once
 * and tries each pattern in order.
 */
#include "platform/paths.h"

#include <algorithm>

namespace platform {
namespace {

// Only A to Z are folded, so bytes outside ASCII, such as UTF-8 sequences, must match exactly.
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Any letter of either case counts, so "c:" does, but "1:" and a lone "C" do not.
bool isDriveLetterPrefix(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return false;
  char letter = foldAscii(path[0]);
  return letter >= 'a' && letter <= 'z';
}

std::size_t lastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

// Iterative "*" matching with one backtrack point: linear in practice and never recursive,
// so hostile patterns cannot exhaust the stack.
bool matchPlain(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  // starAt is the last "*" seen and resumeAt is where its run in the name ends so far. On a
  // mismatch the star takes one more character and matching restarts just after it, so only the
  // latest star is ever revisited.
  std::size_t starAt = std::string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    // The star first: a "*" in the name must not consume the pattern's star as a literal.
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || foldAscii(pattern[p]) == foldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      // Example: "*.tif" against "a.tif" first compares "." with "a", which fails, so the star
      // takes "a" (n = 1, p = 1) and ".tif" then matches.
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::string toForwardSlashes(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

bool isAbsolutePath(std::string_view path) {
  // A leading separator covers "/x", "\x" and both UNC forms.
  if (!path.empty() && isPathSeparator(path[0])) return true;
  // "C:x" is relative to the drive's current folder, so it is not absolute: a separator must
  // follow the colon.
  return isDriveLetterPrefix(path) && path.size() > 2 && isPathSeparator(path[2]);
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string result(folder);
  if (!result.empty() && !isPathSeparator(result.back())) result += '/';
  result += name;
  return result;
}

std::string_view fileNameOf(std::string_view path) {
  std::size_t separator = lastSeparator(path);
  // With no separator, a drive prefix is cut off: "C:b.tif" gives "b.tif".
  if (separator == std::string_view::npos) return isDriveLetterPrefix(path) ? path.substr(2) : path;
  return path.substr(separator + 1);
}

std::string_view folderOf(std::string_view path) {
  std::size_t separator = lastSeparator(path);
  // "/x" gives an empty folder, just as "x" does, because the root separator is dropped.
  return separator == std::string_view::npos ? std::string_view{} : path.substr(0, separator);
}

std::string_view extensionOf(std::string_view path) {
  std::string_view name = fileNameOf(path);
  // The dot is searched for in the file name alone, so "a.d/b" has no extension. "x.tar.gz" gives
  // "gz" and ".profile" gives "profile".
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

bool isSinglePathComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The view is built with an explicit length of 3 so that it holds the NUL, which a plain literal
  // would stop before.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool matchesWildcard(std::string_view pattern, std::string_view name) {
  if (matchPlain(pattern, name)) return true;
  // "*.*" against "README" fails the plain match, since the name has no dot, and then matches as
  // "*".
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return matchPlain(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

std::vector<std::string> splitPatternList(std::string_view patterns) {
  std::vector<std::string> result;
  std::size_t start = 0;
  // An empty entry, from "||", ",|" or a separator at either end, has end == start and is skipped.
  // The last pass runs with start equal to the size.
  while (start <= patterns.size()) {
    std::size_t end = patterns.find_first_of("|,", start);
    if (end == std::string_view::npos) end = patterns.size();
    if (end > start) result.emplace_back(patterns.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

bool WildcardList::matches(std::string_view name) const {
  // The first matching pattern ends the search, and an empty list matches no name.
  return std::any_of(patterns_.begin(), patterns_.end(),
                     [name](const std::string& pattern) { return matchesWildcard(pattern, name); });
}

}  // namespace platform
