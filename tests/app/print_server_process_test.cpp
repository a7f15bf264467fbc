#include "app/queue/print_server_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "foundation/records/queue_entry.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace std::chrono_literals;

std::string waitForFile(const std::filesystem::path& path, const std::string& lastLineStart) {
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.find(lastLineStart) != std::string::npos) return content;
    std::this_thread::sleep_for(10ms);
  }
  return {};
}

TEST(PrintServerProcess, StartsDetachedInItsFolderWithItsArguments) {
  test_support::ScratchFolder folder;
  const std::filesystem::path out = folder.path() / "out.txt";
  // The script stands in for the server: it notes its folder and its arguments.
  const std::string script = "pwd > '" + out.string() + ".tmp'; printf 'args=%s|%s\\n' \"$0\" \"$1\" >> '" +
                             out.string() + ".tmp'; mv '" + out.string() + ".tmp' '" + out.string() + "'";
  platform::Status started =
      SpawnDetached("/bin/sh", {"sh", "-c", script, "printsrv", "Mimaki JV5-160.4C"}, folder.str());
  ASSERT_TRUE(started) << started.error();

  const std::string content = waitForFile(out, "args=");
  EXPECT_EQ(content, std::filesystem::canonical(folder.path()).string() + "\nargs=printsrv|Mimaki JV5-160.4C\n");
  // The intermediate child was reaped and the server is not ours: nothing is left to reap.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(PrintServerProcess, AProgramThatCannotRunIsReported) {
  test_support::ScratchFolder folder;
  platform::Status missing = SpawnDetached(folder.str() + "/printsrv", {"printsrv", "x"}, folder.str());
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error().find("printsrv"), std::string::npos);
  EXPECT_FALSE(SpawnDetached("/bin/true", {"true"}, folder.str() + "/no such folder"));
  EXPECT_FALSE(SpawnDetached("true", {"true"}, folder.str()));  // never looked up on PATH
  EXPECT_FALSE(StartPrintServerProcess("../elsewhere", folder.str()));
}

// A stand-in server: another process that holds a queue's lock file until it is ended.
pid_t holdQueue(const std::string& dataFolder, const std::string& printer) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    queuefiles::ServerLock lock;
    platform::Result<bool> held = lock.tryAcquire(*queuefiles::ServerLockPath(dataFolder, printer));
    const char byte = held && *held ? 'L' : 'F';
    (void)!write(ready[1], &byte, 1);
    for (;;) pause();
  }
  char byte = 0;
  const bool holding = read(ready[0], &byte, 1) == 1 && byte == 'L';
  close(ready[0]);
  close(ready[1]);
  return holding ? pid : -1;
}

TEST(PrintServerProcess, EndingAServerEndsOnlyThatQueuesServer) {
  test_support::ScratchFolder data;
  std::filesystem::create_directories(data.path() / "Que");
  EXPECT_EQ(EndPrintServer("Roland SJ-745", data.str()), 0);  // none runs

  const pid_t roland = holdQueue(data.str(), "Roland SJ-745");
  const pid_t mimaki = holdQueue(data.str(), "Mimaki JV5-160.4C");
  ASSERT_GT(roland, 0);
  ASSERT_GT(mimaki, 0);

  EXPECT_EQ(EndPrintServer("Roland SJ-745", data.str()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(roland, &status, 0), roland);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(waitpid(mimaki, &status, WNOHANG), 0);  // the other queue's server runs on

  kill(mimaki, SIGKILL);
  waitpid(mimaki, nullptr, 0);
  EXPECT_EQ(EndPrintServer("../Que/x", data.str()), EINVAL);
}

}  // namespace
