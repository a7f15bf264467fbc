#pragma once
// The curve editor's dialog ("Curves"): the radio buttons of the three types, the Gamma,
// Rounding, Contrast and Bleed point sliders with their values, and the curve window,
// bound to CurveEditorLogic. The caller sets the logic up before exec() and reads the
// result from it after OK.

#include <QDialog>

#include <array>

#include "caltools/curves/curve_editor_logic.h"

class CurveWidget;
class QLabel;
class QRadioButton;
class QSlider;

class CurveEditorDialog : public QDialog {
  Q_OBJECT

 public:
  // The logic must be set up (CurveEditorLogic::Setup) and outlive the dialog.
  CurveEditorDialog(CurveEditorLogic& logic, QWidget* parent = nullptr);

  CurveWidget* curves() const { return curves_; }

 private:
  void ShowSlider(CurveEditorLogic::Slider which);

  CurveEditorLogic& logic_;
  CurveWidget* curves_ = nullptr;
  std::array<QRadioButton*, 3> types_{};
  std::array<QSlider*, 4> sliders_{};
  std::array<QLabel*, 4> values_{};
};
