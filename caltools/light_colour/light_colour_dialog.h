#pragma once
// The light colour options dialog: the start, peak and end of the dark and the light ink
// of one channel, each as a position and a density in percent, with both curves drawn as
// the numbers are typed. The rules live in LightColourLogic; this is the thin shell.
// User-interface thread only.

#include <QDialog>

#include <array>

#include "caltools/light_colour/light_colour_logic.h"

class CurveWidget;
class KLT_CLASS;
class QLineEdit;

class LightColourDialog : public QDialog {
  Q_OBJECT

 public:
  explicit LightColourDialog(LightColourLogic logic, QWidget* parent = nullptr);

  void accept() override;

 private:
  void Typed(MixField field);
  void Left(MixField field);
  void EnterPressed();
  void ShowFields();

  LightColourLogic logic_;
  std::array<QLineEdit*, kMixFieldCount> fields_{};
  CurveWidget* curves_ = nullptr;
};

// The calibration wizard's light colour options for one channel: OK writes the values
// into the calibration's mix records (true), Cancel leaves them (false). A channel the
// calibration lacks, or whose inks name no mix record, is refused with the reason.
platform::Result<bool> RunLightColourDialog(KLT_CLASS& calibration, int channel, QWidget* parent);
