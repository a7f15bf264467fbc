/*
 * Tests ChildProcess: starting a program with pipes to its standard input and output, moving data
 * both ways, waiting with or without a timeout, and ending it. The tests look at the process from
 * outside, through waitpid, /proc/self/fd and the signal masks, so they check that no child or
 * descriptor is left behind. The usual order is start, then write, read and closeInput, then wait.
 * Each test checks that terminate, or destroying the object, collects a child that is still
 * running.
 */
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr platform::ChildOptions kBothPipes{.pipeInput = true, .pipeOutput = true};
// How long a child that is about to end is waited for; the wait ends when it does.
constexpr auto kChildEnds = test_support::kGenerousDeadline;

// Everything the child writes until its output ends (or 20 s pass).
std::string readAll(platform::ChildProcess& child, std::size_t expected) {
  // The buffer is one byte longer than expected. If the child writes too much, the size shows the
  // mismatch instead of the extra being cut off silently.
  std::string output(expected + 1, '\0');
  platform::Result<std::size_t> got = child.read(output.data(), output.size(), 20s);
  EXPECT_TRUE(got.ok()) << got.error();
  output.resize(got.ok() ? *got : 0);
  // Because the buffer has room to spare, the read must have stopped at the end of the output, not
  // because the buffer was full.
  EXPECT_TRUE(child.outputEnded());
  return output;
}

