/*
 * Opens the named calibration and runs the curves dialog modally on it. The inner scope destroys
 * the dialog, which holds a reference to the calibration, before CloseCalibration takes ownership
 * of it back.
 */
#include "caltools/curves/curve_commands.h"

#include <QMessageBox>

#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "caltools/curves/calibration_curves_dialog.h"

void RunCalibrationCurves(std::string_view calibrationName, const PrinterListEntry* models, QWidget* parent) {
  if (calibrationName.empty()) return;
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(calibrationName, 4);
  if (calibration == nullptr) {
    QMessageBox::warning(parent, QString(), QString::fromStdString(GetCalibrationError()));
    return;
  }
  {
    CalibrationCurvesDialog dialog(*calibration, models, parent);
    dialog.exec();
  }
  CloseCalibration(std::move(calibration));
}
