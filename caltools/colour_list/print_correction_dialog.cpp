/*
 * Asks for the grid of the printed chart in two fields that open at "10". The checking happens in
 * the accept override. Only when both fields parse as integers from 1 to kMaxPrintGrid are they
 * stored and the dialog closed; otherwise a message is shown and the dialog stays open. columns()
 * and rows() hold 0 until an accepted OK.
 */
#include "caltools/colour_list/print_correction_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "caltools/colour_list/colour_list.h"
#include "platform/text_numbers.h"

namespace colour_list {
namespace {

constexpr const char* kOpeningGrid = "10";

// The text is trimmed first, so " 12 " is taken as 12, while "0", "256" or "abc" yield nothing.
std::optional<int> GridValue(const QLineEdit* field) {
  const auto value = platform::parseInteger(field->text().trimmed().toStdString());
  if (!value || *value < 1 || *value > kMaxPrintGrid) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

PrintCorrectionDialog::PrintCorrectionDialog(QWidget* parent) : QDialog(parent), services_(this, [](int) {}) {
  setWindowTitle("Print correction");
  columnsField_ = new QLineEdit(kOpeningGrid);
  rowsField_ = new QLineEdit(kOpeningGrid);
  auto* form = new QFormLayout;
  form->addRow("Columns", columnsField_);
  form->addRow("Rows", rowsField_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // OK goes to the overridden accept so that the fields are checked; Cancel closes without a
  // check.
  connect(buttons, &QDialogButtonBox::accepted, this, &PrintCorrectionDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void PrintCorrectionDialog::accept() {
  const std::optional<int> columns = GridValue(columnsField_);
  const std::optional<int> rows = GridValue(rowsField_);
  if (!columns || !rows) {
    services_.ShowMessage(kPrintGridText, "", caltools::MessageIcon::kExclamation, caltools::MessageButtons::kOk);
    // Returning without QDialog::accept keeps the dialog open and the earlier columns_ and rows_
    // unchanged.
    return;
  }
  columns_ = *columns;
  rows_ = *rows;
  QDialog::accept();
}

}  // namespace colour_list
