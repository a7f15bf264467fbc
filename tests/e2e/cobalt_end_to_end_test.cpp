// A job through the real print path into the network job receiver with cobalt_driver:
// `Tessaro -add` queues a layout, `printsrv` prints it through cobalt_driver.drv, which
// finds no receiver host set for the model, starts the real jobnetd of the program folder
// and sends to the port jobnetd is set to. jobnetd writes eight channel files and the
// completion marker; each band of the page lands in one channel file of its own, and the
// dots of each file are the ink the job log reports for its channel. Without a destination
// folder chosen the receiver takes the data folder's default.
//
// Behind another workstation's job, jobnetd's receiver runs in the test (the model's host
// is set, so the plug-in starts none), where the test sees every connection it serves.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/records/job_log_record.h"
#include "foundation/spooler/port_settings.h"
#include "netjob/jobnetd_settings.h"
#include "netjob/tiff_channel_writer.h"
#include "platform/net/tcp_socket.h"
#include "platform/settings_store.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/netjob/net_job_test_support.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace cobalt_end_to_end {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kModel = "Dupont Artistri 2020";
constexpr const char* kCalibration = "E2E Cobalt";
constexpr const char* kInks[] = {"Cyan", "Magenta", "Yellow", "Black", "Light Cyan", "Light Magenta", "Red", "Blue"};
constexpr int kInkCount = 8;
constexpr int kPatchMm = 5;
// The Artistri's small drop, the one counted at dot size 0.
constexpr double kSmallDropLitres = 35e-12;
constexpr const char* kPluginKey = R"(SOFTWARE\QVR\Tessaro II\cobalt_driver)";

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A port nobody listens on now, for jobnetd to take.
std::uint16_t FreePort() {
  auto listener = platform::net::TcpListener::Listen(0);
  return listener.ok() ? (*listener)->port() : 0;
}

// The processes running the program at `program`.
std::vector<pid_t> ProcessesOf(const fs::path& program) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::error_code unreadable;
    if (fs::read_symlink(entry.path() / "exe", unreadable) == program) found.push_back(std::stoi(name));
  }
  return found;
}

class CobaltEndToEnd : public e2e::ProgramFolderTest {
 protected:
  CobaltEndToEnd() : ProgramFolderTest(kModel, kCalibration, COBALT_DRIVER_FILE) {}

  void SetUp() override {
    fs::copy_file(JOBNETD_PROGRAM, bin() / "jobnetd", fs::copy_options::overwrite_existing);
    fs::create_directories(destination());
    platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
    ASSERT_TRUE(settings.setString(netjob::kJobnetdSettingsKey, "DestDir", destination().string()).ok());
    ASSERT_TRUE(settings.setDword(netjob::kJobnetdSettingsKey, "Port", FreePort()).ok());
    ASSERT_TRUE(settings.setDword(netjob::kJobnetdSettingsKey, "ErrorPauseMs", 0).ok());
    ASSERT_TRUE(settings.setDword(kPluginKey, "ConnectAttemptPauseMs", 500).ok());
    MakeCalibration({std::begin(kInks), std::end(kInks)});
    layout = root.writeFile("spool/Bands.ldf", e2e::ChannelBandLayout(kInkCount, kPatchMm));
  }

  // The receiver the plug-in started belongs to this test: it ends with it.
  void TearDown() override {
    for (const pid_t receiver : ProcessesOf(bin() / "jobnetd")) {
      ::kill(receiver, SIGTERM);
      EXPECT_TRUE(e2e::WaitFor([&] { return !fs::exists("/proc/" + std::to_string(receiver) + "/exe"); }));
    }
    ProgramFolderTest::TearDown();
  }

  fs::path destination() const { return root.path() / "received"; }

  // The folder of the one job the receiver completed under `folder`, if there is one.
  std::optional<fs::path> CompletedJob(const fs::path& folder) const {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator(); ++it)
      if (it->path().filename() == "completed") return it->path().parent_path();
    return std::nullopt;
  }

  fs::path layout;
};

