#pragma once
// The mask settings: the preset list, "Enable", the ten grid values, Import, Delete and
// OK; Save with its name field and Export show, and the values can be edited, once the
// operator has typed the unlocking word. The rules live in MaskSettingsLogic; this is the
// thin shell. User-interface thread only.

#include <QDialog>

#include <array>
#include <functional>
#include <string>

#include "app/guides/mask_settings_logic.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class MaskSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // `gridChanged` makes the page follow the grid. The grid outlives the dialog.
  MaskSettingsDialog(MaskGridSettings& grid, const std::string& dataFolder, std::function<void()> gridChanged,
                     QWidget* parent = nullptr);

  // The file dialogs of Import and Export (empty: Cancel); Qt's file dialogs by default.
  void setFileChoosers(std::function<QString()> importFrom, std::function<QString(const QString&)> exportTo) {
    importFrom_ = std::move(importFrom);
    exportTo_ = std::move(exportTo);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowGrid();
  void FillPresets();
  void Unlock();
  void Report(const platform::Status& status);

  MaskSettingsLogic logic_;
  std::function<QString()> importFrom_;
  std::function<QString(const QString&)> exportTo_;
  QComboBox* presets_ = nullptr;
  QCheckBox* enable_ = nullptr;
  std::array<QSpinBox*, MaskSettingsLogic::kFieldCount> fields_{};
  QLineEdit* name_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* export_ = nullptr;
};

// "Positioning mask ...": the dialog, modal.
void RunMaskSettings(MaskGridSettings& grid, const std::string& dataFolder, std::function<void()> gridChanged,
                     QWidget* parent);
