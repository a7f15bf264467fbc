#include "foundation/system/folder_listing.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/paths.h"
#include "platform/unique_fd.h"

namespace {

constexpr std::size_t kMaxPatterns = 60;

// Which found names a listing keeps, before their status is read.
bool isListed(std::string_view name, bool isFolder, std::uint32_t flags) {
  bool dotNamesWanted = (flags & kListDotNames) != 0;
  if ((flags & kListFoldersOnly) == 0) return !isFolder && (name[0] != '.' || dotNamesWanted);
  if (!isFolder || name == ".") return false;
  if (name[0] != '.') return true;
  // Folder names such as "..x" and ".x" stay visible in folder browsers.
  return name[1] == '.' || name.size() == 2 || dotNamesWanted;
}

// Searches one pattern and appends its entries; adds the size of every plain file it
// finds to `plainFileBytes`, whether listed or not.
void searchPattern(const std::string& folder, std::string_view pattern, std::uint32_t flags,
                   std::vector<FileListEntry>& entries, std::uint64_t& plainFileBytes) {
  std::string searchFolder = folder;
  std::string_view namePattern = pattern;
  if (std::string_view subfolder = platform::folderOf(pattern); !subfolder.empty() || platform::isPathSeparator(pattern[0])) {
    searchFolder = platform::joinPath(folder, subfolder);
    namePattern = platform::fileNameOf(pattern);
  }

  platform::UniqueDir dir(::opendir(searchFolder.empty() ? "/" : searchFolder.c_str()));
  if (!dir) return;
  while (const dirent* found = ::readdir(dir.get())) {
    std::string_view name = found->d_name;
    if (name == ".." || !platform::matchesWildcard(namePattern, name)) continue;
    std::string path = platform::joinPath(searchFolder, name);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) continue;
    bool isFolder = S_ISDIR(status.st_mode);
    if (!isFolder) plainFileBytes += static_cast<std::uint64_t>(status.st_size);
    if (!isListed(name, isFolder, flags)) continue;
    entries.push_back({std::string(name), static_cast<std::int64_t>(status.st_size),
                       static_cast<std::int64_t>(status.st_mtime)});
  }
}

void sortEntries(std::vector<FileListEntry>::iterator begin, std::vector<FileListEntry>::iterator end,
                 std::uint32_t sortOption) {
  std::stable_sort(begin, end, [sortOption](const FileListEntry& a, const FileListEntry& b) {
    return CompareFileEntries(a, b, sortOption) < 0;
  });
}

template <class T>
int compareValues(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int CompareFileEntries(const FileListEntry& a, const FileListEntry& b, std::uint32_t sortOption) {
  int order = 0;
  if (sortOption & kSortByName)
    order = ::strcasecmp(a.name.c_str(), b.name.c_str());
  else if (sortOption & kSortByTime)
    order = compareValues(static_cast<std::uint64_t>(a.modified), static_cast<std::uint64_t>(b.modified));
  else if (sortOption & kSortBySize)
    order = compareValues(static_cast<std::uint64_t>(a.size), static_cast<std::uint64_t>(b.size));
  return (sortOption & kSortReverse) ? -order : order;
}

std::vector<FileListEntry> ListFolderFiles(std::string_view folder, std::string_view patterns, std::uint32_t flags,
                                           std::uint32_t sortOption) {
  std::string searchFolder = folder.empty() ? std::string(".") : std::string(folder);
  std::vector<std::string> patternList = platform::splitPatternList(patterns);
  if (patternList.size() > kMaxPatterns) patternList.resize(kMaxPatterns);

  std::vector<FileListEntry> entries;
  std::uint64_t plainFileBytes = 0;
  bool sortPerPattern = sortOption != 0 && (sortOption & kSortWholeList) == 0;
  for (const std::string& pattern : patternList) {
    std::size_t blockStart = entries.size();
    searchPattern(searchFolder, pattern, flags, entries, plainFileBytes);
    if (sortPerPattern) sortEntries(entries.begin() + static_cast<std::ptrdiff_t>(blockStart), entries.end(), sortOption);
  }
  if (sortOption & kSortWholeList) sortEntries(entries.begin(), entries.end(), sortOption);

  if (flags & kListFoldersOnly) {
    std::vector<FileListEntry> prefix;
    if (flags & kListFolderTotal) prefix.push_back({".", static_cast<std::int64_t>(plainFileBytes / 1024), 0});
    prefix.push_back({"..", 0, 0});
    entries.insert(entries.begin(), prefix.begin(), prefix.end());
  }
  return entries;
}
