#pragma once
// The main window as its tests open it: the test plug-in chosen as the workstation's
// printer, the application object and the queue's model on scratch folders and fake
// servers, and the main window on screen.

#include <gtest/gtest.h>

#include <QTest>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main_frame/main_frame.h"
#include "app/main_frame/workstation_ui.h"
#include "app/queue_view/printer_queue_view_host.h"
#include "app/queue_view/queue_view_model.h"
#include "app/startup/editions.h"
#include "app/startup/workstation_app.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "platform/byte_order.h"
#include "platform/settings_store.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/qt_test_application.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/queue_view_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace main_window_test {

using test_driver::kPrinter;
using test_driver::kPrinterGroup;

// The application object, the queue's model and the main window of one edition, started
// and shown; the window is exposed before the test drives it.
struct Workstation {
  Workstation(WorkstationApp::Options appOptions, QueueViewModel::Options queueOptions, int edition = kEditionStandard)
      : app(edition, ui, std::move(appOptions)), queueHost(app), queue(app, queueHost, queueOptions) {
    EXPECT_EQ(app.Start(), WorkstationApp::Started::kReady);
    frame = std::make_unique<MainFrame>(app, queue);
    ui.attach(frame.get());
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }
  ~Workstation() {
    ui.attach(nullptr);
    frame.reset();
  }

  WorkstationUi ui;
  WorkstationApp app;
  PrinterQueueViewHost queueHost;
  QueueViewModel queue;
  std::unique_ptr<MainFrame> frame;
};

// A calibration of the test printer that the chooser offers: made for its group with its
// ink count, and calibrated through step 2.
inline void WriteUsableCalibration(const std::string& name) {
  std::vector<std::uint8_t> record = queue_fakes::settingsRecord(test_driver::kFullRecordLength);
  DevmodeView head(record);
  head.setCalibrationName(name);
  head.setCalibrationVersion(681);
  head.setModelGroup(kPrinterGroup);
  printer_fakes::WriteCalibration(name, record);
  std::vector<std::uint8_t> parms(4);
  platform::storeLE<std::int32_t>(parms, 0, 2);
  std::ofstream(std::filesystem::path(GetCalibrationRoot()) / name / "parms", std::ios::binary)
      .write(reinterpret_cast<const char*>(parms.data()), static_cast<std::streamsize>(parms.size()));
}

// The test plug-in installed and chosen as the workstation's printer, on settings and
// calibrations left by no other test.
class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    qt_test::EnsureApplication();
    printer_fakes::ForgetSettingsAndCalibrations();
    plugins.install(test_driver::kFullPlugin);
    ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterName", kPrinter).ok());
    ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterDriver", std::string(test_driver::kFullPlugin)).ok());
  }
  void TearDown() override { printer_fakes::ForgetSettingsAndCalibrations(); }

  // The application on the scratch folders, the plug-in's folder, the fake server and the
  // test's page; an empty opener leaves calibrations to the calibration factory.
  WorkstationApp::Options AppOptions(CalibrationOpener openCalibration) {
    WorkstationApp::Options options;
    options.programFolder = plugins.str();
    options.dataFolder = data.str();
    options.startServer = starter.starter();
    options.openCalibration = std::move(openCalibration);
    options.page = &page;
    return options;
  }

  // The main window of `edition` on these options, as `Window` (a test's own Workstation
  // with its helpers).
  template <class Window = Workstation>
  std::unique_ptr<Window> Open(WorkstationApp::Options appOptions, int edition = kEditionStandard) {
    QueueViewModel::Options queueOptions;
    queueOptions.dataFolder = data.str();
    queueOptions.startServer = starter.starter();
    queueOptions.endServer = ender.ender();
    // The fake starter starts none, so the queue's lock file would tell of no server and
    // the view's tick would start one more for a queued job.
    queueOptions.serverServes = [](const std::string&, const std::string&) { return platform::Result<bool>(true); };
    return std::make_unique<Window>(std::move(appOptions), queueOptions, edition);
  }

  // An image of 100 x 50 mm at (10, 20), not selected.
  LayoutObject* PlaceImage() {
    auto object = std::make_unique<LayoutObject>();
    object->imagePath = data.str() + "/paisley.tif";
    pxf_test::TiffSpec spec;
    spec.width = spec.height = 2;
    pxf_test::writeTiff(object->imagePath, spec);
    object->width = object->imageWidthMm = 100;
    object->height = object->imageHeightMm = 50;
    object->x = 10;
    object->y = 20;
    object->CreateImageWindow(page);
    return *page.AddObject(std::move(object));
  }

  test_support::ScratchFolder data;
  test_driver::PluginFolder plugins;
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  printer_fakes::FakeCalibrations calibrations;
  queue_fakes::FakeStarter starter;
  queue_view_fakes::FakeEnder ender;
  LayoutView page;
};

}  // namespace main_window_test
