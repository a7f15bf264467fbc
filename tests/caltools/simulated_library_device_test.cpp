// The library instruments of the workstation, where no maker library exists: both models
// read a sheet through the simulated device named in the settings, or find no instrument.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "caltools/instrument_calls.h"
#include "caltools/instrument_state.h"
#include "caltools/library/library_instrument_calls.h"
#include "caltools/library/simulated_bindings.h"
#include "caltools/library/simulated_library_device.h"
#include "platform/settings_store.h"
#include "tests/caltools/simulated_instrument.h"
#include "tests/support/instruments/instrument_models.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace caltools_test {
namespace {

using namespace caltools;

using instrument_test::kEyeOne;
using instrument_test::kI1Pro3;

class SimulatedLibraryTest : public testing::Test {
 protected:
  // Like SimulatedInstrumentTest, the layer reads `now` as its clock, but pauses are discarded
  // instead of recorded.
  SimulatedLibraryTest() {
    ResetSpectroState();
    SetSpectroClock({[this] { return now; }, [](std::chrono::milliseconds) {}});
  }
  ~SimulatedLibraryTest() override {
    ResetSpectroState();
    SetSpectroBeepSink(nullptr);
    // Removes the three simulation settings so that a sheet named in one case does not make the
    // next case find an instrument.
    for (const char* value : {"SheetFile", "PressIntervalMs", "DeviceType"})
      (void)store.deleteValue(kSimulationSettingsKey, value);
  }

  // The workstation's sheet setting, pressing itself every millisecond.
  void nameSheet(const simulation::Sheet& sheet) {
    const std::filesystem::path file = folder.path() / "sheet.txt";
    ASSERT_TRUE(simulation::WriteSheetFile(file, sheet));
    ASSERT_TRUE(store.setString(kSimulationSettingsKey, "SheetFile", file.string()).ok());
    // An interval of 1 ms makes the device press itself, so readings arrive without the test
    // pressing.
    ASSERT_TRUE(store.setDword(kSimulationSettingsKey, "PressIntervalMs", 1).ok());
  }

  // A device of the test's own: it presses only when told, its clock is `deviceMs`.
  std::shared_ptr<SimulatedLibraryDevice> ownDevice(const simulation::Sheet& sheet, std::string type) {
    // The clock lambda reads `deviceMs` on each call, so advancing that atomic moves the device's
    // clock.
    return std::make_shared<SimulatedLibraryDevice>(
        SimulatedDeviceSetup{[sheet] { return sheet; }, std::move(type), [this] { return deviceMs.load(); }, 0});
  }

