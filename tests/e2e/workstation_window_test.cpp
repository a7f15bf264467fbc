// The operator's workstation as a program: `Tessaro` started offscreen opens its window
// and stays up, a second start ends at once while `Tessaro -add` still queues beside it,
// an end signal closes it with its settings written back (also while its window is hidden
// in the images printing mode), and without a display it says so and ends.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/startup/add_job.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/driver_devmode.h"
#include "platform/child_process.h"
#include "platform/settings_store.h"
#include "platform/single_instance.h"
#include "tests/app/printer_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/calibration/synthetic_calibration.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace workstation_window {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::WaitFor;

using test_driver::kPrinter;
using test_driver::kPrinterGroup;
constexpr const char* kCalibration = "E2E Window";

class WorkstationWindow : public e2e::ProgramFolderTest {
 protected:
  WorkstationWindow()
      : ProgramFolderTest(kPrinter, kCalibration, fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {
    calibration_test::SyntheticCalibration::Options calibration;
    calibration.name = kCalibration;
    calibration.recordLength = test_driver::kFullRecordLength;
    calibration_test::SyntheticCalibration::Write(calibration);
    layout = root.writeFile("spool/Queued.ldf", "VX2_LAYOUT_V1\r\nCOLOR:0,0,10,10,CHANNEL,255,0,0,0,\r\n");
  }

  // The workstation's single-instance name is held by a running workstation.
  static bool WorkstationHoldsItsName() {
    platform::SingleInstance probe;
    platform::Result<bool> held = probe.tryAcquire("VXII_main");
    return held.ok() && !*held;
  }

  fs::path layout;
};

TEST_F(WorkstationWindow, StaysUpKeepsASecondOneOutLetsAddQueueAndEndsOnASignal) {
  test_driver::ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  auto window = platform::ChildProcess::start((bin() / "Tessaro").string(), {}, {.inheritErrors = true});
  ASSERT_TRUE(window.ok()) << window.error();
  // Up: it holds its name and has opened the printer's queue, which its start-up does
  // once the printer is bound, right before the window opens.
  ASSERT_TRUE(WaitFor([&] { return WorkstationHoldsItsName() && fs::exists(queueFile()); }));

  EXPECT_EQ(Run("Tessaro", {}), kExitAlreadyRunning);
  EXPECT_EQ(Run("Tessaro", {"-wz"}), kExitAlreadyRunning);
  ASSERT_EQ(Add(layout), kExitQueued);
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  EXPECT_EQ(JobLog()[0].description, "Queued.ldf");

  auto running = window->wait(0ms);
  ASSERT_TRUE(running.ok());
  EXPECT_FALSE(*running) << "the workstation ended while the others ran";

  ASSERT_EQ(::kill(window->pid(), SIGTERM), 0);
  auto ended = window->wait(e2e::kDeadline);
  ASSERT_TRUE(ended.ok() && *ended) << "the workstation did not end on SIGTERM";
  EXPECT_TRUE((*ended)->succeeded()) << "exit code " << (*ended)->exitCode << ", signal " << (*ended)->signal;
  // It closed as the operator closes it: the window's place and the settings were stored.
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  EXPECT_TRUE(settings.readDword("SOFTWARE\\QVR\\Tessaro II\\MainFrame", "zoomed"));
  EXPECT_EQ(settings.readDword(e2e::kSettingsKey, "PaperWidth"), 1600u);
  EXPECT_FALSE(WorkstationHoldsItsName());
}

TEST_F(WorkstationWindow, EndsOnASignalInImagesPrintingModeWithItsSettingsWritten) {
  test_driver::ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  // The mode needs a calibration in the toolbar's chooser, which offers the printer's group's.
  std::vector<std::uint8_t> record = ReadCalibrationCfg(kCalibration).value();
  DevmodeView(record).setModelGroup(kPrinterGroup);
  printer_fakes::WriteCalibration(kCalibration, record);
  fs::create_directories(data() / "QueImages");
  fs::copy_file(IMAGES_MODE_WORKSTATION, bin() / "ImagesModeTessaro");
  auto window = platform::ChildProcess::start((bin() / "ImagesModeTessaro").string(), {},
                                              {.pipeOutput = true, .inheritErrors = true});
  ASSERT_TRUE(window.ok()) << window.error();
  const std::string inMode = "in images printing mode\n";
  std::string said(inMode.size(), '\0');
  auto got = window->read(said.data(), said.size(), e2e::kDeadline);
  ASSERT_TRUE(got.ok()) << got.error();
  said.resize(*got);
  // Hidden, with only the restore window on the offscreen desktop.
  ASSERT_EQ(said, inMode);

  ASSERT_EQ(::kill(window->pid(), SIGTERM), 0);
  auto ended = window->wait(e2e::kDeadline);
  ASSERT_TRUE(ended.ok() && *ended) << "the workstation did not end on SIGTERM in images printing mode";
  EXPECT_TRUE((*ended)->succeeded()) << "exit code " << (*ended)->exitCode << ", signal " << (*ended)->signal;
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  EXPECT_TRUE(settings.readDword("SOFTWARE\\QVR\\Tessaro II\\MainFrame", "zoomed"));
  EXPECT_EQ(settings.readDword(e2e::kSettingsKey, "PaperWidth"), 1600u);
  EXPECT_FALSE(WorkstationHoldsItsName());
}

TEST_F(WorkstationWindow, WithoutADisplaySaysSoAndEnds) {
  test_driver::ScopedEnv noPlatform("QT_QPA_PLATFORM", "");
  test_driver::ScopedEnv noX("DISPLAY", "");
  test_driver::ScopedEnv noWayland("WAYLAND_DISPLAY", "");
  EXPECT_EQ(Run("Tessaro", {}), kExitNoDisplay);
  // Queueing needs no display.
  EXPECT_EQ(Add(layout), kExitQueued);
}

}  // namespace
}  // namespace workstation_window
