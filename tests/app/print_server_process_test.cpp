/*
 * Tests starting, finding and ending print servers per queue, with forked processes that hold a
 * queue's server lock in place of real servers. A queue counts as served while some process holds
 * its lock, and ending one queue's server must leave another queue's holder running.
 */
#include "caltools/queue/print_server_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "foundation/records/queue_entry.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(PrintServerProcess, AQueueNameThatLeavesTheFolderIsRefused) {
  test_support::ScratchFolder folder;
  EXPECT_FALSE(StartPrintServerProcess("../elsewhere", folder.str()));
}

// A stand-in server: another process that holds a queue's lock file until it is ended.
pid_t holdQueue(const std::string& dataFolder, const std::string& printer) {
  // The pipe makes the parent wait until the child has tried the lock, so no check runs before it
  // is held.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    queuefiles::ServerLock lock;
    platform::Result<bool> held = lock.tryAcquire(*queuefiles::ServerLockPath(dataFolder, printer));
    // 'L' only when tryAcquire succeeded and returned true.
    const char byte = held && *held ? 'L' : 'F';
    (void)!write(ready[1], &byte, 1);
    // The child never returns and keeps the lock until a signal ends it.
    for (;;) pause();
  }
  char byte = 0;
  const bool holding = read(ready[0], &byte, 1) == 1 && byte == 'L';
  close(ready[0]);
  close(ready[1]);
  return holding ? pid : -1;
}

// Whether a server serves a queue, as the queue view asks before it starts one.
bool Serves(const std::string& printer, const std::string& dataFolder) {
  platform::Result<bool> serves = PrintServerServes(printer, dataFolder);
  EXPECT_TRUE(serves.ok()) << serves.error();
  return serves.ok() && *serves;
}

TEST(PrintServerProcess, EndingAServerEndsOnlyThatQueuesServer) {
  test_support::ScratchFolder data;
  std::filesystem::create_directories(data.path() / "Que");
  // With no holder, ending succeeds with 0 and nothing is served.
  EXPECT_EQ(EndPrintServer("Roland SJ-745", data.str()), 0);  // none runs
  EXPECT_FALSE(Serves("Roland SJ-745", data.str()));

  const pid_t roland = holdQueue(data.str(), "Roland SJ-745");
  const pid_t mimaki = holdQueue(data.str(), "Mimaki JV5-160.4C");
  ASSERT_GT(roland, 0);
  ASSERT_GT(mimaki, 0);
  EXPECT_TRUE(Serves("Roland SJ-745", data.str()));

  EXPECT_EQ(EndPrintServer("Roland SJ-745", data.str()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(roland, &status, 0), roland);
  // The Roland holder was ended by a signal.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(Serves("Roland SJ-745", data.str()));
  EXPECT_EQ(waitpid(mimaki, &status, WNOHANG), 0);  // the other queue's server runs on
  EXPECT_TRUE(Serves("Mimaki JV5-160.4C", data.str()));

  kill(mimaki, SIGKILL);
  waitpid(mimaki, nullptr, 0);
  // A queue name that climbs out of the folder is refused with EINVAL, and the served check
  // reports an error.
  EXPECT_EQ(EndPrintServer("../Que/x", data.str()), EINVAL);
  EXPECT_FALSE(PrintServerServes("../Que/x", data.str()).ok());
}

}  // namespace
