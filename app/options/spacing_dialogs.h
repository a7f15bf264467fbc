#pragma once
// The two dialogs of the placement spacing: "AutoPlace setup" (the gaps the automatic
// placement leaves between objects) and "Multiple copies" (a grid of copies of the current
// object, with its gaps). They only show and read the values; the commands fill them,
// store the values and make the copies. User-interface thread only.

#include <QDialog>

#include "app/options/copy_grid.h"

class QLineEdit;

class AutoPlaceDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AutoPlaceDialog(const AutoPlaceSpacing& spacing, QWidget* parent = nullptr);

  const AutoPlaceSpacing& spacing() const { return spacing_; }
  void accept() override;

 private:
  AutoPlaceSpacing spacing_;
  QLineEdit* across_ = nullptr;
  QLineEdit* down_ = nullptr;
};

class MultipleCopiesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit MultipleCopiesDialog(const CopyGrid& grid, QWidget* parent = nullptr);

  // The values as read at OK; one copy each way after Cancel.
  const CopyGrid& grid() const { return grid_; }
  void accept() override;

 private:
  CopyGrid grid_;
  QLineEdit* columns_ = nullptr;
  QLineEdit* rows_ = nullptr;
  QLineEdit* across_ = nullptr;
  QLineEdit* down_ = nullptr;
};
