#pragma once
// The "Print color chips" dialog: chips and codes on or off, chip size, position, code
// format, code height and the three chip flags of ChipSettings. It only shows and reads
// the values; the command fills it and stores them. User-interface thread only.

#include <QDialog>

#include "app/options/chip_options.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class ChipOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ChipOptionsDialog(const ChipSettings& settings, QWidget* parent = nullptr);

  // The values as read at OK.
  const ChipSettings& settings() const { return settings_; }

  // Reads the fields; a size that is no number or lies out of range keeps the dialog open.
  void accept() override;

 private:
  ChipSettings settings_;
  QCheckBox* chipsOn_ = nullptr;
  QLineEdit* width_ = nullptr;
  QLineEdit* height_ = nullptr;
  QCheckBox* codesOn_ = nullptr;
  QComboBox* position_ = nullptr;
  QComboBox* codeFormat_ = nullptr;
  QComboBox* codeHeight_ = nullptr;
  QCheckBox* repeat_ = nullptr;
  QCheckBox* layerNumbers_ = nullptr;
  QCheckBox* notSigned_ = nullptr;
};
