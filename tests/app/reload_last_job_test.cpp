// Reloading the job printed last: the layout of the last whole record of the job log
// replaces the page and the job's settings are offered; nothing without a calibration or
// a logged job; a name that is not one file name or a layout that is gone leaves the page.

#include "app/commands/reload_last_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/commands/layout_file_commands.h"
#include "app/startup/workstation_app.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/job_log_record.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/queue_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using printer_fakes::kCalibration;

// Keeps the messages shown; answers No.
class RecordingWindows : public WorkstationWindows {
 public:
  std::vector<std::string> shown;
  void showError(std::string_view text) override { shown.emplace_back(text); }
  void showWarning(std::string_view text) override { shown.emplace_back(text); }
  void showInformation(std::string_view text) override { shown.emplace_back(text); }
  void showMessage(std::string_view text) override { shown.emplace_back(text); }
  bool askYesNo(std::string_view) override { return false; }
  bool runPrinterSelection(PrinterDriver&) override { return false; }
  void showCalibration(std::string_view) override {}
  void refreshWhiteManagement() override {}
  void selectColourway(int) override {}
  void refreshQueue() override {}
  void showInkUse(const LoggedJobInk&) override {}
};

class ReloadLastJobTest : public testing::Test {
 protected:
  void SetUp() override {
    printer_fakes::ForgetSettingsAndCalibrations();
    platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
    ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterName", "Test JV-A").ok());
    ASSERT_TRUE(
        settings.setString(kWorkstationSettingsKey, "PrinterDriver", std::string(test_driver::kFullPlugin)).ok());
    plugins.install(test_driver::kFullPlugin);
    printer_fakes::WriteCalibration(kCalibration, queue_fakes::settingsRecord(test_driver::kFullRecordLength));
    WorkstationApp::Options o;
    o.programFolder = plugins.str();
    o.dataFolder = data.str();
    o.startServer = starter.starter();
    o.openCalibration = calibrations.opener();
    o.page = &page;
    app = std::make_unique<WorkstationApp>(0, windows, std::move(o));
    ASSERT_EQ(app->Start(), WorkstationApp::Started::kReady);
    fs::create_directories(done());
  }
  void TearDown() override {
    app.reset();
    printer_fakes::ForgetSettingsAndCalibrations();
  }

  fs::path done() const { return data.path() / "Que" / "Done"; }

  // A printed job as the print server leaves it: its layout (one image named after the
  // job) and settings in the Done folder, and its record at the end of the log.
  void LogJob(const std::string& job, bool keepLayout = true) {
    if (keepLayout) {
      page.DeleteAllObjects();
      auto object = std::make_unique<LayoutObject>();
      object->imagePath = "/designs/" + job + ".tif";
      object->width = object->imageWidthMm = 100;
      object->height = object->imageHeightMm = 50;
      object->CreateImageWindow(page);
      ASSERT_TRUE(page.AddObject(std::move(object)).ok());
      ASSERT_TRUE(SaveLayout(*app, (done() / (job + ".ldf")).string()).ok());
      // Printed with a calibration that is gone since.
      std::vector<std::uint8_t> settings = queue_fakes::settingsRecord(test_driver::kFullRecordLength);
      DevmodeView(settings).setCalibrationName("Gone");
      std::ofstream(done() / (job + ".cfg"), std::ios::binary)
          .write(reinterpret_cast<const char*>(settings.data()), static_cast<std::streamsize>(settings.size()));
    }
    JobLogRecord record;
    record.jobName = job;
    ASSERT_TRUE(joblog::AppendJobLogRecord(joblog::JobLogPath(data.str()), record).ok());
  }

  // The page as it is before the reload: one object of its own.
  void PageHoldsItsOwn() {
    page.DeleteAllObjects();
    auto object = std::make_unique<LayoutObject>();
    object->imagePath = "/designs/mine.tif";
    object->CreateImageWindow(page);
    ASSERT_TRUE(page.AddObject(std::move(object)).ok());
  }
  std::string PageImage() const { return page.ObjectCount() == 1 ? page.Object(0)->imagePath : "?"; }

  test_support::ScratchFolder data;
  test_driver::PluginFolder plugins;
  printer_fakes::FakeCalibrations calibrations;
  queue_fakes::FakeStarter starter;
  LayoutView page;
  RecordingWindows windows;
  std::unique_ptr<WorkstationApp> app;
};

TEST_F(ReloadLastJobTest, TheLastLoggedJobReplacesThePageAndItsSettingsAreOffered) {
  ASSERT_TRUE(app->driver().SelectCalibration(kCalibration, false));
  LogJob("1A2B");
  LogJob("1A2C");
  PageHoldsItsOwn();
  windows.shown.clear();

  platform::Result<LastJobReload> reloaded = ReloadLastPrintedJob(*app);
  ASSERT_TRUE(reloaded.ok()) << reloaded.error();
  EXPECT_EQ(*reloaded, LastJobReload::kLoaded);
  EXPECT_EQ(PageImage(), "/designs/1A2C.tif");
  // The job's settings name a calibration that is gone: the binding says so.
  EXPECT_EQ(windows.shown, std::vector<std::string>{std::string(kCalibrationUnavailableText)});
}

TEST_F(ReloadLastJobTest, NothingHappensWithoutACalibrationOrALoggedJob) {
  LogJob("1A2B");
  PageHoldsItsOwn();
  EXPECT_EQ(ReloadLastPrintedJob(*app).value(), LastJobReload::kNoCalibration);
  EXPECT_EQ(PageImage(), "/designs/mine.tif");

  ASSERT_TRUE(app->driver().SelectCalibration(kCalibration, false));
  fs::remove(done() / "log2");
  PageHoldsItsOwn();
  EXPECT_EQ(ReloadLastPrintedJob(*app).value(), LastJobReload::kNothingLogged);
  // Less than one whole record.
  std::ofstream(done() / "log2", std::ios::binary) << "partial";
  EXPECT_EQ(ReloadLastPrintedJob(*app).value(), LastJobReload::kNothingLogged);
  EXPECT_EQ(PageImage(), "/designs/mine.tif");
}

TEST_F(ReloadLastJobTest, AJobNameOutsideTheFolderOrAMissingLayoutLeavesThePage) {
  ASSERT_TRUE(app->driver().SelectCalibration(kCalibration, false));
  for (const char* job : {"../1A2B", "1A2D"}) {
    SCOPED_TRACE(job);
    fs::remove(done() / "log2");
    LogJob(job, false);
    PageHoldsItsOwn();
    EXPECT_FALSE(ReloadLastPrintedJob(*app).ok());
    EXPECT_EQ(PageImage(), "/designs/mine.tif");
  }
}

}  // namespace
