#pragma once
// "Print correction": the columns and rows of the chart pages the colour replacement list
// is printed on, 10 x 10 when it opens. OK takes only whole numbers from 1 to 255 (the
// chart record holds each in a byte, and the pages are counted by their product); other
// values are refused with kPrintGridText and the dialog stays open.

#include <QDialog>

#include "caltools/dialogs/qt_dialog_services.h"

class QLineEdit;

namespace colour_list {

inline constexpr const char* kPrintGridText = "Columns and rows must be whole numbers from 1 to 255.";

class PrintCorrectionDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PrintCorrectionDialog(QWidget* parent);

  // The values taken on OK.
  int columns() const { return columns_; }
  int rows() const { return rows_; }

  QLineEdit* columnsField() const { return columnsField_; }
  QLineEdit* rowsField() const { return rowsField_; }
  void accept() override;

 private:
  caltools::QtDialogServices services_;
  QLineEdit *columnsField_ = nullptr, *rowsField_ = nullptr;
  int columns_ = 0, rows_ = 0;
};

}  // namespace colour_list
