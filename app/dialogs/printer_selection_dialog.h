#pragma once
// The printer selection dialog ("Available printers"): the models of every plug-in in a
// list, OK enabled while one is selected, OK or a double-click binds it. The rules live in
// PrinterListDialogLogic; this widget only shows them.

#include <QDialog>

#include <functional>

#include "app/printer/printer_selection.h"

class QListWidget;
class QPushButton;

class PrinterListDialog : public QDialog {
  Q_OBJECT

 public:
  // Lists the plug-ins of the driver's program folder (under the wait cursor) before the
  // dialog shows, so the caller builds it and runs it modally at once.
  explicit PrinterListDialog(PrinterDriver& driver, QWidget* parent = nullptr,
                             std::function<void()> printerChanged = {});

  const PrinterListDialogLogic& logic() const { return logic_; }

 private:
  void onSelectionChanged();
  void onOk();

  PrinterListDialogLogic logic_;
  QListWidget* list_ = nullptr;
  QPushButton* ok_ = nullptr;
};
