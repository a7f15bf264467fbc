/*
 * Runs real programs through the child-process helpers. StartChildProcess launches a program from
 * a path or a bare name with its arguments, and WriteChildProcess and ReadChildProcess move bytes
 * to and from it. The child is ended either by CloseChildProcess or by dropping its unique_ptr.
 * expectReaped then checks that the pid names neither a running process nor an unreaped child,
 * which is why each test reads pid() before closing.
 */
#include "foundation/system/child_processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

// The child is gone for good: neither running nor waiting to be reaped.
void expectReaped(pid_t pid) {
  // Cleared first so the ESRCH check below sees the value set by kill itself.
  errno = 0;
  // Signal 0 delivers nothing and only tests whether a process with this pid exists; ESRCH means
  // none does.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  // With WNOHANG, -1 means this process has no child by that pid left to reap.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
}

TEST(ChildProcesses, CatEchoesItsInputAndIsReapedOnClose) {
  std::unique_ptr<ChildProcess> cat = StartChildProcess("cat", {});
  ASSERT_NE(cat, nullptr);
  const std::string message = "colour band \"A\" 'B'\r\n";
  // The message holds quotes, a carriage return and a newline, so any translation of bytes on the
  // way would change the echo.
  EXPECT_EQ(WriteChildProcess(*cat, message.data(), message.size()), message.size());
  std::string echoed(message.size(), '\0');
  EXPECT_EQ(ReadChildProcess(*cat, echoed.data(), echoed.size()), message.size());
  EXPECT_EQ(echoed, message);
  // A zero-length read must return 0 at once, without waiting for output.
  EXPECT_EQ(ReadChildProcess(*cat, echoed.data(), 0), 0u);

  pid_t pid = cat->pid();
  CloseChildProcess(*cat);
  expectReaped(pid);
}

TEST(ChildProcesses, ArgumentsWithBlanksAndQuotesReachTheChildVerbatim) {
  test_support::ScratchFolder folder;
  const std::string names[] = {"job \"one\" two.txt", "it's here.txt", "trailing\\ back\\slash "};
  for (const std::string& name : names) {
    std::string path = folder.writeFile(name, "content of " + name).string();
    std::unique_ptr<ChildProcess> cat = StartChildProcess("cat", {path});
    ASSERT_NE(cat, nullptr);
    std::string expected = "content of " + name;
    std::string printed(expected.size(), '\0');
    EXPECT_EQ(ReadChildProcess(*cat, printed.data(), printed.size()), expected.size()) << name;
    EXPECT_EQ(printed, expected);
    // The output ends after the file: asking for more fails instead of waiting.
    char more;
    EXPECT_EQ(ReadChildProcess(*cat, &more, 1), 0u);
    pid_t pid = cat->pid();
    // Destroying the ChildProcess must end and reap the child just as CloseChildProcess does.
    cat.reset();
    expectReaped(pid);
  }
}

TEST(ChildProcesses, MissingProgramGivesNull) {
  EXPECT_EQ(StartChildProcess("/no/such/program", {}), nullptr);
  // Both a missing absolute path and a missing bare name must give null rather than a child that
  // fails later.
  EXPECT_EQ(StartChildProcess("no-such-program-on-path", {"x"}), nullptr);
}

TEST(ChildProcesses, CloseEndsAChildThatWouldRunOn) {
  std::unique_ptr<ChildProcess> sleeper = StartChildProcess("sleep", {"30"});
  ASSERT_NE(sleeper, nullptr);
  pid_t pid = sleeper->pid();
  CloseChildProcess(*sleeper);
  expectReaped(pid);
  char byte = 'x';
  // After close, a write reports 0 bytes written rather than reaching the ended child.
  EXPECT_EQ(WriteChildProcess(*sleeper, &byte, 1), 0u);
}

}  // namespace
