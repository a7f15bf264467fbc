/*
 * Places the mask grid's check boxes at positions computed by the layout helpers and keeps them in
 * step with a GridReplicatorLogic. Header and "All masks" clicks change many ticks at once, so
 * they redraw every box through ShowTicks. A cell click changes only its own tick and needs no
 * redraw. OK hands the ticked cells to ReplicateIntoMasks, and RunGridReplicator returns the count
 * of copies it made.
 */
#include "app/guides/grid_replicator_dialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStyle>

#include "layout/layout_view.h"

namespace {

// "All masks" at the top left; the grid's boxes are placed from its left edge.
constexpr int kAllMasksLeft = 10, kAllMasksTop = 15;
// The OK button's size and its gap above the bottom edge, in pixels.
constexpr int kOkWidth = 60, kOkHeight = 24, kOkBottomGap = 6;

}  // namespace

GridReplicatorDialog::GridReplicatorDialog(LayoutView& page, int edition, QWidget* parent)
    : QDialog(parent),
      page_(page),
      edition_(edition),
      logic_(page.MaskSettings.columns, page.MaskSettings.rows) {
  setWindowTitle(tr("Duplicate image"));
  all_ = new QCheckBox(tr("All masks"), this);
  all_->setObjectName(QStringLiteral("allMasks"));
  all_->adjustSize();
  all_->move(kAllMasksLeft, kAllMasksTop);
  connect(all_, &QCheckBox::clicked, this, [this](bool on) {
    logic_.SetAll(on);
    ShowTicks();
  });

  // The boxes are as large as the style draws their square.
  const int box = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
  // Each box is an unlabelled square whose side is the style's indicator width.
  const auto newBox = [this, box](const QString& name, BoxPosition at) {
    auto* check = new QCheckBox(this);
    check->setObjectName(name);
    check->setGeometry(at.left, at.top, box, box);
    return check;
  };
  for (int column = 0; column < logic_.columns(); ++column) {
    QCheckBox* header = newBox(QStringLiteral("column%1").arg(column), ColumnHeaderPosition(kAllMasksLeft, column));
    connect(header, &QCheckBox::clicked, this, [this, column](bool on) {
      logic_.SetColumn(column, on);
      ShowTicks();
    });
    columns_.push_back(header);
  }
  for (int row = 0; row < logic_.rows(); ++row) {
    QCheckBox* header = newBox(QStringLiteral("row%1").arg(row), RowHeaderPosition(kAllMasksLeft, row));
    connect(header, &QCheckBox::clicked, this, [this, row](bool on) {
      logic_.SetRow(row, on);
      ShowTicks();
    });
    rows_.push_back(header);
  }
  // Cells are created column by column and down each column, the same order ShowTicks walks, so
  // cells_ index = column × rows + row.
  for (int column = 0; column < logic_.columns(); ++column) {
    for (int row = 0; row < logic_.rows(); ++row) {
      QCheckBox* cell =
          newBox(QStringLiteral("cell%1_%2").arg(column).arg(row), CellPosition(kAllMasksLeft, column, row));
      connect(cell, &QCheckBox::clicked, this, [this, column, row](bool on) { logic_.SetCell(column, row, on); });
      cells_.push_back(cell);
    }
  }

  const WindowSize size = ReplicatorWindowSize(kAllMasksLeft, logic_.columns(), logic_.rows());
  // The size is derived from the grid, and the window cannot be resized.
  setFixedSize(size.width, size.height);
  ok_ = new QPushButton(tr("OK"), this);
  ok_->setObjectName(QStringLiteral("ok"));
  ok_->setDefault(true);
  // Centred across the window: a width of 300 puts the button at x = 120.
  ok_->setGeometry((size.width - kOkWidth) / 2, size.height - kOkBottomGap - kOkHeight, kOkWidth, kOkHeight);
  connect(ok_, &QPushButton::clicked, this, &GridReplicatorDialog::accept);
}

void GridReplicatorDialog::ShowTicks() {
  all_->setChecked(logic_.allTicked());
  for (int column = 0; column < logic_.columns(); ++column)
    columns_[static_cast<std::size_t>(column)]->setChecked(logic_.columnTicked(column));
  for (int row = 0; row < logic_.rows(); ++row) rows_[static_cast<std::size_t>(row)]->setChecked(logic_.rowTicked(row));
  std::size_t index = 0;
  for (int column = 0; column < logic_.columns(); ++column)
    for (int row = 0; row < logic_.rows(); ++row) cells_[index++]->setChecked(logic_.cell(column, row));
}

void GridReplicatorDialog::accept() {
  // Only OK copies; closing the window leaves copies_ at 0.
  copies_ = ReplicateIntoMasks(page_, logic_.TickedCells(), edition_);
  QDialog::accept();
}

int RunGridReplicator(LayoutView& page, int edition, QWidget* parent) {
  GridReplicatorDialog dialog(page, edition, parent);
  // The result of exec is ignored, because the count is 0 unless OK ran.
  dialog.exec();
  return dialog.copies();
}