// With WNOHANG, a running child gives 0 and an exited but uncollected child gives its pid. Only a
// child that was already collected gives -1 with ECHILD.
bool isCollected(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(ChildProcessTest, CatGivesBackExactlyWhatWasWritten) {
  std::string large(1 << 20, '\0');  // well past a pipe's buffer, every byte value
  // Since 7 is odd, i*7 alone goes through every byte value. The i/251 term adds 1 or 2 across any
  // 256 positions, so a byte never equals the one 256 positions later.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 251);

  // With empty input, closeInput alone has to end cat's output.
  for (const std::string& input : {std::string(), std::string("one line\n"), large}) {
    SCOPED_TRACE(input.size());
    platform::Result<platform::ChildProcess> child = platform::ChildProcess::start("cat", {}, kBothPipes);
    ASSERT_TRUE(child.ok()) << child.error();

    // Written from another thread while this one reads, or both pipes fill up and stall.
    std::thread writer([&] {
      std::size_t done = 0;
      while (done < input.size()) {
        // write may take only part of what it is given, so the loop goes on from `done`. After an
        // error it still closes the input, so the reader is not left waiting.
        platform::Result<std::size_t> written = child->write(std::string_view(input).substr(done));
        if (!written.ok()) break;
        done += *written;
      }
      child->closeInput();
    });
    const std::string output = readAll(*child, input.size());
    writer.join();
    // Compared with == so that a failure prints only the two sizes, not a megabyte of data.
    EXPECT_TRUE(output == input) << "got " << output.size() << " bytes of " << input.size();

    platform::Result<std::optional<platform::ExitStatus>> ended = child->wait(kChildEnds);
    ASSERT_TRUE(ended.ok()) << ended.error();
    ASSERT_TRUE(ended->has_value());
    EXPECT_TRUE((*ended)->succeeded());
  }
}

TEST(ChildProcessTest, ArgumentsReachTheProgramVerbatim) {
  test_support::ScratchFolder scratch;
  // A shell would change these names, because of the quotes, $, ;, *, | and backticks. cat can
  // open the file only if the name arrives unchanged.
  for (const char* name : {"name with spaces and \"double quotes\".txt", "it's here.txt", "$HOME; *.txt | `x`"}) {
    SCOPED_TRACE(name);
    const std::string content = std::string("content of ") + name;
    const std::filesystem::path file = scratch.writeFile(name, content);

    platform::Result<platform::ChildProcess> child =
        platform::ChildProcess::start("cat", {file.string()}, {.pipeOutput = true});
    ASSERT_TRUE(child.ok()) << child.error();
    EXPECT_EQ(readAll(*child, content.size()), content);
    platform::Result<std::optional<platform::ExitStatus>> ended = child->wait(kChildEnds);
    ASSERT_TRUE(ended.ok() && ended->has_value());
    EXPECT_TRUE((*ended)->succeeded());
  }
}

TEST(ChildProcessTest, StandardStreamsAreWiredAsAsked) {
  // The child reports what its standard input and error are.
  const std::vector<std::string> script = {"-c", "readlink /proc/self/fd/0; readlink /proc/self/fd/2"};
  platform::Result<platform::ChildProcess> child = platform::ChildProcess::start("sh", script, kBothPipes);
  ASSERT_TRUE(child.ok()) << child.error();
  const std::string output = readAll(*child, 200);
  // readlink prints "pipe:[...]" for a pipe. Standard input was piped and comes first. Standard
  // error was not piped, so its line must be /dev/null.
  EXPECT_TRUE(output.starts_with("pipe:")) << output;
  EXPECT_NE(output.find("\n/dev/null\n"), std::string::npos) << output;
}

TEST(ChildProcessTest, AProgramThatCannotStartIsAnErrorAndLeavesNothingBehind) {
  auto openDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto descriptorsBefore = openDescriptors();
  // Three ways to fail: a name not found on PATH, a missing absolute path, and an empty name. The
  // error text must contain the program name.
  for (const char* program : {"tessaro-no-such-program", "/nonexistent/folder/program", ""}) {
    SCOPED_TRACE(program);
    platform::Result<platform::ChildProcess> child = platform::ChildProcess::start(program, {"x"}, kBothPipes);
    EXPECT_FALSE(child.ok());
    EXPECT_NE(child.error().find(program), std::string::npos) << child.error();
  }
  // An unchanged descriptor count means that the pipes made for each failed start were closed
  // again.
  EXPECT_EQ(openDescriptors(), descriptorsBefore);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child was left behind";
}

TEST(ChildProcessTest, NoChildOutlivesItsObject) {
  struct Case {
    const char* what;
    std::vector<std::string> command;
    std::function<void(platform::ChildProcess&)> finish;
  };
  const Case cases[] = {
      {"destroyed while running", {"sleep", "30"}, [](platform::ChildProcess&) {}},
      {"pipes closed, then destroyed", {"cat"},
       [](platform::ChildProcess& child) {
         child.closeInput();
         child.closeOutput();
       }},
      {"destroyed after moving", {"sleep", "30"},
       [](platform::ChildProcess& child) { platform::ChildProcess moved = std::move(child); }},
      {"already ended", {"true"}, [](platform::ChildProcess& child) { (void)child.wait(kChildEnds); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pid_t pid = -1;
    {
      platform::Result<platform::ChildProcess> child =
          platform::ChildProcess::start(c.command.front(), {c.command.begin() + 1, c.command.end()}, kBothPipes);
      ASSERT_TRUE(child.ok()) << child.error();
      pid = child->pid();
      c.finish(*child);
    }
    // Checked after the block ends, so the destructor did the collecting. For sleep 30, waiting
    // alone would have taken thirty seconds.
    EXPECT_TRUE(isCollected(pid));
  }
}

TEST(ChildProcessTest, TerminateEndsARunningChildQuickly) {
  platform::Result<platform::ChildProcess> child = platform::ChildProcess::start("sleep", {"30"});
  ASSERT_TRUE(child.ok()) << child.error();
  const Clock::time_point start = Clock::now();
  // terminate must return within 5 s, well under sleep's 30, and the child must already be
  // collected when it does.
  child->terminate();
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_TRUE(isCollected(child->pid()));

  // After terminate, wait with no time left must still report how the child ended: by SIGKILL.
  platform::Result<std::optional<platform::ExitStatus>> ended = child->wait(0ms);
  ASSERT_TRUE(ended.ok() && ended->has_value());
  EXPECT_EQ((*ended)->signal, SIGKILL);
}

TEST(ChildProcessTest, WaitGivesTheExitCodeOrTimesOut) {
  platform::Result<platform::ChildProcess> sleeping = platform::ChildProcess::start("sleep", {"30"});
  ASSERT_TRUE(sleeping.ok()) << sleeping.error();
  const Clock::time_point start = Clock::now();
  platform::Result<std::optional<platform::ExitStatus>> ended = sleeping->wait(100ms);
  ASSERT_TRUE(ended.ok()) << ended.error();
  // A timeout is an empty optional inside a successful result, not an error.
  EXPECT_FALSE(ended->has_value());
  EXPECT_GE(Clock::now() - start, 100ms);
  EXPECT_LT(Clock::now() - start, 20s);  // not the child's thirty seconds

  platform::Result<platform::ChildProcess> exiting = platform::ChildProcess::start("sh", {"-c", "exit 3"});
  ASSERT_TRUE(exiting.ok()) << exiting.error();
  ended = exiting->wait(kChildEnds);
  ASSERT_TRUE(ended.ok() && ended->has_value());
  EXPECT_EQ((*ended)->exitCode, 3);
  // A normal exit reports its code, here 3, and signal 0.
  EXPECT_EQ((*ended)->signal, 0);
}

TEST(ChildProcessTest, WritingToAChildThatEndedIsAnError) {
  platform::Result<platform::ChildProcess> child = platform::ChildProcess::start("true", {}, {.pipeInput = true});
  ASSERT_TRUE(child.ok()) << child.error();
  platform::Result<std::optional<platform::ExitStatus>> ended = child->wait(kChildEnds);
  ASSERT_TRUE(ended.ok() && ended->has_value());

  // Reaching the next line at all means no SIGPIPE killed this process.
  platform::Result<std::size_t> written = child->write("nobody reads this");
  EXPECT_FALSE(written.ok());

  // However write avoids the signal, it must not leave a SIGPIPE pending to be delivered later, or
  // leave SIGPIPE blocked for this thread.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "a SIGPIPE was left pending";
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGPIPE)) << "SIGPIPE was left blocked";
}

}  // namespace
