/*
 * Shows the printer choices in a single-selection list over PrinterListDialogLogic. The choices
 * are listed once, under a wait cursor, while the logic is constructed. Each selection change goes
 * to the logic, and OK is enabled as the logic says. OK or a double click closes the dialog only
 * when the logic accepts.
 */
#include "app/dialogs/printer_selection_dialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::vector<PrinterChoiceEntry> ListUnderWaitCursor(const std::string& programFolder) {
  // The wait cursor covers the listing, and the restore below pairs with this set, so the override
  // cursor stack ends balanced.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  std::vector<PrinterChoiceEntry> entries = ListPrinterChoices(programFolder);
  QGuiApplication::restoreOverrideCursor();
  return entries;
}

}  // namespace

PrinterListDialog::PrinterListDialog(PrinterDriver& driver, QWidget* parent, std::function<void()> printerChanged)
    : QDialog(parent), logic_(driver, ListUnderWaitCursor(driver.programFolder()), std::move(printerChanged)) {
  setWindowTitle(QString::fromUtf8(PrinterListDialogLogic::kCaption.data(),
                                   static_cast<qsizetype>(PrinterListDialogLogic::kCaption.size())));

  list_ = new QListWidget(this);
  list_->setObjectName("printerList");
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows are added in itemTexts order, so a row number is the index the logic expects.
  for (const std::string& text : logic_.itemTexts()) list_->addItem(QString::fromStdString(text));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setEnabled(logic_.okEnabled());

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(buttons);

  connect(list_, &QListWidget::itemSelectionChanged, this, &PrinterListDialog::onSelectionChanged);
  connect(list_, &QListWidget::itemDoubleClicked, this, &PrinterListDialog::onOk);
  connect(buttons, &QDialogButtonBox::accepted, this, &PrinterListDialog::onOk);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void PrinterListDialog::onSelectionChanged() {
  QList<QListWidgetItem*> selected = list_->selectedItems();
  // -1 tells the logic that nothing is selected.
  logic_.setSelection(selected.isEmpty() ? -1 : list_->row(selected.first()));
  ok_->setEnabled(logic_.okEnabled());
}

void PrinterListDialog::onOk() {
  // A double click takes this same path as OK; when the logic refuses, the dialog stays open.
  if (logic_.accept()) accept();
}
