#pragma once
// Folder listings by pattern lists, the way every file list of the system is made
// (calibrations, images, job files, the folder browsers).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One listed folder entry. Sizes and times are kept in 64 bits and the name whole; the
// fixed 40-byte form of older builds cut long names, which then named no file.
struct FileListEntry {
  std::string name;
  std::int64_t size = 0;      // bytes; for the "." total entry, kilobytes of the plain files
  std::int64_t modified = 0;  // seconds since 1970
};

// List flags.
inline constexpr std::uint32_t kListFoldersOnly = 0x4000;
// Files only; names beginning with "." skipped. This is what a listing without
// kListFoldersOnly does anyway; callers pass it to say so.
inline constexpr std::uint32_t kListFilesOnly = 0x8000;
inline constexpr std::uint32_t kListFolderTotal = 0x40000000;  // folders only: prefix "." with the total
inline constexpr std::uint32_t kListDotNames = 0x80000000;     // also list names beginning with "."

// Sort options. Without kSortWholeList each pattern's entries are sorted among
// themselves and the patterns' blocks stay in pattern order.
inline constexpr std::uint32_t kSortReverse = 0x1;
inline constexpr std::uint32_t kSortByName = 0x2;  // without regard to case
inline constexpr std::uint32_t kSortByTime = 0x4;
inline constexpr std::uint32_t kSortBySize = 0x8;
inline constexpr std::uint32_t kSortWholeList = 0x10;

// Orders two entries as the sort option says: <0, 0 or >0. With none of name, time and
// size every entry compares equal.
int CompareFileEntries(const FileListEntry& a, const FileListEntry& b, std::uint32_t sortOption);

// Lists the entries of `folder` (empty means ".") that match the patterns of the list
// (separated by "|" or ","; at most 60; a pattern may hold a subfolder part), pattern by
// pattern. Files only, unless kListFoldersOnly asks for folders only; then the list starts
// with ".." (and, with kListFolderTotal, with "." before it, whose size is the total of
// the plain files found, in kilobytes), so it is never empty. Entries whose status cannot
// be read are skipped. An empty list means nothing matched.
std::vector<FileListEntry> ListFolderFiles(std::string_view folder, std::string_view patterns, std::uint32_t flags,
                                           std::uint32_t sortOption);
