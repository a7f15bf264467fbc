#pragma once
// The wizard's curve window of the extra-black ramps: a grey diagonal for reference and,
// for every ink after the first, its ramp in the ink's display colour (zero up to the
// levels' share of the range, rising to the ink's percentage at 255), drawn as straight
// lines on black. The points cannot be dragged: the ramps follow the extra-black fields.
// User-interface thread only.

#include "caltools/curves/curve_widget.h"
#include "caltools/wizard/calibration_wizard.h"

class WizardRampWindow : public CurveWidget {
  Q_OBJECT

 public:
  // A window of this size (the placeholder's rectangle in the dialog).
  WizardRampWindow(int width, int height, QWidget* parent = nullptr);

  // The diagonal and one ramp per ink after the first, as the wizard holds them now.
  void ShowInks(caltools::CalibrationWizard& wizard);
  // After an ink's extra-black field changed.
  void UpdateRamp(const caltools::CalibrationWizard& wizard, int ink);
  // After the levels field changed: every ramp moves.
  void UpdateRamps(const caltools::CalibrationWizard& wizard);

  // The slot of an ink's ramp in the model; the diagonal is slot 0.
  static int SlotOf(int ink) { return ink; }

 private:
  int inkCount_ = 0;
};