TEST_F(CobaltEndToEnd, TheReceiverWritesEachBandIntoAChannelFile) {
  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  const JobLogRecord logged = JobLog()[0];
  ASSERT_EQ(logged.result, "OK");
  ASSERT_TRUE(e2e::WaitFor([&] { return CompletedJob(destination()).has_value(); }));
  const fs::path job = *CompletedJob(destination());
  EXPECT_EQ(job.parent_path().filename(), kCalibration);
  // Started once, by the plug-in, from the program folder.
  EXPECT_EQ(ProcessesOf(bin() / "jobnetd").size(), 1u);

  std::vector<Bytes> files;
  for (int channel = 1; channel <= kInkCount; ++channel)
    files.push_back(ReadFile(job / ("0" + std::to_string(channel) + ".tif")));
  const std::size_t size = files[0].size();
  ASSERT_GT(size, netjob::kTiffHeaderSize);
  for (const Bytes& file : files) ASSERT_EQ(file.size(), size);
  const int lines = static_cast<int>(std::lround(logged.height * 360 / 25.4));
  const std::size_t rowLength = (size - netjob::kTiffHeaderSize) / static_cast<std::size_t>(lines);
  ASSERT_EQ(netjob::kTiffHeaderSize + rowLength * static_cast<std::size_t>(lines), size);

  // The middle row of each band has dots in one file at most, and no two bands share one.
  auto inked = [&](const Bytes& file, int row) {
    const auto start = file.begin() + static_cast<std::ptrdiff_t>(netjob::kTiffHeaderSize + rowLength * row);
    return std::any_of(start, start + static_cast<std::ptrdiff_t>(rowLength), [](std::uint8_t b) { return b != 0; });
  };
  std::set<int> used;
  for (int band = 0; band < kInkCount; ++band) {
    const int row = static_cast<int>((band + 0.5) * lines / kInkCount);
    std::vector<int> withDots;
    for (int channel = 0; channel < kInkCount; ++channel)
      if (inked(files[static_cast<std::size_t>(channel)], row)) withDots.push_back(channel);
    ASSERT_LE(withDots.size(), 1u) << "band " << band;
    if (!withDots.empty()) {
      EXPECT_TRUE(used.insert(withDots[0]).second) << "band " << band;
    }
  }
  EXPECT_GE(used.size(), static_cast<std::size_t>(kInkCount / 2));

  // The default head order puts channel i into file i; one bit a dot.
  for (int channel = 0; channel < kInkCount; ++channel) {
    SCOPED_TRACE(channel);
    const Bytes& file = files[static_cast<std::size_t>(channel)];
    double dots = 0;
    for (auto at = file.begin() + netjob::kTiffHeaderSize; at != file.end(); ++at) dots += std::popcount(*at);
    const double millilitres = dots * kSmallDropLitres * 1000;
    EXPECT_NEAR(logged.inkUse[static_cast<std::size_t>(channel)], millilitres, millilitres * 1e-5 + 1e-12);
  }
}

// A receiver that never had a destination folder, started where nobody can be asked for
// one (no display), takes the data folder's default: the job prints instead of waiting
// behind "VX network server not running".
TEST_F(CobaltEndToEnd, WithoutAChosenFolderTheJobGoesToTheDataFolder) {
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  ASSERT_TRUE(settings.deleteValue(netjob::kJobnetdSettingsKey, "DestDir").ok());
  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  EXPECT_EQ(JobLog()[0].result, "OK");
  const fs::path folder = data() / "NetJobs";
  ASSERT_TRUE(e2e::WaitFor([&] { return CompletedJob(folder).has_value(); }));
  EXPECT_EQ(CompletedJob(folder)->parent_path().filename(), kCalibration);
  EXPECT_EQ(settings.readString(netjob::kJobnetdSettingsKey, "DestDir"), folder.string());
}

