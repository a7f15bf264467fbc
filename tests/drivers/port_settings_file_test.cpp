// The plug-ins find their port, device or printer's host in the settings file. Where that file
// is there but cannot be read (no permission, a folder, a FIFO or a socket in its place),
// the job waits with the file and the reason at its head, never for a default port the file
// may not name; once the file reads again, the next ask of the print server's wait finds
// the port it names and the job prints, without a new server. A missing file keeps the
// default port.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "drivers/cobalt_driver/cobalt_models.h"
#include "drivers/cobalt_driver/cobalt_plugin.h"
#include "drivers/cobalt_driver/receiver_host.h"
#include "drivers/driver_interface.h"
#include "drivers/dune_driver/dune_models.h"
#include "drivers/dune_driver/dune_plugin.h"
#include "drivers/dune_driver/printer_address.h"
#include "drivers/heron_driver/heron_models.h"
#include "drivers/heron_driver/heron_plugin.h"
#include "drivers/heron_driver/heron_settings.h"
#include "drivers/quill_driver/quill_models.h"
#include "drivers/quill_driver/quill_plugin.h"
#include "drivers/shared/port_names.h"
#include "drivers/tundra_driver/tundra_models.h"
#include "drivers/tundra_driver/tundra_plugin.h"
#include "foundation/records/job_reason_file.h"
#include "netjob/net_job_protocol.h"
#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"
#include "tests/drivers/dune_driver/zorur_simulator.h"
#include "tests/drivers/heron_driver/loopback_printer.h"
#include "tests/drivers/test_separation.h"
#include "tests/support/bound_socket.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/permission_bound_thread.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kJob[] = "5F3A0C21";

// What stands in the settings file's place, and the reason the head shows for it.
struct OddFile {
  const char* name;
  // Makes it at `file`, whose folder is there; a settings file that is there holds `text`.
  std::function<void(const fs::path& file, const std::string& text)> make;
  // Makes the file read again, holding `text`.
  std::function<void(const fs::path& file, const std::string& text)> mend;
  bool boundByPermissions;  // asked where file permissions hold
  std::function<std::string(const fs::path& file)> reason;
  bool usbPortOnly = false;  // the file names a port as the USB port layer does
};

void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::trunc) << text; }

void ReplaceWithText(const fs::path& file, const std::string& text) {
  fs::remove_all(file);
  WriteText(file, text);
}

std::string NotRegular(const fs::path& file) { return file.string() + " is not a regular file"; }

const std::vector<OddFile>& OddFiles() {
  static const std::vector<OddFile> files = {
      {"no permission",
       [](const fs::path& file, const std::string& text) {
         WriteText(file, text);
         fs::permissions(file, fs::perms::none);
       },
       [](const fs::path& file, const std::string&) { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); },
       true, [](const fs::path& file) { return "cannot open " + file.string() + ": Permission denied"; }},
      {"folder", [](const fs::path& file, const std::string&) { fs::create_directories(file / "inside"); },
       ReplaceWithText, false, NotRegular},
      {"FIFO", [](const fs::path& file, const std::string&) { test_support::MakeFifo(file); }, ReplaceWithText, false,
       NotRegular},
      // A socket's file stays when its descriptor is closed.
      {"socket", [](const fs::path& file, const std::string&) { test_support::BindSocket(file); }, ReplaceWithText,
       false, NotRegular},
      // A file that reads, naming a port that is no printer until the operator names the
      // right one: the port a job's first ask found is not kept for the next.
      {"port that names no printer",
       [](const fs::path& file, const std::string& text) {
         const std::size_t value = text.find("=\"") + 2;
         WriteText(file, text.substr(0, value) + "COM9\"\n");
       },
       ReplaceWithText, false, [](const fs::path&) { return std::string("Printer not found!"); }, true},
  };
  return files;
}

// One plug-in's job, with the calls the print server makes.
struct PluginJob {
  std::function<int(const std::uint8_t* record, ColorSepData* separation)> setPrinterMode;
  std::function<int(std::uint8_t* entry)> getPrinterStatus;
  // The page's start, its lines and its end: EndPrinterPage's answer.
  std::function<int(std::uint8_t* entry)> printPage;
  std::vector<std::uint8_t> record;
  int inks = 0;
  std::string settings;  // the settings file that sends the job to its printer
  std::function<bool()> printed;  // waits until the printer has the page
};

