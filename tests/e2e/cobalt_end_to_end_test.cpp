// A job through the real print path into the network job receiver with cobalt_driver:
// `Tessaro -add` queues a layout, `printsrv` prints it through cobalt_driver.drv, which
// finds no receiver host set for the model, starts the real jobnetd of the program folder
// and sends to the port jobnetd is set to. jobnetd writes eight channel files and the
// completion marker; each band of the page lands in one channel file of its own, and the
// dots of each file are the ink the job log reports for its channel. Without a destination
// folder chosen the receiver takes the data folder's default.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/records/job_log_record.h"
#include "netjob/jobnetd_settings.h"
#include "netjob/tiff_channel_writer.h"
#include "platform/net/tcp_socket.h"
#include "platform/settings_store.h"
#include "tests/e2e/e2e_harness.h"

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

}  // namespace
}  // namespace cobalt_end_to_end
