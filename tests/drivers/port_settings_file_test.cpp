// The plug-ins on the USB port layer find their port in the settings file. Where that file
// is there but cannot be read (no permission, a folder, a FIFO or a socket in its place),
// the job waits with the file and the reason at its head, never for a default port the file
// may not name; once the file reads again, the next ask of the print server's wait finds
// the port it names and the job prints, without a new server. A missing file keeps the
// default port.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/driver_interface.h"
#include "drivers/quill_driver/quill_models.h"
#include "drivers/quill_driver/quill_plugin.h"
#include "drivers/shared/port_names.h"
#include "drivers/tundra_driver/tundra_models.h"
#include "drivers/tundra_driver/tundra_plugin.h"
#include "foundation/records/job_reason_file.h"
#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"
#include "tests/drivers/test_separation.h"
#include "tests/support/bound_socket.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/permission_bound_thread.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/scratch_folder.h"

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
       ReplaceWithText, false, [](const fs::path&) { return std::string("Printer not found!"); }},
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
};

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

struct PluginCase {
  const char* name;
  const char* model;
  std::function<std::shared_ptr<PluginJob>()> make;
};

const std::vector<PluginCase>& PluginCases() {
  static const std::vector<PluginCase> cases = {
      {"tundra_driver", "Mimaki JV5-160.4C",
       [] {
         tundra::TundraEnvironment environment;
         environment.timings.usb.writeTimeout = 2s;
         environment.timings.cancelSlice = 20ms;
         environment.timings.ring.handoverPoll = 10ms;
         auto plugin = std::make_shared<tundra::TundraPlugin>(environment);
         auto job = std::make_shared<PluginJob>();
         const tundra::RecordBytes record = tundra::DefaultRecord("Mimaki JV5-160.4C");
         job->record.assign(record.begin(), record.end());
         job->inks = 4;
         job->setPrinterMode = [plugin](const std::uint8_t* r, ColorSepData* s) { return plugin->SetPrinterMode(r, s); };
         job->getPrinterStatus = [plugin](std::uint8_t* entry) { return plugin->GetPrinterStatus(entry); };
         job->printPage = [plugin](std::uint8_t* entry) {
           plugin->SetUpdateQFunc(nullptr, entry);
           return PrintPage(*plugin, entry, 4);
         };
         return job;
       }},
      {"quill_driver", "Mimaki JV22-130.4C",
       [] {
         quill::QuillEnvironment environment;
         environment.usb.writeTimeout = 2s;
         auto plugin = std::make_shared<quill::QuillPlugin>(environment);
         auto job = std::make_shared<PluginJob>();
         const quill::RecordBytes record = quill::DefaultRecord("Mimaki JV22-130.4C");
         job->record.assign(record.begin(), record.end());
         job->inks = 4;
         job->setPrinterMode = [plugin](const std::uint8_t* r, ColorSepData* s) { return plugin->SetPrinterMode(r, s); };
         job->getPrinterStatus = [plugin](std::uint8_t* entry) { return plugin->GetPrinterStatus(entry); };
         job->printPage = [plugin](std::uint8_t* entry) { return PrintPage(*plugin, entry, 4); };
         return job;
       }},
  };
  return cases;
}

std::string PortsText(const std::string& model, const fs::path& port) {
  return "[" + std::string(platform::kPortsSettingsKey) + "]\n\"" + model + "\"=\"FILE:" + port.string() + "\"\n";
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
      SCOPED_TRACE(std::string(plugin.name) + ", " + odd.name);
      const fs::path port = folder.path() / "printer.prn";
      fs::remove(port);
      const std::string settings = PortsText(plugin.model, port);
      odd.make(settingsFile, settings);

      std::shared_ptr<PluginJob> job = plugin.make();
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
      EXPECT_FALSE(fs::exists(port));

      odd.mend(settingsFile, settings);
      ask();
      ASSERT_EQ(answer, 1) << "the port was not looked up again once the settings read: " << shown();
      EXPECT_EQ(job->printPage(entry.data()), 0);
      EXPECT_GT(fs::file_size(port), 0u);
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
