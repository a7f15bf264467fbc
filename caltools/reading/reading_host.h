#pragma once
// What the reading dialogs ask of the main window after a calibration changed: the
// calibration selector shows the calibration's new step, and the printer reloads the
// calibration it prints with when that is the one that changed.

#include <string>

namespace caltools {

class ReadingHost {
 public:
  virtual ~ReadingHost() = default;
  // Lists the calibrations again in the main window's selector, keeping the current one.
  virtual void RefillCalibrationList() = 0;
  // The name of the calibration the current printer prints with (empty: none).
  virtual std::string CurrentPrinterCalibration() = 0;
  // Loads the current printer's calibration again from its folder.
  virtual void ReloadPrinterCalibration() = 0;
};

}  // namespace caltools
