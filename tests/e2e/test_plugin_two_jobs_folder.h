#pragma once
// A program folder printing through the test plug-in, which records every call, with two
// small layouts ready to queue: for the end-to-end tests that follow one job's page and
// the job behind it.

#include <filesystem>
#include <string>

#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace e2e {

class TestPluginTwoJobsFolder : public ProgramFolderTest {
 protected:
  explicit TestPluginTwoJobsFolder(const std::string& calibrationName)
      : ProgramFolderTest(test_driver::kPrinter, calibrationName,
                          std::filesystem::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {
    calibration_test::SyntheticCalibration::Options calibration;
    calibration.name = calibrationName;
    calibration.recordLength = test_driver::kFullRecordLength;
    calibration_test::SyntheticCalibration::Write(calibration);
    // Four 5 mm squares, one under the other: a page of 567 lines at 720 dpi.
    first = root.writeFile("spool/First.ldf", ChannelBandLayout(4, 5));
    second = root.writeFile("spool/Second.ldf", ChannelBandLayout(4, 5));
  }

  test_driver::CallLog calls;
  std::filesystem::path first;
  std::filesystem::path second;
};

}  // namespace e2e
