/*
 * Fills synthetic calibration options for engraving: the given name and record length, one black
 * and two engraving inks, and the driver's engraving mode.
 */
#include "tests/support/calibration/engraving_calibration.h"

#include "foundation/records/driver_devmode.h"

namespace calibration_test {

SyntheticCalibration::Options EngravingCalibrationOptions(const std::string& name, std::size_t recordLength) {
  SyntheticCalibration::Options options;
  options.name = name;
  options.inks = {"Black", "Engraving", "Engraving"};
  options.mode = devmode::kModeEngraving;
  options.recordLength = recordLength;
  return options;
}

}  // namespace calibration_test
