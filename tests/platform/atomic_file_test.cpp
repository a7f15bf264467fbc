#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/full_disk.h"
#include "tests/support/scratch_folder.h"

namespace platform {
namespace {

std::size_t entriesIn(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporaryFile) {
  test_support::ScratchFolder folder;
  std::string path = folder.writeFile("queue.que", "old content").string();
  ASSERT_TRUE(replaceFileAtomically(path, std::string_view("new")).ok());
  EXPECT_EQ(test_support::FileContents(path), "new");
  ASSERT_TRUE(replaceFileAtomically(folder.str() + "/fresh", std::string_view("")).ok());
  EXPECT_EQ(test_support::FileContents(folder.str() + "/fresh"), "");
  EXPECT_EQ(entriesIn(folder.path()), 2u);
}

TEST(AtomicFile, ExactModeIsApplied) {
  test_support::ScratchFolder folder;
  std::string path = folder.str() + "/settings.reg";
  ASSERT_TRUE(replaceFileAtomically(path, std::string_view("x"), 0600).ok());
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST(AtomicFile, FailureKeepsTheOldFileAndSaysWhy) {
  test_support::ScratchFolder folder;
  // A folder standing where the file should be cannot be replaced by a file.
  folder.makeFolder("taken/inside");
  Status replaced = replaceFileAtomically(folder.str() + "/taken", std::string_view("x"));
  EXPECT_FALSE(replaced.ok());
  EXPECT_NE(replaced.error().find(folder.str() + "/taken"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "taken/inside"));
  EXPECT_EQ(entriesIn(folder.path()), 1u);

  EXPECT_FALSE(replaceFileAtomically(folder.str() + "/missing/file", std::string_view("x")).ok());

  // A write that finds no room names the file it was to replace, never the temporary
  // copy, which is gone.
  const std::string queue = folder.writeFile("queue.que", "old").string();
  {
    const test_support::FullDisk full;
    replaced = replaceFileAtomically(queue, std::string_view("new content"));
  }
  ASSERT_FALSE(replaced.ok());
  EXPECT_EQ(replaced.error(), "cannot write " + queue + ": " + std::strerror(EFBIG));
  EXPECT_EQ(test_support::FileContents(queue), "old");
}

TEST(AtomicFile, CreateNeverReplacesAnExistingFile) {
  test_support::ScratchFolder folder;
  std::string path = folder.str() + "/cfg_initial";
  const std::uint8_t first[] = {1, 2, 3};
  const std::uint8_t second[] = {9};
  Result<bool> created = createFileAtomically(path, first);
  ASSERT_TRUE(created.ok());
  EXPECT_TRUE(created.value());
  Result<bool> again = createFileAtomically(path, second);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again.value());
  EXPECT_EQ(test_support::FileContents(path), std::string("\x01\x02\x03", 3));
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

// The process id of a child that has ended: a writer killed before it renamed its copy.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Only the copies of the file whose writer is gone go: a live writer's copy may be about
// to become the file, and files of other names are none of its copies.
TEST(AtomicFile, AbandonedTemporaryCopiesOfTheFileAreRemoved) {
  test_support::ScratchFolder folder;
  const std::string queue = folder.writeFile("JV5.que", "records").string();
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(::getpid());
  const std::string abandoned = ".JV5.que." + dead + ".3.123456.tmp";
  const std::vector<std::string> kept = {".JV5.que." + alive + ".0.42.tmp", ".Other.que." + dead + ".0.1.tmp",
                                         ".JV5.que.x" + dead + ".0.1.tmp", ".JV5.que." + dead + ".tmp",
                                         "JV5.que." + dead + ".0.1.tmp"};
  folder.writeFile(abandoned, "half a queue");
  for (const std::string& name : kept) folder.writeFile(name, "x");

  ASSERT_TRUE(removeAbandonedTemporaryCopies(queue).ok());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / abandoned));
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(folder.path() / name)) << name;
  EXPECT_EQ(test_support::FileContents(queue), "records");
}

}  // namespace
}  // namespace platform
