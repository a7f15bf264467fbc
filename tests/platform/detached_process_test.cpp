#include "platform/detached_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

std::string waitForFile(const std::filesystem::path& path, const std::string& lastLineStart) {
  std::string content;
  const bool written = test_support::WaitFor([&] {
    std::ifstream in(path);
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return content.find(lastLineStart) != std::string::npos;
  });
  return written ? content : std::string();
}

TEST(DetachedProcess, StartsDetachedInItsFolderWithItsArguments) {
  test_support::ScratchFolder folder;
  const std::filesystem::path out = folder.path() / "out.txt";
  // The script stands in for the server: it notes its folder and its arguments.
  const std::string script = "pwd > '" + out.string() + ".tmp'; printf 'args=%s|%s\\n' \"$0\" \"$1\" >> '" +
                             out.string() + ".tmp'; mv '" + out.string() + ".tmp' '" + out.string() + "'";
  platform::Status started =
      platform::SpawnDetached("/bin/sh", {"sh", "-c", script, "printsrv", "Mimaki JV5-160.4C"}, folder.str());
  ASSERT_TRUE(started) << started.error();

  const std::string content = waitForFile(out, "args=");
  EXPECT_EQ(content, std::filesystem::canonical(folder.path()).string() + "\nargs=printsrv|Mimaki JV5-160.4C\n");
  // The intermediate child was reaped and the server is not ours: nothing is left to reap.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(DetachedProcess, AProgramThatCannotRunIsReported) {
  test_support::ScratchFolder folder;
  // The caller may word the failure itself from the system's error number.
  int error = -1;
  platform::Status missing =
      platform::SpawnDetached(folder.str() + "/printsrv", {"printsrv", "x"}, folder.str(), &error);
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error().find("printsrv"), std::string::npos);
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(platform::SpawnDetached("/bin/true", {"true"}, folder.str() + "/no such folder", &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(platform::SpawnDetached("true", {"true"}, folder.str(), &error));  // never looked up on PATH
  EXPECT_EQ(error, 0);
}

}  // namespace