// The job folders (<folder>/<job>) under `destination`, and how many are complete.
struct JobFolders {
  int all = 0;
  int complete = 0;
};
JobFolders CountJobFolders(const fs::path& destination) {
  JobFolders count;
  for (const fs::directory_entry& folder : fs::directory_iterator(destination))
    for (const fs::directory_entry& job : fs::directory_iterator(folder.path())) {
      ++count.all;
      if (fs::exists(job.path() / "completed")) ++count.complete;
    }
  return count;
}

// Another workstation's job that holds the receiver: its header answered, it sends a line
// at a time at a sender's pace until it is released or its time is up, then the rest of
// its lines and its end.
class OtherSender {
 public:
  OtherSender(std::uint16_t port, std::chrono::seconds hold)
      : sender_(netjob_test::Send(port, netjob_test::MakeHeader("Artistri", 8, kLines))) {
    if (sender_.reply == "QVR@") thread_ = std::thread([this, hold] { Hold(hold); });
  }
  ~OtherSender() {
    Release();
    if (thread_.joinable()) thread_.join();
  }
  bool accepted() const { return sender_.reply == "QVR@"; }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    wake_.notify_all();
  }
  bool finished() const { return finished_; }
  // The receiver confirmed the whole job.
  bool taken() const { return taken_; }

 private:
  static constexpr int kLines = 64;
  // Well within the receiver's idle time-out.
  static constexpr std::chrono::seconds kPace{5};

  void Hold(std::chrono::seconds hold) {
    const auto end = std::chrono::steady_clock::now() + hold;
    int sent = 0;
    auto sendLine = [&] { return sender_.connection.SendAll(netjob_test::Line({}), std::chrono::seconds(30)); };
    {
      std::unique_lock lock(mutex_);
      while (std::chrono::steady_clock::now() < end && !wake_.wait_for(lock, kPace, [&] { return released_; }) &&
             sent + 1 < kLines) {
        if (!sendLine()) break;
        ++sent;
      }
    }
    bool whole = true;
    for (; sent < kLines && whole; ++sent) whole = sendLine();
    taken_ = whole && netjob_test::EndJob(sender_);
    finished_ = true;
  }

  netjob_test::Sender sender_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool released_ = false;
  std::atomic<bool> finished_{false};
  std::atomic<bool> taken_{false};
  std::thread thread_;
};

constexpr const char* kWaitingText = "Waiting for the network receiver";

// jobnetd's receiver in the test, on the port the plug-in sends to, with the host set for
// the model; the pauses it takes after an error are counted.
class CobaltBehindAnotherSender : public CobaltEndToEnd {
 protected:
  void SetUp() override {
    CobaltEndToEnd::SetUp();
    netjob::ReceiverOptions options;
    options.sleep = [this](std::chrono::milliseconds) { ++pauses; };
    receiver.emplace(destination(), options);
    platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
    ASSERT_TRUE(settings.setDword(netjob::kJobnetdSettingsKey, "Port", receiver->port()).ok());
    // The model's port settings: the receiver's host in a 64-byte field.
    std::array<std::uint8_t, 64> host{};
    const std::string address = "127.0.0.1";
    std::copy(address.begin(), address.end(), host.begin());
    ASSERT_EQ(WriteIOSetup(kModel, host), 1);
  }
  void TearDown() override {
    CobaltEndToEnd::TearDown();
    receiver.reset();
  }

  // The head is the job, waiting for the receiver.
  bool HeadWaits() const {
    const std::vector<QueueEntry> queue = Queue();
    return !queue.empty() && queue[0].status == kQueuePrinterNotReady && queue[0].statusText == kWaitingText;
  }

  std::optional<netjob_test::RunningReceiver> receiver;
  std::atomic<int> pauses{0};
};