// The settings file the store writes for `store`'s values, taken away again.
std::string StoredSettings(const std::function<void(platform::SettingsStore&)>& store) {
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  store(settings);
  const fs::path file = fs::path(std::getenv("TESSARO_SETTINGS_DIR")) / "user" / "settings.reg";
  std::ifstream in(file);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  fs::remove(file);
  return text;
}

std::string PortsText(const std::string& model, const fs::path& port) {
  return "[" + std::string(platform::kPortsSettingsKey) + "]\n\"" + model + "\"=\"FILE:" + port.string() + "\"\n";
}

template <class Plugin>
int PrintPage(Plugin& plugin, std::uint8_t* entry, int inks) {
  constexpr int kWidth = 64;
  constexpr int kLines = 8;
  if (plugin.StartPrinterPage(0, 0, kWidth, kLines, entry + driverplugin::kEntryStatisticsOffset) != 0) return -1;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth * inks));
  for (int line = 0; line < kLines; ++line) {
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 7 + line * 13 + 64);
    if (plugin.SendPrinterLine(row.data()) != 0) return -1;
  }
  return plugin.EndPrinterPage();
}

// A job of `plugin`'s with `record`, its page printed with `inks` inks.
template <class Plugin, class Record>
std::shared_ptr<PluginJob> JobOf(std::shared_ptr<Plugin> plugin, const Record& record, int inks) {
  auto job = std::make_shared<PluginJob>();
  job->record.assign(record.begin(), record.end());
  job->inks = inks;
  job->setPrinterMode = [plugin](const std::uint8_t* r, ColorSepData* s) { return plugin->SetPrinterMode(r, s); };
  job->getPrinterStatus = [plugin](std::uint8_t* entry) { return plugin->GetPrinterStatus(entry); };
  job->printPage = [plugin, inks](std::uint8_t* entry) { return PrintPage(*plugin, entry, inks); };
  return job;
}

// A job of heron's, its settings those `store` writes.
std::shared_ptr<PluginJob> HeronJob(const char* model, const std::function<void(platform::SettingsStore&)>& store) {
  heron::HeronEnvironment environment;
  environment.switches = heron::JobSwitches{};
  auto plugin = std::make_shared<heron::HeronPlugin>(environment);
  auto job = JobOf(plugin, heron::DefaultRecord(model), 4);
  job->settings = StoredSettings(store);
  job->printPage = [plugin](std::uint8_t* entry) {
    plugin->SetJobType(0);
    return PrintPage(*plugin, entry, 4);
  };
  return job;
}

