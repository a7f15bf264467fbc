#pragma once
// The transparent ink dialog: the mixing mode, a "Link to" box and a "Show curve" button
// per channel (at most eight), the link curves in a curve window and the maximum
// concentration. The rules live in TransparencyLogic; this is the thin shell.
// User-interface thread only.

#include <QDialog>

#include <array>

#include "app/dialogs/transparency_logic.h"

class CurveWidget;
class KLT_CLASS;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class TransparencyDialog : public QDialog {
  Q_OBJECT

 public:
  // The calibration outlives the dialog; see TransparencyLogic for `editable`.
  TransparencyDialog(KLT_CLASS& calibration, bool editable, QWidget* parent = nullptr);

  void accept() override;

 private:
  void ApplyModeRule();
  void ShowCurve(int channel);

  TransparencyLogic logic_;
  QComboBox* mode_ = nullptr;
  std::array<QCheckBox*, TransparencyLogic::kChannels> links_{};
  std::array<QRadioButton*, TransparencyLogic::kChannels> shown_{};
  CurveWidget* curves_ = nullptr;
  QLineEdit* concentration_ = nullptr;
};

// Before the density test of a calibration with a transparent ink (editable) and from the
// advanced calibration settings: true when the operator pressed OK and the settings were
// saved, false on Cancel (the density test is then not printed).
bool RunTransparencyDialog(KLT_CLASS& calibration, bool editable, QWidget* parent);