// jobnetd serves one connection at a time, and another workstation's job holds it far
// past what the plug-in ever waited before (two send time-outs of 60 s, and the 60 s
// within which it notices a receiver's host that is gone). The job waits
// for its turn, showing so (status 4), is never suspended, and prints "OK" once, after the
// other job; jobnetd serves no connection of it but the one that prints.
TEST_F(CobaltBehindAnotherSender, AJobBehindAnotherSenderWaitsForItsTurnAndPrintsOnce) {
  OtherSender other(receiver->port(), std::chrono::seconds(150));
  ASSERT_TRUE(other.accepted());
  ASSERT_EQ(Add(layout), 0);

  bool waited = false, stopped = false, endedBeforeItsTurn = false;
  ASSERT_TRUE(e2e::WaitFor(
      [&] {
        const std::vector<QueueEntry> queue = Queue();
        if (!queue.empty()) {
          stopped |= queue[0].status == kQueueSuspended || queue[0].status == kQueueError;
          waited |= queue[0].status == kQueuePrinterNotReady && queue[0].statusText == kWaitingText;
        }
        const bool ended = !JobLog().empty();
        endedBeforeItsTurn |= ended && !other.finished();
        return stopped || (ended && Idle());
      },
      std::chrono::seconds(260)));
  EXPECT_FALSE(stopped) << Queue()[0].statusText;
  EXPECT_TRUE(waited);
  EXPECT_FALSE(endedBeforeItsTurn);
  EXPECT_TRUE(other.taken());
  ASSERT_EQ(JobLog().size(), 1u);
  EXPECT_EQ(JobLog()[0].result, "OK");
  EXPECT_EQ(pauses.load(), 0);
  const JobFolders folders = CountJobFolders(destination());
  EXPECT_EQ(folders.all, 2);
  EXPECT_EQ(folders.complete, 2);
}

// The operator suspends or deletes the job while it waits: the server ends the job at its
// next poll, and jobnetd, when the abandoned connection's turn comes, makes no job folder
// of it and takes no pause. The suspended job, resumed, prints once; after the deleted one
// the next sender is served at once.
struct GivenUp {
  const char* what;
  std::uint8_t request;
  const char* text;
};

class CobaltGivenUpWhileWaiting : public CobaltBehindAnotherSender, public testing::WithParamInterface<GivenUp> {};

TEST_P(CobaltGivenUpWhileWaiting, LeavesTheReceiverNothingToServe) {
  OtherSender other(receiver->port(), std::chrono::seconds(50));
  ASSERT_TRUE(other.accepted());
  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return HeadWaits(); }));
  const std::optional<pid_t> waiting = Server();
  ASSERT_TRUE(waiting);
  WorkstationSets(GetParam().request, GetParam().text);
  const bool suspend = GetParam().request == kQueueSuspended;
  ASSERT_TRUE(e2e::WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    return ServersEnded() && (suspend ? queue.size() == 1 && queue[0].status == kQueueSuspended : queue.empty());
  }));
  // The job's connection ends with the server that waited on it.
  ASSERT_TRUE(e2e::WaitFor([&] { return !fs::exists("/proc/" + std::to_string(*waiting) + "/exe"); }));
  other.Release();
  ASSERT_TRUE(e2e::WaitFor([&] { return other.finished(); }));
  EXPECT_TRUE(other.taken());

  // The next job's connection waits behind the abandoned one.
  if (suspend) {
    WorkstationSets(kQueueQueued, "");
    StartServer();
    ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
    EXPECT_EQ(JobLog()[0].result, "OK");
  } else {
    OtherSender next(receiver->port(), std::chrono::seconds(0));
    ASSERT_TRUE(next.accepted());
    ASSERT_TRUE(e2e::WaitFor([&] { return next.finished(); }));
    EXPECT_TRUE(next.taken());
    EXPECT_TRUE(JobLog().empty());
  }
  EXPECT_EQ(pauses.load(), 0);
  const JobFolders folders = CountJobFolders(destination());
  EXPECT_EQ(folders.all, 2);
  EXPECT_EQ(folders.complete, 2);
}

INSTANTIATE_TEST_SUITE_P(Requests, CobaltGivenUpWhileWaiting,
                         testing::Values(GivenUp{"Suspend", kQueueSuspended, "Suspended"},
                                         GivenUp{"Delete", kQueueDeleteRequested, "Deleting..."}),
                         [](const testing::TestParamInfo<GivenUp>& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace cobalt_end_to_end
