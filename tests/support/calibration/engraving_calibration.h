#pragma once
// A synthetic engraving calibration: a black ink and two engraving inks. The calibration
// prints its engraving inks as its one channel, and a job printed with it makes every
// image of its layout a separation.

#include <cstddef>
#include <string>

#include "tests/support/calibration/synthetic_calibration.h"

namespace calibration_test {

// The options of an engraving calibration `name` whose settings record is
// `recordLength` bytes long (the plug-in's record length).
SyntheticCalibration::Options EngravingCalibrationOptions(const std::string& name, std::size_t recordLength = 252);

}  // namespace calibration_test
