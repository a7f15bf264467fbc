#pragma once
// The ink-set helpers (foundation/inks/ink_set_helpers.h) reach their combo boxes and
// message boxes through two small interfaces; these are their Qt forms. The main window's
// calibration chooser uses them, and so do the plug-ins' dialogs; they live beside the
// plug-ins' shared dialogs so that a plug-in links this small library and never the
// workstation.

#include <string_view>

#include "foundation/inks/ink_set_helpers.h"

class QComboBox;
class QWidget;

// A combo box as the helpers fill it. It does not own the box.
class QComboBoxTarget : public ComboBoxTarget {
 public:
  explicit QComboBoxTarget(QComboBox& box) : box_(box) {}
  void clearItems() override;
  void addItem(std::string_view text) override;
  void selectItem(int index) override;

 private:
  QComboBox& box_;
};

// Refusals as error message boxes over an owner window (none: centred on the screen).
class QMessageBoxTarget : public MessageTarget {
 public:
  explicit QMessageBoxTarget(QWidget* owner) : owner_(owner) {}
  void showError(std::string_view caption, std::string_view text) override;

 private:
  QWidget* owner_;
};
