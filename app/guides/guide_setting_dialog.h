#pragma once
// The settings of one guide line: its position to a tenth of a millimetre, its snap flag,
// Delete, and snapping on or off for all lines. The rules live in GuideSettingLogic; this
// is the thin shell. User-interface thread only.

#include <QDialog>

#include "layout/guide_setting.h"

class QCheckBox;
class QLineEdit;

class GuideSettingDialog : public QDialog {
  Q_OBJECT

 public:
  // For line `index` at `position` (x of a vertical line, else y). The guide set outlives
  // the dialog.
  GuideSettingDialog(GuideState& guides, int index, float position, QWidget* parent = nullptr);

  void accept() override;

 private:
  GuideSettingLogic logic_;
  QLineEdit* value_ = nullptr;
  QCheckBox* snap_ = nullptr;
};

// A right click on a line of the rulers: its settings, modal.
void RunGuideSetting(GuideState& guides, int index, float position, QWidget* parent);
