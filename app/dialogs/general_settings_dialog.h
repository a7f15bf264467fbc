#pragma once
// The "General settings" dialog over GeneralSettingsLogic: the layout values, the
// customer (through the customer list), the ink price and cost warning, and the HTTP
// service panel.

#include <QDialog>

#include <functional>

#include "app/dialogs/general_settings_logic.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class HttpServicePanel;

class GeneralSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // `chooseCustomer` runs the customer list modally (it stores its own choice).
  GeneralSettingsDialog(LayoutView& page, int unit, double mediaWidth, platform::SettingsStore& settings,
                        HttpServiceControl& service, std::function<void()> chooseCustomer, QWidget* parent = nullptr);

  const GeneralSettingsLogic& logic() const { return logic_; }
  HttpServicePanel* servicePanel() const { return panel_; }

 private:
  void ShowValues();
  void OnOK();

  GeneralSettingsLogic logic_;
  std::function<void()> chooseCustomer_;
  QCheckBox* repeatPadding_ = nullptr;
  QSpinBox* spaceAfter_ = nullptr;
  QComboBox* unit_ = nullptr;
  QSpinBox* printingWidth_ = nullptr;
  QLabel* customer_ = nullptr;
  QCheckBox* askEveryPrinting_ = nullptr;
  QSpinBox* inkPrice_ = nullptr;
  QDoubleSpinBox* costWarning_ = nullptr;
  HttpServicePanel* panel_ = nullptr;
};
