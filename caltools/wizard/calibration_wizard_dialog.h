#pragma once
// "Calibration": the window in which the operator carries a calibration through its steps,
// a thin shell over CalibrationWizard. One row of controls per ink (name, maximum density,
// curve, mixing options, linearisation, extra black), the chart detail and sizes, ink limit
// and UCR level, the two step numbers, Lock step and Unlock step, and the buttons that
// print and read the density test and the colour calibration page and print the
// evaluation test. Everything the window reaches outside itself (printer, instrument,
// reading windows, opening the calibration again) comes in through WizardRunContext, so
// tests run it offscreen with recording stand-ins.

#include <QDialog>

#include <array>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "caltools/reading/density_test_dialog.h"
#include "caltools/reading/reading_host.h"
#include "caltools/reading/reading_instrument.h"
#include "caltools/wizard/calibration_wizard.h"
#include "caltools/wizard/wizard_edit_runs.h"
#include "caltools/wizard/wizard_instrument.h"
#include "caltools/wizard/wizard_printing.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class EditGrabField;
class WizardRampWindow;

namespace caltools {

// What the wizard's window needs of the workstation around it. The references outlive
// the window.
struct WizardRunContext {
  WizardPrinter& printer;
  // Gets the configured instrument ready before a reading window runs, and closes it after.
  WizardInstrument& instrument;
  // What the reading windows read with, and whom they tell that a calibration changed.
  ReadingInstrument& readingInstrument;
  ReadingHost& readingHost;
  // "Curves ..." of the density-test reading window; empty hides that button.
  DensityTestDialog::CurvesRunner runCurves;
  // The printable width of the page layout, whole millimetres.
  int pageWidthMm = 0;
  // Where Curves/UCR/<name> is looked for on OK: the data folder, then the program folder.
  std::filesystem::path dataFolder;
  std::filesystem::path programFolder;
  // Opens the calibration again by name after a density reading, and gives an object back.
  // Empty: opened from its folder and closed through the calibration factory.
  CalibrationWizard::CalibrationOpener open;
  CalibrationWizard::CalibrationCloser close;
  // The local time the colour calibration page's title shows. Empty: the clock's.
  std::function<std::tm()> localTime;
  // "Curve" and "Mixing options" of an ink row, run modally. Empty: the curve editor and
  // the light colour options.
  CurveEditorRunner runCurveEditor;
  MixingRunner runMixing;
  // Runs the reading window of a sheet on the named calibration, modally. Empty: the
  // density-test and chart reading windows over `readingInstrument` and `readingHost`.
  std::function<void(WizardReading reading, const std::string& calibrationName, QWidget* parent)> runReading;
  // The window's message boxes and wait cursor; null: the desktop's.
  DialogServices* services = nullptr;
};

enum class WizardButton {
  kPrintDensityTest,
  kReadDensityTest,
  kPrintColourPage,
  kReadColourPage,
  kPrintEvaluationTest,
  kLockStep,
  kUnlockStep,
  kOk,
  kCancel,
};

class CalibrationWizardDialog : public QDialog {
  Q_OBJECT

 public:
  // `calibration` is the caller's slot: each reading puts the newly opened object in
  // it, and the caller closes whatever it holds when the window has ended. Opening backs
  // up the calibration's files (Cancel restores them) and sets its grid from the detail.
  CalibrationWizardDialog(std::unique_ptr<KLT_CLASS>& calibration, WizardRunContext& context,
                          QWidget* parent = nullptr);
  ~CalibrationWizardDialog() override;

  CalibrationWizard& wizard() { return wizard_; }

  // One ink's controls, in ink order.
  struct InkRow {
    QLineEdit* name = nullptr;
    QLineEdit* maxDensity = nullptr;
    QPushButton* curve = nullptr;
    QPushButton* mixing = nullptr;  // shown for an ink with light inks to mix
    QLabel* linearisation = nullptr;
    EditGrabField* extraBlack = nullptr;  // null for the first ink
  };
  int inkRowCount() const { return static_cast<int>(rows_.size()); }
  const InkRow& inkRow(int ink) const { return rows_.at(static_cast<std::size_t>(ink)); }

  QPushButton* button(WizardButton which) const;
  QComboBox* inkLimitBox() const { return inkLimit_; }
  QComboBox* ucrBox() const { return ucr_; }
  QComboBox* detailBox() const { return detail_; }
  QSpinBox* xSizeField() const { return xSize_; }
  QSpinBox* ySizeField() const { return ySize_; }
  QSpinBox* xMarginField() const { return xMargin_; }
  QCheckBox* i1ShapeBox() const { return i1Shape_; }
  EditGrabField* extraBlackLevelsField() const { return levels_; }
  WizardRampWindow* rampWindow() const { return ramps_; }
  QLabel* totalSizeText() const { return totalSize_; }
  QLabel* maximumWidthText() const { return maximumWidth_; }
  // The step display: the working step and the calibration's step, as " %d ".
  QLabel* workingStepText() const { return workingStep_; }
  QLabel* calibrationStepText() const { return calibrationStep_; }

  // OK: the settings are stored and the calibration saved; a failing save shows the
  // calibration's error text and keeps the window open.
  void accept() override;
  // Cancel: the calibration's files as they were when the window opened.
  void reject() override;

 protected:
  // Enter moves to the next control, as the form has always done; only the OK button ends it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildInkRows(QGridLayout* grid);
  void RefreshControls();
  void ShowSizes();
  void TakeFields();
  void DetailChosen(int detail);
  void ExtraBlackChanged(int ink);
  void LevelsChanged();
  void EditCurve(int ink);
  void EditMixing(int ink);
  void ReadSheet(WizardReading reading);
  void PrintDensityTest();
  void PrintColourPage();
  void PrintEvaluationTest();

  std::unique_ptr<KLT_CLASS>& held_;
  WizardRunContext& context_;
  std::unique_ptr<DialogServices> ownServices_;
  DialogServices& services_;
  CalibrationWizard wizard_;
  std::vector<InkRow> rows_;
  std::array<QPushButton*, 9> buttons_{};
  QComboBox* inkLimit_ = nullptr;
  QComboBox* ucr_ = nullptr;
  QComboBox* detail_ = nullptr;
  QSpinBox* xSize_ = nullptr;
  QSpinBox* ySize_ = nullptr;
  QSpinBox* xMargin_ = nullptr;
  QCheckBox* i1Shape_ = nullptr;
  EditGrabField* levels_ = nullptr;
  WizardRampWindow* ramps_ = nullptr;
  QLabel* totalSize_ = nullptr;
  QLabel* maximumWidth_ = nullptr;
  QLabel* workingStep_ = nullptr;
  QLabel* calibrationStep_ = nullptr;
  bool showing_ = false;  // fields being set from the logic: their change signals are not the operator's
};

// Runs the wizard modally on the caller's calibration: QDialog::Accepted after OK,
// QDialog::Rejected after Cancel. The caller closes what `calibration` holds afterwards.
int RunCalibrationWizard(QWidget* parent, std::unique_ptr<KLT_CLASS>& calibration, WizardRunContext& context);

}  // namespace caltools
