/*
 * Tests SingleInstance, which lets one holder at a time own a name, between objects in one process
 * and between processes. acquiredInAnotherProcess forks a child that tries the name and reports
 * through its exit code, so a test can check the lock from outside. The tests cover taking a name,
 * giving it up by release or destruction, that a forked copy or a spawned program does not keep
 * it, and refusal of names that are not one file name.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/known_folders.h"

namespace {

// Whether a new process (forked now) could take `name`: 1 yes, 0 no, -1 an error.
int acquiredInAnotherProcess(const std::string& name) {
  // The child exits 0 if it took the name, 1 if the name is held, and 2 on error; these map to 1,
  // 0 and -1.
  const pid_t pid = fork();
  if (pid == 0) {
    platform::SingleInstance instance;
    platform::Result<bool> acquired = instance.tryAcquire(name);
    _exit(!acquired.ok() ? 2 : *acquired ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  switch (WEXITSTATUS(status)) {
    case 0: return 1;
    case 1: return 0;
    default: return -1;
  }
}

TEST(SingleInstanceTest, OneHolderPerName) {
  platform::SingleInstance first;
  platform::Result<bool> acquired = first.tryAcquire("VXII_main");
  ASSERT_TRUE(acquired.ok()) << acquired.error();
  ASSERT_TRUE(*acquired);
  EXPECT_TRUE(first.holds());
  // The lock file sits in the temporary folder, named after the name with .lock added.
  EXPECT_TRUE(std::filesystem::exists(*platform::tempFolder() + "/VXII_main.lock"));
  // Asking an object that already holds a name for a second name is an error, not false.
  EXPECT_FALSE(first.tryAcquire("VXII_other").ok()) << "one object holds one name";

  {
    platform::SingleInstance second;
    acquired = second.tryAcquire("VXII_main");
    ASSERT_TRUE(acquired.ok()) << acquired.error();
    // Another object in the same process gets false, not an error.
    EXPECT_FALSE(*acquired) << "a second holder in the same process";
    EXPECT_FALSE(second.holds());
    EXPECT_EQ(acquiredInAnotherProcess("VXII_main"), 0) << "a second holder in another process";

    acquired = second.tryAcquire("VXII_other");
    ASSERT_TRUE(acquired.ok() && *acquired) << "names are independent";
  }
  EXPECT_EQ(acquiredInAnotherProcess("VXII_other"), 1) << "destruction gives the name up";

  first.release();
  EXPECT_FALSE(first.holds());
  EXPECT_EQ(acquiredInAnotherProcess("VXII_main"), 1);
}

TEST(SingleInstanceTest, ReleaseIsNotHeldUpByAForkedCopy) {
  platform::SingleInstance instance;
  platform::Result<bool> held = instance.tryAcquire("VXII_forked");
  ASSERT_TRUE(held.ok() && *held) << held.error();

  // A child forked by the holder shares the lock file's open file until it ends.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(gate[1]);
    char byte;
    (void)!read(gate[0], &byte, 1);
    _exit(0);
  }
  close(gate[0]);
  // After release, another process must take the name even though the forked child still lives.
  instance.release();
  const int acquired = acquiredInAnotherProcess("VXII_forked");
  close(gate[1]);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(acquired, 1);
}

TEST(SingleInstanceTest, ProgramsStartedByTheHolderDoNotKeepTheName) {
  // The holder starts a long-running program and ends without releasing, as in a crash.
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(report[0]);
    platform::SingleInstance instance;
    platform::Result<bool> acquired = instance.tryAcquire("VXII_exec");
    pid_t program = -1;
    char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
    if (acquired.ok() && *acquired && posix_spawnp(&program, "sleep", nullptr, nullptr, argv, environ) != 0)
      program = -1;
    (void)!write(report[1], &program, sizeof program);
    _exit(0);
  }
  close(report[1]);
  pid_t program = -1;
  const bool reported = read(report[0], &program, sizeof program) == sizeof program;
  close(report[0]);
  waitpid(holder, nullptr, 0);
  ASSERT_TRUE(reported && program > 0) << "the holder could not take the name or start its program";

  // While the spawned program still runs, another process can take the name.
  const int acquired = acquiredInAnotherProcess("VXII_exec");
  kill(program, SIGKILL);
  EXPECT_EQ(acquired, 1);
}

TEST(SingleInstanceTest, RefusesNamesThatAreNotOneFileName) {
  // Covers the empty name, dot names, the root, and names containing a slash or a backslash.
  for (const char* name : {"", "/", ".", "..", "../VXII_main", "VXII/main", "VXII\\main"}) {
    SCOPED_TRACE(name);
    platform::SingleInstance instance;
    EXPECT_FALSE(instance.tryAcquire(name).ok());
    EXPECT_FALSE(instance.holds());
  }
}

}  // namespace
