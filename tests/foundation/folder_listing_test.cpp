/*
 * Tests ListFolderFiles, which lists the entries of a folder that match wildcard patterns
 * separated by '|' or ',' and returns each entry's name, size and modification time. Flags choose
 * files only, folders only, dot names or a leading "." total entry. The sort option picks a key
 * and a direction, and decides whether each pattern's matches are sorted on their own or the whole
 * list is sorted at once. CompareFileEntries is the comparison behind those options. The fixture
 * gives every file a distinct size and time so each order can be told apart.
 */
#include "foundation/system/folder_listing.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

using Names = std::vector<std::string>;

const std::string kLongName = std::string(46, 'L') + ".tif";  // 50 characters

// A folder of images, other files, dot files and subfolders with known sizes and times.
class FolderListingTest : public testing::Test {
 protected:
  void SetUp() override {
    struct File {
      std::string name;
      std::size_t size;
      time_t modified;
    };
    const File files[] = {
        {"b.tif", 100, 3000}, {"A.TIF", 300, 1000}, {"c.tif", 200, 2000}, {"z.jpg", 50, 5000},
        {"y.JPG", 10, 4000},  {"p.png", 5, 6000},   {".hidden.tif", 7, 7000}, {"notes.txt", 2048, 8000},
        {kLongName, 1, 9000},
    };
    for (const File& file : files) {
      std::string path = folder_.writeFile(file.name, std::string(file.size, 'x')).string();
      // Access and modification times are both set to the given second, so a sort by time sees
      // A.TIF at 1000, c.tif at 2000 and b.tif at 3000.
      const timespec times[2] = {{file.modified, 0}, {file.modified, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
      // Sums all nine file sizes, the dot file included: 2721 bytes.
      plainFileBytes_ += file.size;
    }
    // Folders whose names start with one or two dots check which dot names show without
    // kListDotNames.
    for (const char* sub : {"sub", ".git", ".a", "..x", "Zeta"}) folder_.makeFolder(sub);
  }

  Names list(const char* patterns, std::uint32_t flags, std::uint32_t sort) {
    Names names;
    // Keeps only the names, so each case compares an ordered list of names.
    for (const FileListEntry& entry : ListFolderFiles(folder_.str(), patterns, flags, sort)) names.push_back(entry.name);
    return names;
  }

  test_support::ScratchFolder folder_;
  std::size_t plainFileBytes_ = 0;
};

TEST_F(FolderListingTest, PatternListsFlagsAndSortOptions) {
  struct Case {
    const char* what;
    const char* patterns;
    std::uint32_t flags;
    std::uint32_t sort;
    Names expected;
  };
  // Matching and name sorting ignore case: "*.TIF" finds the lower-case files, and "A.TIF" sorts
  // before "b.tif". In the first case each pattern's matches form their own sorted block, in
  // pattern order. kSortWholeList sorts all seven together instead, which moves p.png ahead of
  // y.JPG.
  const Case cases[] = {
      {"each pattern's block sorted by name, blocks in pattern order", "*.tif|*.jpg,*.png", 0, kSortByName,
       {"A.TIF", "b.tif", "c.tif", kLongName, "y.JPG", "z.jpg", "p.png"}},
      {"the whole list sorted once", "*.tif|*.jpg,*.png", 0, kSortByName | kSortWholeList,
       {"A.TIF", "b.tif", "c.tif", kLongName, "p.png", "y.JPG", "z.jpg"}},
      {"reverse by name", "*.TIF", 0, kSortByName | kSortReverse, {kLongName, "c.tif", "b.tif", "A.TIF"}},
      {"by time", "*.tif", 0, kSortByTime, {"A.TIF", "c.tif", "b.tif", kLongName}},
      {"by size", "*.tif", 0, kSortBySize, {kLongName, "b.tif", "c.tif", "A.TIF"}},
      {"by size, reverse", "*.tif", 0, kSortBySize | kSortReverse, {"A.TIF", "c.tif", "b.tif", kLongName}},
      {"dot files only when asked", "*.tif", kListDotNames, kSortByName,
       {".hidden.tif", "A.TIF", "b.tif", "c.tif", kLongName}},
      {"files only never lists folders", "*", kListFilesOnly, kSortByName,
       {"A.TIF", "b.tif", "c.tif", kLongName, "notes.txt", "p.png", "y.JPG", "z.jpg"}},
      {"folders only: '..' first, '..x' and '.a' always, '.git' hidden", "*", kListFoldersOnly, kSortByName,
       {"..", "..x", ".a", "sub", "Zeta"}},
      {"folders only with dot names", "*", kListFoldersOnly | kListDotNames, kSortByName,
       {"..", "..x", ".a", ".git", "sub", "Zeta"}},
      {"a pattern that matches nothing adds nothing", "*.bmp|*.png", 0, kSortByName, {"p.png"}},
      {"nothing matched", "*.bmp", 0, kSortByName, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(list(c.patterns, c.flags, c.sort), c.expected) << c.what;
}

TEST_F(FolderListingTest, EntriesCarrySizeAndTimeAndWholeLongNames) {
  std::vector<FileListEntry> entries = ListFolderFiles(folder_.str(), "*.txt,L*", 0, kSortByName);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "notes.txt");
  // A file's size is in bytes, and its time is the one set in SetUp.
  EXPECT_EQ(entries[0].size, 2048);
  EXPECT_EQ(entries[0].modified, 8000);
  EXPECT_EQ(entries[1].name, kLongName);
}

TEST_F(FolderListingTest, FolderTotalCountsEveryPlainFileInKilobytes) {
  std::vector<FileListEntry> entries =
      ListFolderFiles(folder_.str(), "*", kListFoldersOnly | kListFolderTotal, kSortByName);
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, ".");
  // The "." entry's size is the 2721 bytes of plain files divided by 1024 with truncation, which
  // is 2; its time is 0.
  EXPECT_EQ(entries[0].size, static_cast<std::int64_t>(plainFileBytes_ / 1024));
  EXPECT_EQ(entries[0].modified, 0);
  EXPECT_EQ(entries[1].name, "..");
}

TEST(FolderListing, EmptyFolderInFoldersOnlyModeStillListsItsParent) {
  test_support::ScratchFolder empty;
  // Even an empty folder lists ".." in folders-only mode.
  std::vector<FileListEntry> parentOnly = ListFolderFiles(empty.str(), "*", kListFoldersOnly, kSortByName);
  ASSERT_EQ(parentOnly.size(), 1u);
  EXPECT_EQ(parentOnly[0].name, "..");

  std::vector<FileListEntry> withTotal =
      ListFolderFiles(empty.str(), "*", kListFoldersOnly | kListFolderTotal, kSortByName);
  ASSERT_EQ(withTotal.size(), 2u);
  EXPECT_EQ(withTotal[0].name, ".");
  EXPECT_EQ(withTotal[0].size, 0);
  EXPECT_EQ(withTotal[1].name, "..");

  EXPECT_TRUE(ListFolderFiles(empty.str(), "*", 0, kSortByName).empty());
  // A folder that does not exist gives an empty list.
  EXPECT_TRUE(ListFolderFiles(empty.str() + "/missing", "*", 0, 0).empty());
}

TEST(FolderListing, PatternsMayNameASubfolder) {
  test_support::ScratchFolder folder;
  folder.writeFile("Klt/Silk/cfg", "x");
  folder.writeFile("Klt/Silk/heads", "x");
  // The folder part of the pattern picks the subfolder to list, and each entry carries only its
  // leaf name.
  std::vector<FileListEntry> entries = ListFolderFiles(folder.str(), "Klt/Silk/c*", 0, 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "cfg");
}

TEST(FolderListing, CompareFileEntriesFollowsTheOption) {
  FileListEntry a{"alpha", 10, 200}, b{"Beta", 20, 100};
  // "alpha" sorts before "Beta"; a case-sensitive byte comparison would put them the other way
  // round.
  EXPECT_LT(CompareFileEntries(a, b, kSortByName), 0);
  EXPECT_GT(CompareFileEntries(a, b, kSortByName | kSortReverse), 0);
  // Time and size compare in ascending order: a is newer (200 against 100) but smaller (10 against
  // 20).
  EXPECT_GT(CompareFileEntries(a, b, kSortByTime), 0);
  EXPECT_LT(CompareFileEntries(a, b, kSortBySize), 0);
  // kSortReverse with no key compares every pair as equal.
  EXPECT_EQ(CompareFileEntries(a, b, kSortReverse), 0);
}

}  // namespace
