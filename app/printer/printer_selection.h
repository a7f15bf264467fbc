#pragma once
// The printer selection: every printer model the plug-ins of the program folder name, for
// the operator to choose the one the workstation drives. This is the dialog's logic
// (what it lists, when OK is enabled, what OK does); the widget in
// app/dialogs/printer_selection_dialog.h only shows it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/printer/printer_driver.h"

// One listed model and the plug-in that names it.
struct PrinterChoiceEntry {
  std::string modelName;
  std::string driverFile;  // the plug-in's file name in the program folder

  bool operator==(const PrinterChoiceEntry&) const = default;
};

// Every model named by every plug-in of the folder, once per plug-in that names it,
// sorted by a byte-wise comparison of the model names (upper-case letters before
// lower-case ones); plug-ins naming the same model keep their name order. Files that do
// not load or have no `PrinterList` contribute nothing, and so do names too long for a
// settings record's model name field.
std::vector<PrinterChoiceEntry> ListPrinterChoices(const std::string& programFolder);

class PrinterListDialogLogic {
 public:
  static constexpr std::string_view kCaption = "Available printers";

  // `printerChanged` runs after every OK, bound or not (the properties form refreshes
  // what depends on the printer); it may be empty.
  PrinterListDialogLogic(PrinterDriver& driver, std::vector<PrinterChoiceEntry> entries,
                         std::function<void()> printerChanged = {});

  const std::vector<PrinterChoiceEntry>& entries() const { return entries_; }
  // The list's texts, in list order (list index = entry index).
  std::vector<std::string> itemTexts() const;

  // -1 (or any index outside the list): no selection.
  void setSelection(int index);
  int selection() const { return selection_; }
  bool okEnabled() const { return selection_ >= 0; }

  // OK, or a double-click on an item. Without a selection nothing happens and the dialog
  // stays open (false). Otherwise binds the chosen model with its plug-in, runs the
  // plug-in's port set-up when that succeeded, and closes the dialog (true) even when
  // the binding failed: the binding has shown why, and the caller finds no plug-in bound.
  bool accept();

 private:
  PrinterDriver& driver_;
  std::vector<PrinterChoiceEntry> entries_;
  std::function<void()> printerChanged_;
  int selection_ = -1;
};
