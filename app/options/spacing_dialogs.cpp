/*
 * Two small modal dialogs built on the shared field helpers: one edits the auto-place spacing, the
 * other the column and row counts and the spacing of a grid of copies. Both fill their fields from
 * the values passed in and keep a copy of them. That copy is overwritten only when OK passes every
 * read and check, and a failed read or check keeps the dialog open. Arrange places the form above
 * the OK and Cancel buttons for both.
 */
#include "app/options/spacing_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <array>
#include <utility>

#include "app/options/field_widgets.h"

namespace {

// The form's rows, then OK and Cancel.
void Arrange(QDialog& dialog, QFormLayout* form) {
  // The layout is created on the dialog, so the dialog takes the buttons and the form as its
  // children.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

}  // namespace

AutoPlaceDialog::AutoPlaceDialog(const AutoPlaceSpacing& spacing, QWidget* parent)
    : QDialog(parent), spacing_(spacing) {
  setObjectName("autoPlaceDialog");
  setWindowTitle(tr("AutoPlace setup"));
  across_ = NewNumberField(spacing.across, "spacingAcross");
  down_ = NewNumberField(spacing.down, "spacingDown");
  auto* form = new QFormLayout;
  form->addRow(tr("Horizontal spacing (mm)"), across_);
  form->addRow(tr("Vertical spacing (mm)"), down_);
  Arrange(*this, form);
}

void AutoPlaceDialog::accept() {
  const std::optional<double> across = ReadNumberField(*across_, *this);
  // Fields are read in order; the first unreadable one stops OK, and the fields after it are not
  // read.
  if (!across) return;
  const std::optional<double> down = ReadNumberField(*down_, *this);
  if (!down) return;
  // spacing_ changes only once both values have been read.
  spacing_ = {*across, *down};
  QDialog::accept();
}

MultipleCopiesDialog::MultipleCopiesDialog(const CopyGrid& grid, QWidget* parent) : QDialog(parent), grid_(grid) {
  setObjectName("multipleCopiesDialog");
  setWindowTitle(tr("Multiple copies"));
  columns_ = NewNumberField(grid.columns, "columns");
  rows_ = NewNumberField(grid.rows, "rows");
  across_ = NewNumberField(grid.spacingAcross, "spacingAcross");
  down_ = NewNumberField(grid.spacingDown, "spacingDown");
  auto* form = new QFormLayout;
  form->addRow(tr("Horizontal #"), columns_);
  form->addRow(tr("Vertical #"), rows_);
  form->addRow(tr("Horizontal spacing (mm)"), across_);
  form->addRow(tr("Vertical spacing (mm)"), down_);
  Arrange(*this, form);
}

void MultipleCopiesDialog::accept() {
  CopyGrid typed;
  // Each field is paired with the member it fills, and all four, the spacings included, are read
  // as integers.
  const std::array<std::pair<QLineEdit*, int*>, 4> fields = {{{columns_, &typed.columns},
                                                              {rows_, &typed.rows},
                                                              {across_, &typed.spacingAcross},
                                                              {down_, &typed.spacingDown}}};
  for (const auto& [field, target] : fields) {
    const std::optional<int> value = ReadIntegerField(*field, *this);
    if (!value) return;
    *target = *value;
  }
  // CheckCopyGrid returns a message when it refuses the grid. The message is shown against a field
  // chosen below, and the dialog stays open.
  if (const std::optional<std::string> refused = CheckCopyGrid(typed)) {
    auto countTaken = [](int count) { return count >= 1 && count <= CopyGrid::kMaxCount; };
    // The first count outside 1..kMaxCount gets the message; when both counts pass, the vertical
    // spacing field does. For example, columns 3 and rows 0 point to rows_.
    QLineEdit* field = !countTaken(typed.columns) ? columns_ : !countTaken(typed.rows) ? rows_ : down_;
    ShowFieldMessage(*this, QString::fromStdString(*refused), field);
    return;
  }
  // grid_ changes only after every read and the check have passed.
  grid_ = typed;
  QDialog::accept();
}
