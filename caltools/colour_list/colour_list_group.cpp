/*
 * Builds the "Color replacement" group: a table of the list's rows, a count label, a search field
 * and four buttons, each wired to a command that calls ColourList and then redraws. ColourList
 * keeps the mapping of rows to records and makes every change on the calibration. The group only
 * turns RowTexts into table items in ShowRows, which also refreshes the count and the button
 * states through UpdateButtons. The edit dialog and the chart placement come from the
 * ColourListRunners the window passes in.
 */
#include "caltools/colour_list/colour_list_group.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "calibration/object/klt_class.h"
#include "caltools/colour_list/colour_import_dialog.h"
#include "caltools/colour_list/print_correction_dialog.h"

namespace colour_list {
namespace {

// The order matches the header labels set in the constructor and indexes kColumnWidths.
enum Column { kName, kColour, kLab, kRgb, kCode, kHex, kColumns };
constexpr int kColumnWidths[kColumns] = {200, 80, 120, 100, 100, 100};
// Width of the box at the left of the swatch cell in which "SPOT" is centred.
constexpr int kSpotBoxWidth = 50;

// The "Color" column shows the record's colour whether or not its row is selected, so a
// selected colour can still be judged; ink recipes are marked "SPOT".
class SwatchDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The text pen follows the swatch's lightness, white below 128 and black otherwise, so "SPOT"
  // stays readable on dark colours.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QColor colour = index.data(Qt::BackgroundRole).value<QBrush>().color();
    painter->fillRect(option.rect, colour);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    painter->setPen(colour.lightness() < 128 ? Qt::white : Qt::black);
    QRect box = option.rect;
    box.setWidth(kSpotBoxWidth);
    painter->drawText(box, Qt::AlignCenter, text);
  }
};

// An empty first part means the record's kind has no values for this column, so the cell stays
// blank instead of showing two spaces.
QString Joined(const std::array<std::string, 3>& parts) {
  return parts[0].empty() ? QString() : QString::fromStdString(parts[0] + " " + parts[1] + " " + parts[2]);
}

}  // namespace

ColourListGroup::ColourListGroup(KLT_CLASS& calibration, caltools::DialogServices& services, ColourListRunners runners,
                                 QWidget* parent)
    : QGroupBox("Color replacement", parent),
      calibration_(calibration),
      services_(services),
      runners_(std::move(runners)),
      list_(calibration, services) {
  // Created without a parent; adding it to the group's layout below gives it the group as parent.
  table_ = new QTableWidget(0, kColumns);
  table_->setHorizontalHeaderLabels({"Color name", "Color", "Lab", "RGB", "Corvane", "Photoshop"});
  for (int column = 0; column < kColumns; ++column) table_->setColumnWidth(column, kColumnWidths[column]);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Cells are never edited in place; a record changes only through the properties dialog opened by
  // a double click.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setItemDelegateForColumn(kColour, new SwatchDelegate(table_));
  table_->verticalHeader()->hide();
  count_ = new QLabel;
  search_ = new QLineEdit;
  import_ = new QPushButton("Import correction ...");
  add_ = new QPushButton("Add color...");
  delete_ = new QPushButton("Delete color");
  print_ = new QPushButton("Print...");

  // Qt passes -1 as the row when no cell is current, and the list receives it unchanged.
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { list_.SetCurrentRow(row); });
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    // Edit returns false on Cancel, and the table is then left as it is.
    if (list_.Edit(row, runners_.editColour)) ShowRows();
  });
  connect(search_, &QLineEdit::editingFinished, this, &ColourListGroup::Search);
  connect(import_, &QPushButton::clicked, this, &ColourListGroup::ImportCorrection);
  connect(add_, &QPushButton::clicked, this, &ColourListGroup::AddColour);
  connect(delete_, &QPushButton::clicked, this, &ColourListGroup::DeleteSelected);
  connect(print_, &QPushButton::clicked, this, &ColourListGroup::PrintList);

  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(count_, 1);
  searchRow->addWidget(new QLabel("Search code"));
  searchRow->addWidget(search_);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {import_, add_, delete_, print_}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addLayout(searchRow);
  layout->addLayout(buttons);
  // Fills from the calibration at once, so the table shows the list as soon as the group exists.
  Refill();
}

