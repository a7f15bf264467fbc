#pragma once
// The "Print remarks" dialog: the remark text (several lines), whether remarks print,
// above or below the image, and the text height; the remark codes are listed beside it.
// A "$S" typed into the text is replaced at once by the codes of all settings. It only
// shows and reads the values; the command fills it and stores them. User-interface
// thread only.

#include <QDialog>

#include "app/options/remark_options.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;

class RemarksDialog : public QDialog {
  Q_OBJECT

 public:
  // printingModeCode: the printer tells its printing mode, so "$M" is listed;
  // transparency: the calibration has a transparent ink setting, which "$S" includes.
  RemarksDialog(const RemarkSettings& settings, bool printingModeCode, bool transparency, QWidget* parent = nullptr);

  // The values as read at OK; the text's lines separated by CR LF.
  const RemarkSettings& settings() const { return settings_; }

  void accept() override;

 private:
  void TextEdited();

  RemarkSettings settings_;
  bool transparency_;
  QPlainTextEdit* text_ = nullptr;
  QCheckBox* remarksOn_ = nullptr;
  QComboBox* position_ = nullptr;
  QComboBox* height_ = nullptr;
};
