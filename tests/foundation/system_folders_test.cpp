/*
 * Pins down how folder lookups resolve. Kinds come from the platform's program folder and from the
 * HOME and TESSARO_DATA_DIR variables, and later calls return the same string object. Unknown
 * kinds give an empty text. The temporary folder is private to its owner, and component folders
 * are read from files named after the component in the maker folder. MakeFolder makes a single
 * level, and TempFileName creates a fresh file on each call.
 */
#include "foundation/system/system_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/known_folders.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(SystemFolders, KindsResolveFromTheEnvironmentOnceAndStay) {
  const std::string& program = GetSystemFolder(kProgramFolderKind);
  EXPECT_EQ(program, platform::programFolder());
  // Comparing addresses shows that a later call hands back the very string the first call stored.
  EXPECT_EQ(&GetSystemFolder(kProgramFolderKind), &program);
  EXPECT_EQ(GetSystemFolder(8), program);
  EXPECT_EQ(GetSystemFolder(7), program);
  EXPECT_EQ(GetSystemFolder(kProfileFolderKind), std::getenv("HOME"));
  // The common app data folder is TESSARO_DATA_DIR's parent: for /data/tessaro it would be /data.
  EXPECT_EQ(GetSystemFolder(kCommonAppDataFolderKind) + "/" +
                std::filesystem::path(std::getenv("TESSARO_DATA_DIR")).filename().string(),
            std::getenv("TESSARO_DATA_DIR"));
  EXPECT_EQ(GetMakerFolder(), std::getenv("TESSARO_DATA_DIR"));
  // Kinds outside the known range give an empty text rather than an error.
  EXPECT_EQ(GetSystemFolder(-1), "");
  EXPECT_EQ(GetSystemFolder(9), "");
}

TEST(SystemFolders, TemporaryFolderIsCreatedPrivateOnceAndKept) {
  const std::string& first = GetSystemFolder(kTemporaryFolderKind);
  ASSERT_FALSE(first.empty());
  struct stat status {};
  ASSERT_EQ(stat(first.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_EQ(&GetSystemFolder(kTemporaryFolderKind), &first);
}

TEST(SystemFolders, ProgramFilesFolderComesFromTheEnvironment) {
  // ProgramFiles(x86) is removed so only ProgramFiles can supply the answer, and the variable is
  // unset afterwards so later tests do not see it.
  setenv("ProgramFiles", "/opt/programs", 1);
  unsetenv("ProgramFiles(x86)");
  EXPECT_EQ(GetSystemFolder(kProgramFilesFolderKind), "/opt/programs");
  unsetenv("ProgramFiles");
}

TEST(SystemFolders, ComponentFoldersComeFromRegistrationFiles) {
  // A null or empty component name falls back to the program folder.
  EXPECT_EQ(GetComponentFolder(nullptr), GetSystemFolder(kProgramFolderKind));
  EXPECT_EQ(GetComponentFolder(""), GetSystemFolder(kProgramFolderKind));

  std::string registration = GetMakerFolder() + "/NoSuchComponent";
  // An unregistered component still yields its registration file's path in the maker folder.
  EXPECT_EQ(GetComponentFolder("NoSuchComponent"), registration);

  ASSERT_EQ(RegisterComponentFolder("Tessaro"), 0);
  EXPECT_EQ(test_support::FileContents(GetMakerFolder() + "/Tessaro"), GetSystemFolder(kProgramFolderKind));
  EXPECT_EQ(GetComponentFolder("Tessaro"), GetSystemFolder(kProgramFolderKind));

  // Only the first line is taken, without its CR LF.
  std::ofstream(GetMakerFolder() + "/Plotter", std::ios::binary) << "/opt/plotter\r\nsecond line\r\n";
  EXPECT_EQ(GetComponentFolder("Plotter"), "/opt/plotter");
}

TEST(SystemFolders, MakeFolderCreatesOneLevel) {
  test_support::ScratchFolder folder;
  EXPECT_EQ(MakeFolder(folder.str() + "/one"), 0);
  // An existing folder fails, and so does one whose parent is missing.
  EXPECT_EQ(MakeFolder(folder.str() + "/one"), -1);
  EXPECT_EQ(MakeFolder(folder.str() + "/two/three"), -1);
}

TEST(SystemFolders, TempFileNameCreatesANewFileEachTime) {
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    std::string name = TempFileName("ldf");
    ASSERT_FALSE(name.empty());
    // A prefix test: each name is a dot-file directly inside the temporary folder.
    EXPECT_EQ(name.rfind(GetSystemFolder(kTemporaryFolderKind) + "/.", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".ldf");
    EXPECT_TRUE(std::filesystem::exists(name));  // created, so nobody else can take it
    EXPECT_TRUE(names.insert(name).second);
  }
  // A name holding a slash is refused with an empty result.
  EXPECT_TRUE(TempFileName("a/b").empty());
}

}  // namespace