// A job receiver on 127.0.0.1 for cobalt's job: it accepts one connection, takes the job
// and keeps what it read once the sender ends the job in order.
class OneJobReceiver {
 public:
  OneJobReceiver() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(listener_, 1), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~OneJobReceiver() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }
  std::size_t received() const { return received_; }

 private:
  void Serve() {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    (void)::send(fd, netjob::kReplyAccepted.data(), netjob::kReplyAccepted.size(), MSG_NOSIGNAL);
    std::array<char, 4096> buffer{};
    std::size_t taken = 0;
    for (ssize_t got; (got = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;) taken += static_cast<std::size_t>(got);
    ::close(fd);
    received_ = taken;
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<std::size_t> received_ = 0;
  std::thread thread_;
};

struct PluginCase {
  const char* name;
  bool usbPortLayer;
  // The job, its settings sending it to `port` where it is a file.
  std::function<std::shared_ptr<PluginJob>(const fs::path& port)> make;
};

// The job's settings name the file `port` as the model's port.
void PrintsIntoFile(PluginJob& job, const std::string& model, const fs::path& port) {
  job.settings = PortsText(model, port);
  job.printed = [port] { return fs::exists(port) && fs::file_size(port) > 0; };
}

const std::vector<PluginCase>& PluginCases() {
  static const std::vector<PluginCase> cases = {
      {"tundra_driver", true,
       [](const fs::path& port) {
         tundra::TundraEnvironment environment;
         environment.timings.usb.writeTimeout = 2s;
         environment.timings.cancelSlice = 20ms;
         environment.timings.ring.handoverPoll = 10ms;
         auto plugin = std::make_shared<tundra::TundraPlugin>(environment);
         auto job = JobOf(plugin, tundra::DefaultRecord("Mimaki JV5-160.4C"), 4);
         PrintsIntoFile(*job, "Mimaki JV5-160.4C", port);
         job->printPage = [plugin](std::uint8_t* entry) {
           plugin->SetUpdateQFunc(nullptr, entry);
           return PrintPage(*plugin, entry, 4);
         };
         return job;
       }},
      {"quill_driver", true,
       [](const fs::path& port) {
         quill::QuillEnvironment environment;
         environment.usb.writeTimeout = 2s;
         auto job = JobOf(std::make_shared<quill::QuillPlugin>(environment), quill::DefaultRecord("Mimaki JV22-130.4C"), 4);
         PrintsIntoFile(*job, "Mimaki JV22-130.4C", port);
         return job;
       }},
      // LPT1 stands for the device the settings map it to, which must be there.
      {"heron_driver, LPT1", false,
       [](const fs::path& port) {
         WriteText(port, "");
         auto job = HeronJob("Roland SJ-740", [&](platform::SettingsStore& store) {
           ASSERT_TRUE(store.setString(platform::kPortsSettingsKey, "LPT1", port.string()).ok());
         });
         job->printed = [port] { return fs::exists(port) && fs::file_size(port) > 0; };
         return job;
       }},
      {"heron_driver, network", false,
       [](const fs::path&) {
         auto printer = std::make_shared<heron_test::LoopbackPrinter>(heron_test::LoopbackPrinter::Kind::kRaw);
         auto job = HeronJob("Roland XJ-540", [&](platform::SettingsStore&) {
           ASSERT_TRUE(heron::WritePortSettings(
                           "Roland XJ-540", {"127.0.0.1:" + std::to_string(printer->port()), heron::kNetworkPort})
                           .ok());
         });
         job->printed = [printer] { return test_support::WaitFor([&] { return printer->taken() > 0; }); };
         return job;
       }},
      // The printer's host and both its ports come from the settings.
      {"dune_driver", false,
       [](const fs::path&) {
         constexpr char kModel[] = "MS ZoRur";
         auto printer = std::make_shared<dune_test::ZorurSimulator>();
         printer->SetAnswer(1, dune_test::StateAnswer(7, "Ready"));
         printer->SetJobAnswer(1);
         dune::DuneEnvironment environment;
         environment.timings.refusedPause = 1ms;
         dune::RecordBytes record = dune::DefaultRecord(kModel);
         record[dune::field::kPrintMode] = 'A';  // a mode that counts its dots into this job's record
         auto job = JobOf(std::make_shared<dune::DunePlugin>(environment), record, 10);
         job->settings = StoredSettings([&](platform::SettingsStore& store) {
           const dune::PrinterAddress address = printer->address();
           ASSERT_TRUE(dune::StorePrinterHost(kModel, address.host).ok());
           ASSERT_TRUE(store.setDword(platform::kPortsSettingsKey, std::string(kModel) + " status port", address.statusPort).ok());
           ASSERT_TRUE(store.setDword(platform::kPortsSettingsKey, std::string(kModel) + " data port", address.dataPort).ok());
         });
         job->printed = [printer] { return test_support::WaitFor([&] { return !printer->jobs().empty(); }); };
         return job;
       }},
      {"cobalt_driver", false,
       [](const fs::path&) {
         constexpr char kModel[] = "Dupont Artistri 2020";
         auto receiver = std::make_shared<OneJobReceiver>();
         cobalt::CobaltEnvironment environment;
         environment.port = receiver->port();
         environment.startReceiver = [] { return platform::Status(platform::Error{"no local receiver here"}); };
         auto job = JobOf(std::make_shared<cobalt::CobaltPlugin>(environment), cobalt::DefaultRecord(kModel), 8);
         job->settings = StoredSettings(
             [&](platform::SettingsStore&) { ASSERT_TRUE(cobalt::StoreReceiverHost(kModel, "127.0.0.1").ok()); });
         job->printed = [receiver] { return test_support::WaitFor([&] { return receiver->received() > 0; }); };
         return job;
       }},
  };
  return cases;
}

// The settings and data folders of one case, as the print server's process finds them.
class PortSettingsFile : public testing::Test {
 protected:
  test_support::ScratchFolder folder;
  test_support::ScopedVariable settingsDir{"TESSARO_SETTINGS_DIR", (folder.path() / "settings").c_str()};
  test_support::ScopedVariable dataDir{"TESSARO_DATA_DIR", (folder.path() / "data").c_str()};
  fs::path settingsFile = folder.makeFolder("settings/user") / "settings.reg";
  fs::path que = folder.makeFolder("data/Que");
};

TEST_F(PortSettingsFile, AJobWaitsNamingTheFileAndPrintsOnceItReadsAgain) {
  for (const PluginCase& plugin : PluginCases()) {
    for (const OddFile& odd : OddFiles()) {
      if (odd.usbPortOnly && !plugin.usbPortLayer) continue;
      SCOPED_TRACE(std::string(plugin.name) + ", " + odd.name);
      const fs::path port = folder.path() / "printer.prn";
      fs::remove(port);
      std::shared_ptr<PluginJob> job = plugin.make(port);
      const std::string settings = job->settings;
      odd.make(settingsFile, settings);

      driver_test::TestSeparation separation = driver_test::MakeSeparation(job->inks);
      std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
      platform::storeFixedText(entry, 0, QueueEntry::kJobNameWidth, kJob);
      entry[180] = kQueuePrinting;
      // The print server's wait for the printer: an ask, and the answer it shows.
      int answer = -1;
      auto ask = [&] {
        test_support::FifoGuard guard(settingsFile);
        auto asking = [&] { answer = job->getPrinterStatus(entry.data()); };
        if (odd.boundByPermissions)
          ASSERT_EQ(test_support::RunBoundByFilePermissions(asking), "");
        else
          asking();
        EXPECT_FALSE(guard.stopAndTellIfReleased()) << "the plug-in waited on the FIFO";
      };
      auto shown = [&] {
        const std::string text = platform::loadFixedText(entry, 100, QueueEntry::kStatusTextWidth);
        return queuefiles::FullStatusText(que.parent_path().string(), kJob, text);
      };

      job->setPrinterMode(job->record.data(), separation.data.get());
      ask();
      EXPECT_EQ(answer, 0) << "the job went on without its port";
      EXPECT_EQ(entry[180], kQueuePrinterNotReady);
      EXPECT_EQ(shown(), odd.reason(settingsFile));
      ask();
      EXPECT_EQ(answer, 0);
      EXPECT_FALSE(fs::exists(port) && fs::file_size(port) > 0) << "the job went to another port";

      odd.mend(settingsFile, settings);
      ask();
      ASSERT_EQ(answer, 1) << "the port was not looked up again once the settings read: " << shown();
      EXPECT_EQ(job->printPage(entry.data()), 0);
      EXPECT_TRUE(job->printed()) << "the page did not reach the printer";
      fs::remove_all(settingsFile);
    }
  }
}

// No settings file, or none that names the model's port: the port is USB, as always.
TEST_F(PortSettingsFile, AMissingFileOrValueIsTheDefaultPort) {
  platform::Result<std::string> name = driver_shared::DataPortName("Mimaki JV5-160.4C");
  ASSERT_TRUE(name) << name.error();
  EXPECT_EQ(*name, "USB");
  ASSERT_TRUE(platform::SettingsStore::fromEnvironment().setString(platform::kPortsSettingsKey, "Other", "/dev/null").ok());
  name = driver_shared::DataPortName("Mimaki JV5-160.4C");
  ASSERT_TRUE(name) << name.error();
  EXPECT_EQ(*name, "USB");
}

}  // namespace
