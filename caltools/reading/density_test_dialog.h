#pragma once
// The window of the density-test reading ("Read density test"): the density test as a grid
// of colour boxes with the rows' name and limit fields, the strip switch, Curves, OK and
// Close, over DensityTestReading. Cell sizes follow the screen's available area.

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "caltools/dialogs/qt_dialog_services.h"
#include "caltools/reading/density_test_reading.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace caltools {

class ColorBox;

class DensityTestDialog : public QDialog {
  Q_OBJECT

 public:
  // Runs the calibration curves dialog on the open calibration; true after its OK.
  using CurvesRunner = std::function<bool(KLT_CLASS& calibration, QWidget* parent)>;

  // `runCurves` may be empty: the "Curves ..." button is then hidden.
  DensityTestDialog(const std::string& calibrationName, ReadingInstrument& instrument, ReadingHost& host,
                    CurvesRunner runCurves, QWidget* parent = nullptr);
  ~DensityTestDialog() override;

  DensityTestReading& logic() { return logic_; }
  // The box of a grid cell (null for row heads and without a grid).
  ColorBox* box(int index) const;
  QLineEdit* rowNameField(int row) const;
  QLineEdit* rowValueField(int row) const;
  ColorBox* spotColourBox(int row) const;
  QCheckBox* stripSwitch() const { return strips_; }

  // A tick of the reading timer (the timer calls it; a caller may tick without waiting).
  void timerFired(int id);

  void accept() override;
  void reject() override;

 private:
  void BuildGrid();
  void TakeFields();
  void Show();

  QtDialogServices services_;
  DensityTestReading logic_;
  CurvesRunner runCurves_;
  std::map<int, ColorBox*> boxes_;
  std::map<int, QLineEdit*> names_;
  std::map<int, QLineEdit*> values_;
  std::map<int, ColorBox*> spotBoxes_;
  QCheckBox* strips_ = nullptr;
};

}  // namespace caltools
