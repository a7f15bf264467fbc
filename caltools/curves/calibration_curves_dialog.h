#pragma once
// The calibration curves dialog ("Curves") bound to CalibrationCurvesLogic: the colour list
// (Name, Custom, Lmax), the "Readings"/"Curves" set, the Rounding, Bleed point and
// Contrast sliders with their values, "Use custom correction", the correction commands
// and the curve window. "Import all curves" asks for the source calibration with
// CurveSourceDialog. OK writes the curves through the logic.

#include <QDialog>

#include <array>
#include <memory>

#include "caltools/curves/calibration_curves_logic.h"
#include "caltools/dialogs/qt_dialog_services.h"

class CurveWidget;
class KLT_CLASS;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTreeWidget;

class CalibrationCurvesDialog : public QDialog {
  Q_OBJECT

 public:
  // The calibration stays the caller's: it must outlive the dialog, and is closed by the
  // caller. `models` is the current plug-in's model table for the import source (may be
  // null).
  CalibrationCurvesDialog(KLT_CLASS& calibration, const PrinterListEntry* models, QWidget* parent = nullptr);
  ~CalibrationCurvesDialog() override;

  CalibrationCurvesLogic& logic() { return logic_; }
  CurveWidget* curves() const { return curves_; }

  void accept() override;

 private:
  void BuildControls();
  void ShowControls();
  void ShowSlider(CalibrationCurvesLogic::Slider which);
  void ImportAll();

  caltools::QtDialogServices services_;
  CalibrationCurvesLogic logic_;
  const PrinterListEntry* models_;
  CurveWidget* curves_ = nullptr;
  QTreeWidget* colours_ = nullptr;
  QComboBox* set_ = nullptr;
  QCheckBox* useCustom_ = nullptr;
  QPushButton* follow_ = nullptr;
  std::array<QSlider*, 3> sliders_{};
  std::array<QLabel*, 3> values_{};
};
