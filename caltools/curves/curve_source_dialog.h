#pragma once
// "Select source": the calibration whose curves "Import all curves" copies, chosen from
// the calibrations with the same inks.

#include <QDialog>

#include <string>

#include "foundation/inks/ink_set_helpers.h"

class QComboBox;

class CurveSourceDialog : public QDialog {
  Q_OBJECT

 public:
  CurveSourceDialog(const ComboItems& choices, QWidget* parent = nullptr);

  // The calibration chosen (the combo's text).
  std::string sourceName() const;

 private:
  QComboBox* names_ = nullptr;
};
