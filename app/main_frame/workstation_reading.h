#pragma once
// What the reading windows ask of the workstation, for the reading commands and the
// calibration wizard alike: the main window's calibration chooser is refilled and the
// printer reloads its calibration when the reading changed it, and the density test's
// "Curves ..." opens the calibration curves dialog with the printer's models.

#include <functional>
#include <string>

#include "caltools/reading/density_test_dialog.h"
#include "caltools/reading/reading_host.h"

class PrinterDriver;

class WorkstationReadingHost : public caltools::ReadingHost {
 public:
  WorkstationReadingHost(PrinterDriver& driver, std::function<void()> refillChooser)
      : driver_(driver), refillChooser_(std::move(refillChooser)) {}
  void RefillCalibrationList() override { refillChooser_(); }
  std::string CurrentPrinterCalibration() override;
  void ReloadPrinterCalibration() override;

 private:
  PrinterDriver& driver_;
  std::function<void()> refillChooser_;
};

caltools::DensityTestDialog::CurvesRunner WorkstationCurvesRunner(PrinterDriver& driver);
