#pragma once
// The calibration picker's window ("Printer calibration": a combo box, OK once an item is
// selected, Cancel) and the chart-name window ("Insert the new chart name").

#include <QDialog>
#include <string>

#include "caltools/calibration_picker/calibration_picker.h"
#include "caltools/dialogs/qt_dialog_services.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace caltools {

class CalibrationPickerDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CalibrationPickerDialog(QWidget* parent = nullptr);

  // Lists the store's calibrations that pass the filter, with `currentCalibration`
  // selected when it passes, and runs the window; true after OK, the choice in
  // chosenName(). Without a calibration in the store, false after the message.
  bool SelectCalibration(const std::string& currentCalibration, CalibrationFilter filter);
  std::string chosenName() const { return picker_.chosenName(); }

  QComboBox* calibrations() const { return combo_; }
  QPushButton* okButton() const { return ok_; }

  // Fills the window without running it (SelectCalibration does both).
  bool Prepare(const std::string& currentCalibration, CalibrationFilter filter);

 private:
  QtDialogServices services_;
  CalibrationPicker picker_;
  QComboBox* combo_ = nullptr;
  QPushButton* ok_ = nullptr;
};

class ChartNameDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ChartNameDialog(QWidget* parent = nullptr);
  std::string chartName() const;
  QLineEdit* nameField() const { return name_; }

 private:
  QLineEdit* name_ = nullptr;
};

}  // namespace caltools