void ColourListGroup::Refill() {
  list_.Fill();
  ShowRows();
}

void ColourListGroup::ShowRows() {
  // The rows are rebuilt whole because a delete shifts the record indices behind them; the old
  // selection would point at the wrong rows.
  table_->clearSelection();
  table_->setRowCount(0);
  const int rows = static_cast<int>(list_.rows().size());
  table_->setRowCount(rows);
  for (int row = 0; row < rows; ++row) {
    const RowTexts t = list_.rowTexts(row);
    table_->setItem(row, kName, new QTableWidgetItem(QString::fromStdString(t.name)));
    auto* swatch = new QTableWidgetItem(t.spot ? "SPOT" : "");
    swatch->setBackground(QColor(t.swatch.red, t.swatch.green, t.swatch.blue));
    table_->setItem(row, kColour, swatch);
    table_->setItem(row, kLab, new QTableWidgetItem(Joined(t.lab)));
    table_->setItem(row, kRgb, new QTableWidgetItem(Joined(t.rgb)));
    table_->setItem(row, kCode, new QTableWidgetItem(QString::fromStdString(t.code)));
    table_->setItem(row, kHex, new QTableWidgetItem(QString::fromStdString(t.hex)));
    for (int column : {kLab, kRgb}) table_->item(row, column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  UpdateButtons();
}

void ColourListGroup::UpdateButtons() {
  count_->setText(QString::fromStdString(list_.countText()));
  delete_->setEnabled(list_.deleteEnabled());
  // "Print..." needs the same rows as "Delete color" and also a placement runner.
  print_->setEnabled(list_.deleteEnabled() && runners_.placeChart != nullptr);
}

void ColourListGroup::Search() {
  const std::optional<int> row = list_.Search(search_->text().toStdString());
  // Search has already shown "Color not found!" when nothing matched.
  if (!row) return;
  table_->clearSelection();
  // Making the cell current also fires currentCellChanged, so the list's current row follows the
  // found row.
  table_->setCurrentCell(*row, kName);
  table_->selectRow(*row);
  table_->scrollToItem(table_->item(*row, kName));
}

void ColourListGroup::ImportCorrection() {
  const std::vector<std::string> calibrations = list_.ImportCandidates();
  // ImportCandidates has already shown its message when no calibration has a list.
  if (calibrations.empty()) return;
  ColourImportDialog dialog(calibrations, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // A calibration that cannot be opened imports nothing; the rows stay as they are.
  if (list_.ImportFrom(dialog.chosenName(), dialog.choice())) ShowRows();
}

void ColourListGroup::AddColour() {
  if (list_.Add(runners_.editColour)) {
    ShowRows();
    // Add appends the record, so it shows in the last row.
    const int last = table_->rowCount() - 1;
    if (last >= 0) table_->scrollToItem(table_->item(last, kName));
  }
  // Runs on Cancel too, because Add may have removed a list that it had made for the new record.
  UpdateButtons();
}

void ColourListGroup::DeleteSelected() {
  std::vector<int> rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.push_back(index.row());
  // The last first, as the rows are taken away.
  std::sort(rows.rbegin(), rows.rend());
  // Delete returns false when the question is declined, and the rows then stay.
  if (list_.Delete(rows)) ShowRows();
}

void ColourListGroup::PrintList() {
  // Repeats the enable test of "Print...", since PrintList is public and may be called directly.
  if (!calibration_.spotChart || !runners_.placeChart) return;
  PrintCorrectionDialog grid(this);
  if (grid.exec() != QDialog::Accepted) return;
  // The dialog's accept has already kept both values within 1..255, as MakePrintCopy requires.
  std::optional<PrintCopy> copy = MakePrintCopy(*calibration_.spotChart, grid.columns(), grid.rows());
  if (!copy) {
    services_.ShowMessage(kTooManyToPrint, "", caltools::MessageIcon::kExclamation, caltools::MessageButtons::kOk);
    return;
  }
  // The chart's pages are placed on the layout; the settings stay open for their edits.
  runners_.placeChart(copy->chart, kPrintChartPath);
}

}  // namespace colour_list
