// A calibration made through its steps prints: a new calibration is created, its density
// test and calibration page are measured (synthetic measurements in place of the reading
// dialogs), steps 1 to 7 run with the gamut computed in the background, and a job of Lab
// and RGB colours goes through `printsrv` with the gamut the steps wrote.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_v600.h"
#include "calibration/store/calibration_store.h"
#include "foundation/gamut/calibration_progress.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/calibration/synthetic_calibration.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace calibration_steps_end_to_end {
namespace {

namespace fs = std::filesystem;
using test_driver::Call;

using test_driver::kPrinter;
constexpr const char* kCalibration = "E2E Steps";
constexpr int kDpi = 50;

class CalibrationStepsPrint : public e2e::ProgramFolderTest {
 protected:
  CalibrationStepsPrint()
      : ProgramFolderTest(kPrinter, kCalibration, fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {}

  void SetUp() override {
    calibration_test::SyntheticCalibration::Options o;
    o.name = kCalibration;
    o.version = 681;
    o.recordLength = test_driver::kFullRecordLength;
    o.state = 4;  // what the reading dialogs will have measured
    o.calibrationPageGrid = 9;
    std::vector<std::uint8_t> record = calibration_test::SyntheticCalibration::SettingsRecord(o);
    platform::storeLE(std::span(record), devmode::kHorizontalResolutionOffset, std::int16_t{kDpi});
    platform::storeLE(std::span(record), devmode::kVerticalResolutionOffset, std::int16_t{kDpi});

    std::unique_ptr<KLT_CLASS> made = CreateCalibration(record, 681);
    ASSERT_NE(made, nullptr) << GetCalibrationError();
    made->densityTest = calibration_test::SyntheticCalibration::MeasuredDensityTest(o);
    ASSERT_EQ(made->RunStep(1, 0), 1) << GetCalibrationError();
    ASSERT_EQ(made->RunStep(2, 0), 1) << GetCalibrationError();
    made->parms.gridSize = 9;
    ASSERT_EQ(made->RunStep(3, 0), 1) << GetCalibrationError();
    made->calibrationPage = calibration_test::SyntheticCalibration::MeasuredCalibrationPage(o);
    ASSERT_EQ(made->RunStep(4, 0), 1) << GetCalibrationError();
    ASSERT_EQ(made->RunStep(5, 0), 0) << GetCalibrationError();
    int percent = 0;
    ASSERT_TRUE(e2e::WaitFor([&] { return made->GetProgress(percent) != kProgressBusy; }, std::chrono::minutes(3)));
    ASSERT_EQ(made->GetProgress(percent), kProgressDone) << GetCalibrationError();
    ASSERT_EQ(made->RunStep(6, 0), 1) << GetCalibrationError();
    ASSERT_EQ(made->RunStep(7, 0), 1) << GetCalibrationError();
    CloseCalibration(std::move(made));
    // A colour inside the new gamut (the Lab the calibration gives a mid grey-blue) and
    // the inks it converts to in this process.
    std::unique_ptr<KLT_CLASS> reopened = OpenCalibration(kCalibration, 4);
    ASSERT_NE(reopened, nullptr) << GetCalibrationError();
    ASSERT_EQ(reopened->DeviceToLab(110, 120, 150, lab[0], lab[1], lab[2]), 1);
    for (float& value : lab) value = std::round(value * 10.0F) / 10.0F;
    EXPECT_EQ(reopened->LabToInks(lab[0], lab[1], lab[2], expectedInks), 0) << "outside the gamut";
    EXPECT_GT(expectedInks[0] + expectedInks[1] + expectedInks[2] + expectedInks[3], 0);
    CloseCalibration(std::move(reopened));
  }

  std::array<float, 3> lab{};
  std::array<std::uint8_t, 4> expectedInks{};

  test_driver::CallLog calls;
};

TEST_F(CalibrationStepsPrint, AJobPrintsWithTheGamutTheStepsWrote) {
  ASSERT_TRUE(fs::exists(calibration_test::CalibrationFolder(kCalibration) / "gamut"));
  // The Lab colour beside an RGB colour, 20 mm each.
  char labValues[64];
  std::snprintf(labValues, sizeof labValues, "%.1f,%.1f,%.1f", lab[0], lab[1], lab[2]);
  const fs::path layout = root.writeFile("spool/Steps.ldf",
                                         std::string("VX2_LAYOUT_V1\r\n"
                                                     "COLOR:0.000000,0.000000,20.000000,20.000000,LAB,") +
                                             labValues +
                                             ",\r\n"
                                             "COLOR:20.000000,0.000000,20.000000,20.000000,RGB,200,40,40,\r\n");
  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  ASSERT_EQ(JobLog()[0].result, "OK");

  std::vector<Call> lines;
  for (const Call& call : calls.calls()) {
    if (call.name == "StartPrinterPage") lines.clear();
    if (call.name == "SendPrinterLine") lines.push_back(call);
  }
  ASSERT_GT(lines.size(), 20u);
  const std::vector<std::uint8_t> pixels = test_driver::HexBytes(lines[20].args[1]);
  auto inkAt = [&](double x, std::size_t channel) {
    const std::size_t at = static_cast<std::size_t>(x * kDpi / 25.4) * expectedInks.size() + channel;
    return at < pixels.size() ? static_cast<int>(pixels[at]) : -1;
  };
  // The Lab patch prints the inks the calibration's gamut gives; the RGB patch prints ink.
  int rgbInk = 0;
  for (std::size_t c = 0; c < expectedInks.size(); ++c) {
    EXPECT_EQ(inkAt(10, c), expectedInks[c]) << "channel " << c;
    rgbInk += inkAt(30, c);
  }
  EXPECT_GT(rgbInk, 0);
}

}  // namespace
}  // namespace calibration_steps_end_to_end
