/*
 * Tests path helpers that accept both slash and backslash names, including drive letters and
 * server shares. The helpers decide absoluteness, split names into folder, file name and
 * extension, join paths, check single path components, and match case-insensitive wildcards and
 * lists of them.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Paths, AbsoluteNamesOfBothSystems) {
  struct Case {
    const char* path;
    bool absolute;
  };
  // A path is absolute when it starts with a separator, including a double one for server shares,
  // or with a letter, a colon and a separator. "C:relative" lacks the separator, "1:" has no
  // letter, and an empty path is not absolute.
  const Case cases[] = {
      {"/usr/share", true},    {"\\Que\\job.ldf", true}, {"C:\\VXsuspend", true}, {"d:/images/a.tif", true},
      {"\\\\server\\share", true}, {"//server/share", true}, {"C:relative", false}, {"Que/job.ldf", false},
      {"", false},            {"1:\\x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isAbsolutePath(c.path), c.absolute) << c.path;
}

TEST(Paths, ComponentsSplitAtEitherSeparator) {
  EXPECT_EQ(fileNameOf("C:\\images\\rose.TIF"), "rose.TIF");
  EXPECT_EQ(fileNameOf("images/sub\\rose.tif"), "rose.tif");
  // A drive prefix without a separator still counts as the folder part.
  EXPECT_EQ(fileNameOf("C:rose.tif"), "rose.tif");
  EXPECT_EQ(fileNameOf("rose"), "rose");
  EXPECT_EQ(folderOf("C:\\images\\rose.tif"), "C:\\images");
  EXPECT_EQ(folderOf("rose.tif"), "");
  // Only the last dot of the file name counts, so the dot in the folder "a.b" never yields an
  // extension.
  EXPECT_EQ(extensionOf("a.b/rose.tar.gz"), "gz");
  EXPECT_EQ(extensionOf("a.b/rose"), "");
  EXPECT_EQ(toForwardSlashes("C:\\a\\b"), "C:/a/b");
  EXPECT_EQ(joinPath("/data", "Klt"), "/data/Klt");
  // No second separator is added, and an empty base yields the name alone.
  EXPECT_EQ(joinPath("/data/", "Klt"), "/data/Klt");
  EXPECT_EQ(joinPath("", "Klt"), "Klt");
}

TEST(Paths, SinglePathComponentsRefuseEverythingThatLeavesTheFolder) {
  // "..a" and "C:" pass because they are neither "." nor ".." and hold no separator. The
  // string_view with length 3 keeps the embedded NUL, which must be refused.
  for (const char* good : {"job01", "a.ldf", "..a", "name with blanks", "C:"}) EXPECT_TRUE(isSinglePathComponent(good)) << good;
  for (std::string_view bad : {std::string_view(""), std::string_view("."), std::string_view(".."), std::string_view("a/b"),
                               std::string_view("..\\x"), std::string_view("/etc"), std::string_view("a\0b", 3)})
    EXPECT_FALSE(isSinglePathComponent(bad)) << bad;
}

TEST(Paths, WildcardsMatchWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // A trailing ".*" also matches a name with no dot, as "*.*" against "Makefile" and "rose.*"
  // against "rose" show, but "*.tif" needs the dot. The long row of b's must end in a plain
  // non-match.
  const Case cases[] = {
      {"*.tif", "ROSE.TIF", true},     {"*.tif", "rose.tiff", false}, {"*.tif*", "rose.tiff", true},
      {"r?se.*", "rose.jpg", true},    {"r?se.*", "rse.jpg", false},  {"*", "anything", true},
      {"*.*", "Makefile", true},       {"rose.*", "rose", true},      {"*.tif", "tif", false},
      {"a*b*c", "aXXbYYbZc", true},    {"a*b*c", "aXXbYYbZ", false},  {"", "", true},
      {"*a", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", false},
      // A "*" in the name is an ordinary character there; the pattern's "*" still spans it.
      {"*", "*x", true},               {"*.tif", "*x.tif", true},     {"a*", "a*b", true},
  };
  for (const Case& c : cases) EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(Paths, PatternListsSplitAtBarsAndCommas) {
  EXPECT_EQ(splitPatternList("*.tif|*.jpg,*.png"), (std::vector<std::string>{"*.tif", "*.jpg", "*.png"}));
  // Empty items from leading, doubled or trailing separators are dropped.
  EXPECT_EQ(splitPatternList("||*.tif,"), (std::vector<std::string>{"*.tif"}));
  EXPECT_TRUE(splitPatternList("").empty());
  // A list matches when any of its patterns matches, without regard to case.
  WildcardList images("*.tif|*.jpg");
  EXPECT_TRUE(images.matches("a.JPG"));
  EXPECT_FALSE(images.matches("a.png"));
}

}  // namespace
}  // namespace platform
