// jobnetd as a program without a display, started as a child process with the tests'
// settings and data folders: its start rules, the destination it takes when none was
// chosen, a job through real sockets, SIGTERM, and the reset a jobnetd killed in the middle
// of a job leaves; and what counts as a display.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "netjob/desktop_session.h"
#include "netjob/jobnetd_settings.h"
#include "platform/child_process.h"
#include "platform/known_folders.h"
#include "platform/net/send_queue.h"
#include "platform/net/tcp_socket.h"
#include "platform/settings_store.h"
#include "tests/netjob/net_job_test_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;

using RunningJobnetd = netjob_test::JobnetdChild;
using netjob_test::ExitCode;

// Starts jobnetd --foreground [--dest folder].
RunningJobnetd Start(const std::vector<std::string>& arguments, std::string* firstLine = nullptr) {
  RunningJobnetd running = netjob_test::StartJobnetd(JOBNETD_PROGRAM, arguments);
  if (firstLine != nullptr) *firstLine = running.firstLine;
  return running;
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

// Bytes that the connection of 127.0.0.1 from `port` to `peerPort` holds unread, as the
// kernel lists them; -1 when it lists no such connection.
long UnreadBytes(std::uint16_t port, std::uint16_t peerPort) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the titles
  while (std::getline(table, line)) {
    // "0: 0100007F:C9A1 0100007F:8F2C 01 00000000:00000000 ...": the addresses, the state
    // and the send and receive queues, in hexadecimal.
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    const auto portOf = [](const std::string& address) { return std::stoul(address.substr(address.find(':') + 1), nullptr, 16); };
    if (local.empty() || remote.empty() || queues.size() < 17) continue;
    if (portOf(local) == port && portOf(remote) == peerPort) return std::stol(queues.substr(9), nullptr, 16);
  }
  return -1;
}

// jobnetd ended before a job is written whole and marked (a crash, a kill, the
// out-of-memory killer) leaves its sender a reset, never an orderly close the sender
// would take for the job's confirmation, even with every line that came read and nothing
// left unread.
TEST_F(JobnetdProgram, EndedBeforeTheJobIsCompleteItLeavesAReset) {
  test_support::ScratchFolder folder;
  RunningJobnetd running = Start({"--dest", folder.path().string()});
  ASSERT_NE(running.port, 0);
  netjob_test::Sender sender = netjob_test::Send(running.port, netjob_test::MakeHeader("Toshin", 12, 3));
  ASSERT_EQ(sender.reply, "QVR@");
  // Two of the job's three lines.
  const netjob_test::Bytes line = netjob_test::Line({netjob_test::Bytes{1, 2, 3}});
  netjob_test::Bytes lines = line;
  lines.insert(lines.end(), line.begin(), line.end());
  ASSERT_TRUE(sender.connection.SendAll(lines, std::chrono::seconds(30)));
  sockaddr_in local{};
  socklen_t size = sizeof local;
  ASSERT_EQ(::getsockname(sender.connection.fd(), reinterpret_cast<sockaddr*>(&local), &size), 0);
  ASSERT_TRUE(test_support::WaitFor([&] {
    return platform::net::UnacknowledgedBytes(sender.connection.fd()) == 0 && UnreadBytes(running.port, ntohs(local.sin_port)) == 0;
  }));

  ASSERT_EQ(::kill(running.child->pid(), SIGKILL), 0);
  std::array<std::uint8_t, 1> more{};
  const platform::Result<std::size_t> received = sender.connection.RecvSome(more, test_support::kGenerousDeadline);
  EXPECT_FALSE(received.ok()) << "an orderly close";
  EXPECT_FALSE(fs::exists(folder.path() / "Folder" / "Job" / "completed"));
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
