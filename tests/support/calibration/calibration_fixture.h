#pragma once
// The fixture of tests that make calibration folders: every test starts and ends with an
// empty calibration root and an empty last-error text.

#include <gtest/gtest.h>

#include "calibration/store/calibration_store.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace calibration_test {

class CalibrationFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

 private:
  static void Reset() {
    RemoveAllCalibrations();
    ClearCalibrationError();
  }
};

}  // namespace calibration_test
