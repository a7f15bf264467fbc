// jobnetd as a program without a display, started as a child process with the tests'
// settings and data folders: its start rules, the destination it takes when none was
// chosen, a job through real sockets, and SIGTERM; and what counts as a display.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "netjob/desktop_session.h"
#include "netjob/jobnetd_settings.h"
#include "platform/child_process.h"
#include "platform/known_folders.h"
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
RunningJobnetd Start(const std::vector<std::string>& arguments, std::string* firstLine = nullptr) {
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
  if (firstLine != nullptr) *firstLine = line;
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
    // A free port of the machine, and no destination stored or made yet.
    ASSERT_TRUE(store_.setDword(netjob::kJobnetdSettingsKey, "Port", 0).ok());
    ASSERT_TRUE(store_.setDword(netjob::kJobnetdSettingsKey, "ErrorPauseMs", 0).ok());
    (void)store_.deleteValue(netjob::kJobnetdSettingsKey, "DestDir");
    fs::remove_all(fs::path(platform::dataFolder()) / "NetJobs");
  }
  platform::SettingsStore store_ = platform::SettingsStore::fromEnvironment();
};

// Sends a job of one inked line and one empty one; true once the job's folder under
// `destination` is complete and the receiver closed the connection in order.
bool ReceivesAJob(std::uint16_t port, const fs::path& destination) {
  netjob_test::Sender sender = netjob_test::Send(port, netjob_test::MakeHeader("Toshin", 12, 2));
  EXPECT_EQ(sender.reply, "QVR@");
  netjob_test::Bytes lines = netjob_test::Line({netjob_test::Bytes{1, 2, 3}});
  const netjob_test::Bytes empty = netjob_test::Line({});
  lines.insert(lines.end(), empty.begin(), empty.end());
  EXPECT_TRUE(sender.connection.SendAll(lines, std::chrono::seconds(30)));
  return netjob_test::EndJob(sender) && fs::exists(destination / "Folder" / "Job" / "completed");
}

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

  EXPECT_TRUE(ReceivesAJob(running.port, folder.path()));
  ASSERT_EQ(::kill(running.child->pid(), SIGTERM), 0);
  EXPECT_EQ(ExitCode(running), 0);
}

TEST_F(JobnetdProgram, WithoutAChosenFolderJobsGoToTheDataFolder) {
  // Nobody can be asked without a display: the data folder's default is made and kept.
  const fs::path folder = fs::path(platform::dataFolder()) / "NetJobs";
  std::string firstLine;
  RunningJobnetd running = Start({}, &firstLine);
  ASSERT_TRUE(running.child);
  ASSERT_NE(running.port, 0);
  EXPECT_NE(firstLine.find("jobs go to " + folder.string()), std::string::npos) << firstLine;
  EXPECT_EQ(store_.readString(netjob::kJobnetdSettingsKey, "DestDir"), folder.string());
  EXPECT_TRUE(ReceivesAJob(running.port, folder));
  ASSERT_EQ(::kill(running.child->pid(), SIGTERM), 0);
  EXPECT_EQ(ExitCode(running), 0);
}

TEST_F(JobnetdProgram, StartRules) {
  test_support::ScratchFolder folder;
  // No destination stored nor given, and a file where the default folder would be.
  const fs::path blocked = fs::path(platform::dataFolder()) / "NetJobs";
  fs::create_directories(blocked.parent_path());
  std::ofstream(blocked) << "not a folder";
  RunningJobnetd none = Start({});
  ASSERT_TRUE(none.child);
  EXPECT_EQ(ExitCode(none), 2);
  EXPECT_FALSE(store_.readString(netjob::kJobnetdSettingsKey, "DestDir").has_value());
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

TEST(JobnetdDisplay, OnlyAPlatformThatShowsWindowsCounts) {
  struct Case {
    const char* platform;
    const char* display;
    const char* wayland;
    bool shows;
  };
  const Case cases[] = {
      {nullptr, ":0", nullptr, true},
      {nullptr, nullptr, "wayland-0", true},
      {nullptr, "", "", false},
      {nullptr, nullptr, nullptr, false},
      // A question on a platform that draws nowhere would never be answered.
      {"offscreen", ":0", nullptr, false},
      {"minimal:enable_fonts", ":0", nullptr, false},
      {"xcb", ":0", nullptr, true},
      {"linuxfb", nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    const auto lookup = [&](const char* name) -> const char* {
      const std::string_view asked = name;
      if (asked == "QT_QPA_PLATFORM") return c.platform;
      if (asked == "DISPLAY") return c.display;
      if (asked == "WAYLAND_DISPLAY") return c.wayland;
      return nullptr;
    };
    EXPECT_EQ(netjob::HasDisplay(lookup), c.shows)
        << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-") << " "
        << (c.wayland ? c.wayland : "-");
  }
}

}  // namespace
