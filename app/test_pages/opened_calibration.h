#pragma once
// A calibration object that is closed through the calibration factory on every path, for
// the test pages and the colour calibration page dialog, which open calibrations for the
// length of one operation or one dialog.

#include <memory>

#include "calibration/factory/calibration_factory.h"

struct CalibrationCloser {
  void operator()(KLT_CLASS* calibration) const { CloseCalibration(std::unique_ptr<KLT_CLASS>(calibration)); }
};
using OpenedCalibration = std::unique_ptr<KLT_CLASS, CalibrationCloser>;

inline OpenedCalibration Adopt(std::unique_ptr<KLT_CLASS> calibration) {
  return OpenedCalibration(calibration.release());
}
