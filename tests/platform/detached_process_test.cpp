#include "platform/detached_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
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

// What a program of ours would hand on: a pipe without close-on-exec, as a caller's pipe
// or a lock file is held, opened before the start.
struct HeldPipe {
  HeldPipe() { EXPECT_EQ(::pipe(ends), 0); }
  ~HeldPipe() {
    for (int end : ends)
      if (end >= 0) ::close(end);
  }
  void closeWriteEnd() {
    ::close(ends[1]);
    ends[1] = -1;
  }
  int ends[2] = {-1, -1};
};

// The standard descriptors closed for a while, as a program started without them runs.
class WithoutStandardDescriptors {
 public:
  WithoutStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      saved_[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
      ::close(fd);
    }
  }
  ~WithoutStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      if (saved_[fd] < 0) continue;
      ::dup2(saved_[fd], fd);
      ::close(saved_[fd]);
    }
  }

 private:
  int saved_[3] = {-1, -1, -1};
};

const std::map<int, std::string> kOnlyDevNull{{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}};

// A detached program that waits until the test ends it, looked at from outside through
// /proc: once it waits, the descriptors there are only those it was started with, as the
// shell gives way to a program that keeps none open of its own.
class DetachedWaiter : public testing::Test {
 protected:
  void TearDown() override {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }

  // Starts the waiter; false when it does not run.
  bool Start() {
    const std::filesystem::path pidFile = folder_.path() / "pid";
    const std::string script = "echo \"pid=$$\" > '" + pidFile.string() + ".tmp' && mv '" + pidFile.string() +
                               ".tmp' '" + pidFile.string() + "' && exec sleep 600";
    if (!platform::SpawnDetached("/bin/sh", {"sh", "-c", script}, folder_.str())) return false;
    const std::string content = waitForFile(pidFile, "pid=");
    if (content.empty()) return false;
    pid_ = std::stoi(content.substr(4));
    return test_support::WaitFor([&] { return Command() == "sleep\n"; });
  }

  std::string Command() const {
    std::ifstream in(Proc() / "comm");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Just after the exec the loader still has files of its own open for a moment, so the
  // test waits for the program to settle; a descriptor it was handed never goes.
  testing::AssertionResult HoldsOnlyDevNull() const {
    std::map<int, std::string> held;
    if (test_support::WaitFor([&] { return (held = Descriptors()) == kOnlyDevNull; }))
      return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure() << "it holds";
    for (const auto& [fd, target] : held) failure << " " << fd << ": " << target;
    return failure;
  }

 private:
  std::filesystem::path Proc() const { return "/proc/" + std::to_string(pid_); }

  // Its descriptors and what each refers to.
  std::map<int, std::string> Descriptors() const {
    std::map<int, std::string> held;
    std::error_code error;
    for (const std::filesystem::directory_entry& fd : std::filesystem::directory_iterator(Proc() / "fd", error)) {
      std::error_code closed;  // by the program meanwhile
      const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), closed);
      if (!closed) held[std::stoi(fd.path().filename().string())] = target.string();
    }
    return held;
  }

  test_support::ScratchFolder folder_;
  pid_t pid_ = -1;
};

TEST_F(DetachedWaiter, HoldsOnlyDevNullForItsStandardDescriptors) {
  HeldPipe held;
  ASSERT_TRUE(Start());
  EXPECT_TRUE(HoldsOnlyDevNull());
}

TEST_F(DetachedWaiter, APipeItsStarterHeldEndsWhenTheStarterClosesIt) {
  HeldPipe held;
  ASSERT_TRUE(Start());
  held.closeWriteEnd();
  // A reader that waits for the program too would wait the whole deadline.
  pollfd readable{held.ends[0], POLLIN, 0};
  ASSERT_EQ(::poll(&readable, 1, test_support::kDeadlineMs), 1);
  char byte;
  EXPECT_EQ(::read(held.ends[0], &byte, 1), 0);
  EXPECT_EQ(Command(), "sleep\n") << "the program should still run";
}

// The pipe that reports a failed start must not be taken for one of the standard
// descriptors the program gets.
TEST_F(DetachedWaiter, AStarterWithoutStandardDescriptorsStillLearnsOfFailuresAndGivesDevNull) {
  test_support::ScratchFolder folder;
  int error = 0;
  bool started = false;
  platform::Status missing;
  {
    WithoutStandardDescriptors closed;
    missing = platform::SpawnDetached(folder.str() + "/printsrv", {"printsrv", "x"}, folder.str(), &error);
    started = Start();
  }
  EXPECT_FALSE(missing);
  EXPECT_EQ(error, ENOENT);
  ASSERT_TRUE(started);
  EXPECT_TRUE(HoldsOnlyDevNull());
}

}  // namespace
