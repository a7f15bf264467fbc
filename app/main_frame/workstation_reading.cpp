/*
 * Connects the reading windows to the printer driver: the host reads and reselects the driver's
 * calibration, and the curves runner opens the calibration curves dialog modally.
 */
#include "app/main_frame/workstation_reading.h"

#include "app/printer/printer_driver.h"
#include "caltools/curves/calibration_curves_dialog.h"

std::string WorkstationReadingHost::CurrentPrinterCalibration() { return driver_.calibrationName(); }

void WorkstationReadingHost::ReloadPrinterCalibration() { driver_.SelectCalibration(driver_.calibrationName(), true); }

caltools::DensityTestDialog::CurvesRunner WorkstationCurvesRunner(PrinterDriver& driver) {
  const PrinterListEntry* models = driver.modelTable();
  // Captures the model table pointer, not the driver. Returns true only when the dialog is
  // accepted.
  return [models](KLT_CLASS& calibration, QWidget* parent) {
    CalibrationCurvesDialog curves(calibration, models, parent);
    return curves.exec() == QDialog::Accepted;
  };
}
