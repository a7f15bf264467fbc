// jobnetd as a program without a display, started as a child process with the tests'
// settings folder: its start rules, a job through real sockets, and SIGTERM.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

#include "netjob/jobnetd_settings.h"
#include "platform/child_process.h"
#include "platform/net/tcp_socket.h"
#include "platform/settings_store.h"
#include "tests/netjob/net_job_test_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;

struct RunningJobnetd {
  std::optional<platform::ChildProcess> child;
  std::uint16_t port = 0;
};

// Starts jobnetd --foreground [--dest folder]; its port from its first line.
RunningJobnetd Start(const std::vector<std::string>& arguments) {
  RunningJobnetd running;
  platform::ChildOptions options;
  options.pipeOutput = true;
  std::vector<std::string> all{"--foreground"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  platform::Result<platform::ChildProcess> child = platform::ChildProcess::start(JOBNETD_PROGRAM, all, options);
  if (!child) return running;
  running.child = std::move(*child);
  std::string line;
  char byte = 0;
  while (line.find('\n') == std::string::npos) {
    platform::Result<std::size_t> got = running.child->read(&byte, 1, test_support::kGenerousDeadline);
    if (!got || *got == 0) break;
    line.push_back(byte);
  }
  const std::size_t at = line.find("port ");
  if (at != std::string::npos) running.port = static_cast<std::uint16_t>(std::stoi(line.substr(at + 5)));
  return running;
}

int ExitCode(RunningJobnetd& running) {
  platform::Result<std::optional<platform::ExitStatus>> ended = running.child->wait(test_support::kGenerousDeadline);
  return ended && *ended ? (*ended)->exitCode : -1;
}

class JobnetdProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // A free port of the machine, and no destination stored yet.
    ASSERT_TRUE(store_.setDword(netjob::kJobnetdSettingsKey, "Port", 0).ok());
    ASSERT_TRUE(store_.setDword(netjob::kJobnetdSettingsKey, "ErrorPauseMs", 0).ok());
    (void)store_.deleteValue(netjob::kJobnetdSettingsKey, "DestDir");
  }
  platform::SettingsStore store_ = platform::SettingsStore::fromEnvironment();
};

TEST_F(JobnetdProgram, TakesAJobAndEndsOnSigterm) {
  test_support::ScratchFolder folder;
  RunningJobnetd running = Start({"--dest", folder.path().string()});
  ASSERT_TRUE(running.child);
  ASSERT_NE(running.port, 0);
  EXPECT_EQ(store_.readString(netjob::kJobnetdSettingsKey, "DestDir"), folder.path().string());

  // A second instance leaves the first running and ends at once.
  RunningJobnetd second = Start({});
  ASSERT_TRUE(second.child);
  EXPECT_EQ(ExitCode(second), 0);

  netjob_test::Sender sender = netjob_test::Send(running.port, netjob_test::MakeHeader("Toshin", 12, 2));
  ASSERT_EQ(sender.reply, "QVR@");
  const netjob_test::Bytes lines =
      netjob_test::Line({netjob_test::Bytes{1, 2, 3}});
  netjob_test::Bytes both = lines;
  both.insert(both.end(), lines.begin(), lines.end());
  ASSERT_TRUE(sender.connection.SendAll(both, std::chrono::seconds(30)));
  EXPECT_TRUE(test_support::WaitFor([&] { return fs::exists(folder.path() / "Folder" / "Job" / "completed"); }));

  ASSERT_EQ(::kill(running.child->pid(), SIGTERM), 0);
  EXPECT_EQ(ExitCode(running), 0);
}

TEST_F(JobnetdProgram, StartRules) {
  test_support::ScratchFolder folder;
  // No destination stored nor given.
  RunningJobnetd none = Start({});
  ASSERT_TRUE(none.child);
  EXPECT_EQ(ExitCode(none), 2);
  // A destination that is no folder.
  RunningJobnetd wrong = Start({"--dest", (folder.path() / "missing").string()});
  ASSERT_TRUE(wrong.child);
  EXPECT_EQ(ExitCode(wrong), 2);
  // A port another program listens on.
  platform::Result<std::unique_ptr<platform::net::TcpListener>> taken = platform::net::TcpListener::Listen(0);
  ASSERT_TRUE(taken);
  ASSERT_TRUE(store_.setDword(netjob::kJobnetdSettingsKey, "Port", (*taken)->port()).ok());
  RunningJobnetd busy = Start({"--dest", folder.path().string()});
  ASSERT_TRUE(busy.child);
  EXPECT_EQ(ExitCode(busy), 3);
}

}  // namespace
