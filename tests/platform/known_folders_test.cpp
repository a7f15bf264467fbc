/*
 * Checks how the platform layer finds its folders: the data folder, the home folder, the program
 * folder, the user's documents and desktop folders, and a private temp folder. Most answers come
 * from environment variables, with fixed fallbacks under the home folder, and the home folder
 * itself falls back to the password database. Each test sets the variables it depends on through
 * ScopedVariable, so every case starts from known values and later tests see the earlier
 * environment again. The temp folder tests also check what the call creates on disk and what it
 * refuses to reuse.
 */
#include "platform/known_folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "tests/support/scoped_variable.h"
#include "tests/support/scratch_folder.h"

namespace {

using test_support::ScopedVariable;

// Rows in order: the program's own variable beats XDG_DATA_HOME and loses its trailing slash. An
// XDG value gets the program's subfolder appended. Empty strings fall through to
// $HOME/.local/share. A relative XDG value falls through the same way as an empty one.
TEST(SpecialFoldersTest, DataFolderFollowsTheEnvironment) {
  struct Case {
    const char* what;
    const char* dataDir;
    const char* xdgDataHome;
    std::string expected;
  };
  const Case cases[] = {
      {"own variable wins", "/srv/tessaro/", "/xdg/share", "/srv/tessaro"},
      {"XDG data home", nullptr, "/xdg/share", "/xdg/share/Brennick"},
      {"empty values count as unset", "", "", "/home/ann/.local/share/Brennick"},
      {"a relative XDG value is ignored", nullptr, "share", "/home/ann/.local/share/Brennick"},
  };
  // HOME is set once, outside the loop, so the fallback rows build on a known home folder.
  ScopedVariable home("HOME", "/home/ann");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These variables are declared inside the loop, so each row's values are restored before the
    // next row starts. A null value stands for an unset variable.
    ScopedVariable dataDir("TESSARO_DATA_DIR", c.dataDir);
    ScopedVariable xdgDataHome("XDG_DATA_HOME", c.xdgDataHome);
    EXPECT_EQ(platform::dataFolder(), c.expected);
  }
}