  std::int64_t now = 9'000'000;
  std::atomic<std::int64_t> deviceMs{1'000'000};
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  test_support::ScratchFolder folder;
};

TEST_F(SimulatedLibraryTest, WithoutASheetNeitherModelFindsAnInstrument) {
  for (const char* model : {kEyeOne, kI1Pro3}) {
    testing::internal::CaptureStdout();
    // OpenSpectro returns 0 when it finds no instrument and -1 when it opens one.
    EXPECT_EQ(OpenSpectro(model, 1, kSpectroSpot), 0) << model;
    const std::string printed = testing::internal::GetCapturedStdout();
    // The pointer is wrapped in a std::string so the comparison is by text. Only the kEyeOne model
    // is expected to print the library's error.
    if (model == std::string(kEyeOne)) {
      EXPECT_EQ(printed, "no instrument connected\n") << "the library's last error";
    }
  }
  // A sheet named later is found at the next open.
  nameSheet(SmallSheet());
  // No fixture reset happens in between, so this checks that the setting is read again at open.
  EXPECT_EQ(OpenSpectro(kI1Pro3, 1, kSpectroSpot), -1);
}

TEST_F(SimulatedLibraryTest, SpotReadingsAreTheSheetsSpectra) {
  const simulation::Sheet sheet = SmallSheet();
  nameSheet(sheet);
  for (const char* model : {kEyeOne, kI1Pro3}) {
    SCOPED_TRACE(model);
    ASSERT_EQ(OpenSpectro(model, 1, kSpectroSpot), -1);
    ASSERT_EQ(CalibrateSpectro(), 1);
    for (const Spectrum& patch : sheet.patches) {
      float record[16] = {};
      // Polls until the self-pressing device has delivered the next patch, when MeasureSpectro
      // returns 1. Patches arrive in sheet order, and the tolerance is relative to each value.
      ASSERT_TRUE(test_support::WaitFor([&] { return MeasureSpectro(record) == 1; }));
      for (std::size_t k = 0; k < patch.size(); ++k) EXPECT_NEAR(record[k], patch[k], 1e-4 * patch[k]) << k;
    }
    // Closing lets the next model in the loop open afresh.
    CloseSpectro();
  }
}

TEST_F(SimulatedLibraryTest, AStripOfThePatchesPerLineAtEveryPressWithABeep) {
  const simulation::Sheet sheet = SmallSheet();
  const auto device = ownDevice(sheet, "i1Pro3");
  // No library is given for the first model; the i1Pro3 library is bound to the test's own device.
  SetSpectroLibraries(nullptr, SimulatedI1Pro3(device));
  std::atomic<int> beeps = 0;
  SetSpectroBeepSink([&](const std::vector<Tone>&) { ++beeps; });
  ASSERT_EQ(OpenSpectro(kI1Pro3, 1, kSpectroSpot), -1);
  // Scan mode 3 makes one press read a strip of three patches.
  ASSERT_EQ(SetSpectroScanMode(3), 0);
  EXPECT_EQ(MeasureSpectro(nullptr), 0) << "not pressed";
  // The press runs on another thread and is joined, so the beep count is settled before it is
  // checked.
  std::thread([&] { device->Press(); }).join();
  EXPECT_EQ(beeps, 1);
  for (int pending = 3; pending >= 1; --pending) {
    float record[16] = {};
    // The result counts the readings still pending, including this one: 3, 2, 1 give patches 0, 1,
    // 2. For example, pending = 3 reads patches[0].
    EXPECT_EQ(MeasureSpectro(record), pending);
    EXPECT_NEAR(record[8], sheet.patches[static_cast<std::size_t>(3 - pending)][8], 1e-3);
  }
  EXPECT_EQ(MeasureSpectro(nullptr), 0);
  EXPECT_EQ(device->PatchesRead(), 3);
}

TEST_F(SimulatedLibraryTest, TheCalibrationExpiresByTheDevicesOwnClock) {
  const auto device = ownDevice(SmallSheet(), "i1Pro3");
  SetSpectroLibraries(nullptr, SimulatedI1Pro3(device));
  ASSERT_EQ(OpenSpectro(kI1Pro3, 1, kSpectroSpot), -1);
  EXPECT_EQ(NeedsSpectroCalibration(), 1) << "never calibrated";
  ASSERT_EQ(CalibrateSpectro(), 1);
  // Moving the layer's clock by 600 s must not affect expiry, because only the device clock
  // counts.
  now += 600;
  // 899 s elapsed with 901 s left implies a life of 1800 s. Calibration is needed again once 900 s
  // or less remain.
  deviceMs += 899'000;  // 901 s left
  EXPECT_EQ(NeedsSpectroCalibration(), 0);
  deviceMs += 1'000;  // 900 s left
  EXPECT_EQ(NeedsSpectroCalibration(), 1);
}

TEST_F(SimulatedLibraryTest, AnEyeOneDisplayReadsTheSheetsColour) {
  const simulation::Sheet sheet = SmallSheet();
  nameSheet(sheet);
  ASSERT_TRUE(store.setString(kSimulationSettingsKey, "DeviceType", "EyeOneDisplay").ok());
  ASSERT_EQ(OpenSpectro(kEyeOne, 1, kSpectroEmission), -1);
  // A display device needs no calibration and gives a reading at once.
  EXPECT_EQ(IsSpectroDisplayDevice(), 1);
  EXPECT_EQ(NeedsSpectroCalibration(), 0);
  ASSERT_EQ(MeasureSpectro(nullptr), 1);
  float L, a, b, expectedL, expectedA, expectedB;
  GetSpectroLab(&L, &a, &b);
  // The reading is compared with the Lab values of the sheet's first patch.
  SpectrumToLab(sheet.patches[0], expectedL, expectedA, expectedB);
  EXPECT_NEAR(L, expectedL, 1e-3);
  EXPECT_NEAR(a, expectedA, 1e-3);
  EXPECT_NEAR(b, expectedB, 1e-3);
}

}  // namespace
}  // namespace caltools_test
