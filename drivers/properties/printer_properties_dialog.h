#pragma once
// The printer-properties dialog of the plug-ins: a thin Qt shell over a
// printer_properties::Model. It shows the model's view after every change the operator
// makes and closes with OK only when the model accepted. Plug-ins open it on the host's
// QApplication and never create one.

#include <QDialog>

#include <array>
#include <vector>

#include "drivers/properties/printer_properties.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class PrinterPropertiesDialog : public QDialog {
 public:
  // `messages` shows refusals (a name too long, a failed ink selection).
  PrinterPropertiesDialog(printer_properties::Model& model, MessageTarget& messages, QWidget* parent = nullptr);

  void accept() override;

 private:
  void Show();

  printer_properties::Model& model_;
  MessageTarget& messages_;
  QComboBox* calibration_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* colourMode_ = nullptr;
  std::array<QComboBox*, printer_properties::kMaxHeadPositions> heads_{};
  std::array<QLabel*, printer_properties::kMaxHeadPositions> headLabels_{};
  // One of each per plug-in control; the one its kind does not use is null.
  std::vector<QComboBox*> lists_;
  std::vector<QCheckBox*> checks_;
  QPushButton* ok_ = nullptr;
};
