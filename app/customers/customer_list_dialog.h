#pragma once
// The "Customer" window: the customer list with "_None_" first, a new name with "Add to
// list", "Delete current", "Ask every printing" and OK, over CustomerListLogic.

#include <QDialog>

#include <string>

#include "app/customers/customer_list.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CustomerListDialog : public QDialog, private CustomerListHost {
  Q_OBJECT

 public:
  CustomerListDialog(std::string dataFolder, platform::SettingsStore& settings, QWidget* parent = nullptr);

  const CustomerListLogic& logic() const { return logic_; }

  // Runs the dialog modally: the chosen customer, which after Cancel is the one it
  // opened with.
  static std::string Ask(std::string dataFolder, platform::SettingsStore& settings, QWidget* parent = nullptr);

 private:
  void showWarning(std::string_view text) override;
  bool askYesNo(std::string_view question) override;
  void showError(std::string_view text) override;
  void ShowList();

  CustomerListLogic logic_;
  QComboBox* list_ = nullptr;
  QLineEdit* newName_ = nullptr;
  QPushButton* add_ = nullptr;
  QCheckBox* ask_ = nullptr;
};
