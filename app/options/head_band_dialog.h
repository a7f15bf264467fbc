#pragma once
// The "Print head band" dialog: the band on or off, its top, left and right sizes and
// margins, the ruler and the density. Clicking "Enable" changes the page width at once
// (HeadBandLogic). It only shows and reads the values; the command stores them at OK and
// puts the page width back at Cancel. User-interface thread only.

#include <QDialog>

#include <array>
#include <optional>

#include "app/options/head_band.h"

class QCheckBox;
class QLineEdit;

class HeadBandDialog : public QDialog {
  Q_OBJECT

 public:
  // The logic (and its page) outlive the dialog.
  explicit HeadBandDialog(HeadBandLogic& logic, QWidget* parent = nullptr);

  // The values as read at OK.
  const HeadBandSettings& settings() const { return settings_; }

  void accept() override;

 private:
  // The values as typed now; nothing, after the message, when a field holds no number.
  std::optional<HeadBandSettings> Typed();
  void EnableClicked();

  HeadBandLogic& logic_;
  HeadBandSettings settings_;
  QCheckBox* enable_ = nullptr;
  std::array<QLineEdit*, 6> sizes_{};  // sizes top, left, right, then margins top, left, right
  QCheckBox* ruler_ = nullptr;
  QLineEdit* density_ = nullptr;
};
