// The test pages over the workstation's own printer binding and queue, with the test
// plug-in bound: the head order test takes the driver's default record for the printer,
// and the linear test pattern waits for a calibration whose density test is done.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/startup/workstation_app.h"
#include "app/test_pages/workstation_test_pages.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_view.h"
#include "platform/byte_order.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/qt_test_application.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/quiet_windows.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using test_driver::kPrinter;

TEST(WorkstationTestPages, TheHeadOrderTestTakesTheDriversDefaultRecord) {
  qt_test::EnsureApplication();
  printer_fakes::ForgetSettingsAndCalibrations();
  test_driver::PluginFolder plugins;
  plugins.install(test_driver::kFullPlugin);
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterName", kPrinter).ok());
  ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterDriver", std::string(test_driver::kFullPlugin)).ok());

  test_support::ScratchFolder data;
  queue_fakes::FakeStarter starter;
  LayoutView page;
  workstation_fakes::QuietWindows windows(/*answerYes=*/true);
  WorkstationApp::Options options;
  options.programFolder = plugins.str();
  options.dataFolder = data.str();
  options.startServer = starter.starter();
  options.page = &page;
  WorkstationApp app(0, windows, options);
  ASSERT_EQ(app.Start(), WorkstationApp::Started::kReady);

  WorkstationTestPages testPages(app, nullptr);
  // The driver's default record is current: no calibration, no linear test.
  EXPECT_FALSE(testPages.pages().LinearTestAvailable());
  ASSERT_TRUE(testPages.pages().PrintHeadOrderTest());

  const std::vector<QueueEntry> jobs = queue_fakes::ReadQueueFile(app.queue().queuePath());
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].description, "Head order test");
  std::ifstream cfg(fs::path(data.path()) / "Que" / (jobs[0].jobName + ".cfg"), std::ios::binary);
  std::vector<std::uint8_t> record((std::istreambuf_iterator<char>(cfg)), std::istreambuf_iterator<char>());
  ASSERT_EQ(record.size(), test_driver::kFullRecordLength);
  ConstDevmodeView head(record);
  EXPECT_EQ(head.modelName(), kPrinter);
  EXPECT_EQ(head.calibrationMode(), -1);
  EXPECT_EQ(head.flags(), 3);
  EXPECT_EQ(head.dotSetting(), 3);
  EXPECT_EQ(starter.started, std::vector<std::string>{kPrinter});
  EXPECT_TRUE(windows.errors.empty());
  printer_fakes::ForgetSettingsAndCalibrations();
}

}  // namespace