// A relative data folder names a folder under the one the program was started in, and it
// stays that folder when the program changes its current folder and in the programs it
// starts (which inherit the anchored variable), wherever they work.
TEST(SpecialFoldersTest, ARelativeDataFolderIsAnchoredInTheFolderItWasNamedFrom) {
  test_support::ScratchFolder started;
  test_support::ScratchFolder elsewhere;
  // The current folder is shared by the whole process, so it is saved here and put back once all
  // cases have run.
  const std::filesystem::path previous = std::filesystem::current_path();
  struct Case {
    const char* value;
    std::string folder;
  };
  // The expected values keep "./" and ".." as written. The relative value is only prefixed with
  // the starting folder and its trailing slash is dropped, never normalized, while an absolute
  // value passes through unchanged.
  const Case cases[] = {
      {"data", started.str() + "/data"},
      {"./spool/data/", started.str() + "/./spool/data"},
      {"../data", started.str() + "/../data"},
      {"/srv/tessaro/", "/srv/tessaro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::filesystem::current_path(started.path());
    ScopedVariable dataDir("TESSARO_DATA_DIR", c.value);
    EXPECT_EQ(platform::dataFolder(), c.folder);
    // After anchoring, the variable itself holds an absolute path. Changing to another folder must
    // therefore give the same answer, and the getenv check confirms that the first character is
    // '/'.
    platform::anchorDataFolderVariable();
    std::filesystem::current_path(elsewhere.path());
    EXPECT_EQ(platform::dataFolder(), c.folder);
    EXPECT_EQ(std::getenv("TESSARO_DATA_DIR")[0], '/');  // as the programs it starts see it
  }
  std::filesystem::current_path(previous);
}

TEST(SpecialFoldersTest, HomeFolderFallsBackToThePasswordDatabase) {
  {
    // The trailing slash of HOME is dropped.
    ScopedVariable home("HOME", "/home/ann/");
    EXPECT_EQ(platform::homeFolder(), "/home/ann");
  }
  const passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  // With HOME unset, the answer must equal the password entry's pw_dir, passed through
  // std::filesystem::path in the same way.
  ScopedVariable home("HOME", nullptr);
  EXPECT_EQ(platform::homeFolder(), std::filesystem::path(entry->pw_dir).string());
}

TEST(SpecialFoldersTest, ProgramFolderHoldsTheRunningProgram) {
  const std::string folder = platform::programFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_NE(folder.back(), '/');
  // program_invocation_short_name is glibc's base name of argv[0]. The folder must hold a file of
  // that name.
  EXPECT_TRUE(std::filesystem::exists(folder + "/" + program_invocation_short_name)) << folder;
}

TEST(SpecialFoldersTest, UserFoldersComeFromTheUserDirsFile) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // nullopt: there is no user-dirs.dirs
    std::string documents;
    std::string desktop;
  };
  // Later duplicate keys win, so Old gives way to Dokumente, and $HOME expands. Escaped quotes are
  // unescaped, and indentation, CRLF and trailing slashes are tolerated. A commented line, a
  // relative path, a longer key, $HOMEWORK, and an unterminated quote are all skipped, which
  // leaves the defaults under HOME.
  const Case cases[] = {
      {"no file", std::nullopt, "/home/ann/Documents", "/home/ann/Desktop"},
      {"as the desktop writes it",
       "# This file is written by xdg-user-dirs-update\n"
       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       "/home/ann/Dokumente", "/home/ann/Schreibtisch"},
      {"absolute path with escapes, indented, CRLF",
       "  XDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"/\"\r\n", "/data/My \"Docs\"", "/home/ann/Desktop"},
      {"comments, relative paths and look-alikes are ignored",
       "# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\n"
       "XDG_DESKTOP_DIR=\"Desk\"\n"
       "XDG_DOCUMENTS_DIRS=\"/elsewhere\"\n"
       "XDG_DESKTOP_DIR=\"$HOMEWORK/Desk\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Unterminated\n",
       "/home/ann/Documents", "/home/ann/Desktop"},
  };
  ScopedVariable home("HOME", "/home/ann");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh config folder for each case ensures that the "no file" case really has no
    // user-dirs.dirs.
    test_support::ScratchFolder config;
    ScopedVariable configHome("XDG_CONFIG_HOME", config.str().c_str());
    if (c.file) config.writeFile("user-dirs.dirs", *c.file);
    EXPECT_EQ(platform::documentsFolder(), c.documents);
    EXPECT_EQ(platform::desktopFolder(), c.desktop);
  }

  // Without XDG_CONFIG_HOME the file is looked for under $HOME/.config.
  test_support::ScratchFolder otherHome;
  otherHome.writeFile(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  ScopedVariable changedHome("HOME", otherHome.str().c_str());
  // Unsetting XDG_CONFIG_HOME sends the lookup to $HOME/.config, under the changed HOME.
  ScopedVariable configHome("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(platform::documentsFolder(), otherHome.str() + "/Papers");
}

TEST(SpecialFoldersTest, TempFolderIsCreatedPrivate) {
  test_support::ScratchFolder tmp;
  ScopedVariable tmpdir("TMPDIR", tmp.str().c_str());
  // The folder name is the program's name plus the effective uid; for example, uid 1000 gives a
  // name ending in "-1000" under TMPDIR.
  const std::string expected = tmp.str() + "/Brennick-" + std::to_string(geteuid());

  // The second pass must accept the folder the first one made. Both passes use lstat, so a link
  // would not pass as a folder, and both require exactly mode 0700 and ownership by this user.
  for (const char* call : {"creating", "reusing"}) {
    SCOPED_TRACE(call);
    platform::Result<std::string> folder = platform::tempFolder();
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(*folder, expected);
    struct stat info {};
    ASSERT_EQ(lstat(expected.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
  }
}

TEST(SpecialFoldersTest, TempFolderRefusesAnEntryItCannotTrust) {
  struct Case {
    const char* what;
    // Plants an entry at `path`; false when this user cannot set the case up.
    std::function<bool(const std::filesystem::path& path)> plant;
  };
  // Each case plants something at the expected path that tempFolder must refuse: group or other
  // permission bits, a link even to a private folder, a plain file, or a folder owned by someone
  // else.
  const Case cases[] = {
      {"folder open to others",
       [](const std::filesystem::path& path) {
         // mkdir's mode is reduced by the umask, so chmod afterwards sets the exact bits under
         // test.
         return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), 0755) == 0;
       }},
      {"folder readable by the group",
       [](const std::filesystem::path& path) {
         return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), 0740) == 0;
       }},
      {"link to a private folder",
       [](const std::filesystem::path& path) {
         const std::filesystem::path target = path.parent_path() / "elsewhere";
         return mkdir(target.c_str(), 0700) == 0 && symlink(target.c_str(), path.c_str()) == 0;
       }},
      {"plain file",
       [](const std::filesystem::path& path) {
         const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
         return fd >= 0 && close(fd) == 0;
       }},
      {"folder of another user",
       [](const std::filesystem::path& path) {
         // Only root can give a folder to another user, so for anyone else the case reports false
         // and is skipped.
         return geteuid() == 0 && mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchFolder tmp;
    ScopedVariable tmpdir("TMPDIR", tmp.str().c_str());
    const std::filesystem::path path = tmp.path() / ("Brennick-" + std::to_string(geteuid()));
    // A case this user cannot set up is reported in gtest's style and skipped rather than failed.
    if (!c.plant(path)) {
      std::cout << "[  SKIPPED ] " << c.what << ": this user cannot set it up\n";
      continue;
    }
    platform::Result<std::string> folder = platform::tempFolder();
    EXPECT_FALSE(folder.ok());
    // The error must name the refused path.
    EXPECT_NE(folder.error().find(path.string()), std::string::npos) << folder.error();
  }
}

}  // namespace
