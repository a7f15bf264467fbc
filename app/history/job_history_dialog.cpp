/*
 * Shows the printed job list in two tree widgets. The list's items are JobHistory's row texts in
 * row order, newest first. The totals tree has no items; its header labels carry the totals. Each
 * button passes selectedRows to a JobHistory command. Afterwards the dialog refreshes the list
 * fully or in part, then FillTotals and FollowClick. Load and Delete are enabled only while a row
 * is selected.
 */
#include "app/history/job_history_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

// What the fixed columns leave of the list's width for the job name.
int NameWidth(const QTreeWidget* list) {
  const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // A viewport 1080 pixels wide with a 16-pixel scroll bar gives 1080 - 16 - 600 = 464; the result
  // is never below 100.
  return std::max(100, list->viewport()->width() - scrollBar - 600);
}

void SetColumns(QTreeWidget* tree, const std::vector<HistoryColumn>& columns) {
  tree->setColumnCount(static_cast<int>(columns.size()));
  QStringList headings;
  for (const HistoryColumn& column : columns) headings << text(column.heading);
  tree->setHeaderLabels(headings);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    const HistoryColumn& column = columns[static_cast<std::size_t>(i)];
    // A zero width takes NameWidth, which may still be the floor of 100 before the window is
    // shown; showEvent recomputes it.
    tree->setColumnWidth(i, column.width != 0 ? column.width : NameWidth(tree));
    tree->headerItem()->setTextAlignment(i, column.centred ? Qt::AlignHCenter : Qt::AlignLeft);
  }
}

}  // namespace

JobHistoryDialog::JobHistoryDialog(std::string dataFolder, JobHistoryHost& host, QWidget* parent)
    : QDialog(parent), history_(std::move(dataFolder), host) {
  setWindowTitle(text(JobHistory::kCaption));
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);

  list_ = new QTreeWidget(this);
  list_->setObjectName("jobs");
  list_->setRootIsDecorated(false);
  // Extended selection lets several rows be chosen at once, which Delete job acts on.
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setAlternatingRowColors(true);
  totals_ = new QTreeWidget(this);
  totals_->setObjectName("totals");
  totals_->setRootIsDecorated(false);
  // The height fits the header alone, so the tree shows only the totals line.
  totals_->setFixedHeight(totals_->header()->sizeHint().height() + 4);
  totals_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  load_ = new QPushButton(tr("Load job"), this);
  load_->setObjectName("load");
  delete_ = new QPushButton(tr("Delete job"), this);
  delete_->setObjectName("delete");
  auto* clear = new QPushButton(tr("Clear log"), this);
  clear->setObjectName("clear");
  auto* exportLog = new QPushButton(tr("Export log ..."), this);
  exportLog->setObjectName("export");
  auto* usedInk = new QPushButton(tr("Used ink ..."), this);
  usedInk->setObjectName("usedInk");
  auto* close = new QPushButton(tr("Close"), this);
  // Both start disabled, because no row is selected until a click.
  load_->setEnabled(false);
  delete_->setEnabled(false);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {load_, delete_, clear, exportLog, usedInk}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(totals_);
  layout->addLayout(buttons);
  resize(1100, 480);

  // The two job buttons follow the mouse: a click decides whether a job is chosen.
  connect(list_, &QTreeWidget::itemClicked, this, [this] { FollowClick(); });
  // A double click loads even while the Load button is disabled.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { history_.OnLoadJob(selectedRows()); });
  connect(load_, &QPushButton::clicked, this, [this] { history_.OnLoadJob(selectedRows()); });
  // Rows are read before the command runs, because the command changes records_. An unchanged
  // count means the deletion was declined, empty or failed, so the list is left alone.
  connect(delete_, &QPushButton::clicked, this, [this] {
    const std::vector<int> rows = selectedRows();
    const int before = history_.rowCount();
    history_.OnDeleteJob(rows);
    if (history_.rowCount() == before) return;
    if (history_.rowCount() != before - static_cast<int>(rows.size())) {
      FillList();  // another row named the same job and went with it
      return;
    }
    // The rows left keep their places; the deleted ones go from the bottom up.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) delete list_->takeTopLevelItem(*row);
    FillTotals();
    FollowClick();
  });
  connect(clear, &QPushButton::clicked, this, [this] {
    history_.OnClearLog();
    // The list is rebuilt even when the operator declined; the rebuild then shows the same
    // records.
    FillList();
  });
  connect(exportLog, &QPushButton::clicked, this, [this] {
    // The report is written synchronously, so the wait cursor covers the whole export.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    history_.OnExportLog();
    QApplication::restoreOverrideCursor();
  });
  connect(usedInk, &QPushButton::clicked, this, [this] { history_.OnUsedInk(selectedRows()); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  // The columns are built once, at the host's ink price when the window opens.
  history_.Load();
  BuildColumns();
  FillList();
}

void JobHistoryDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The viewport's width is known only once shown; both trees take the list's width, so their
  // first columns stay aligned.
  list_->setColumnWidth(0, NameWidth(list_));
  totals_->setColumnWidth(0, NameWidth(list_));
}

std::vector<int> JobHistoryDialog::selectedRows() const {
  std::vector<int> rows;
  // Rows come out in ascending order, which Delete's reverse loop depends on.
  for (int row = 0; row < list_->topLevelItemCount(); ++row)
    if (list_->topLevelItem(row)->isSelected()) rows.push_back(row);
  return rows;
}

void JobHistoryDialog::BuildColumns() {
  SetColumns(list_, history_.columns());
  SetColumns(totals_, history_.totalsColumns());
}

void JobHistoryDialog::FillList() {
  // clear() also removes the selection, which is why FollowClick runs at the end.
  list_->clear();
  const std::vector<HistoryColumn> columns = history_.columns();
  for (int row = 0; row < history_.rowCount(); ++row) {
    auto* item = new QTreeWidgetItem(list_);
    const std::vector<std::string> texts = history_.rowTexts(row);
    for (int column = 0; column < static_cast<int>(texts.size()); ++column) {
      item->setText(column, text(texts[static_cast<std::size_t>(column)]));
      // The texts and the columns match one for one, because both apply the same ink price test.
      if (columns[static_cast<std::size_t>(column)].centred) item->setTextAlignment(column, Qt::AlignHCenter);
    }
  }
  FillTotals();
  FollowClick();
}

// Only the header texts change; the column count and widths stay as BuildColumns set them.
void JobHistoryDialog::FillTotals() {
  const std::vector<HistoryColumn> columns = history_.totalsColumns();
  for (int i = 0; i < static_cast<int>(columns.size()); ++i)
    totals_->headerItem()->setText(i, text(columns[static_cast<std::size_t>(i)].heading));
}

void JobHistoryDialog::FollowClick() {
  const bool chosen = !selectedRows().empty();
  load_->setEnabled(chosen);
  delete_->setEnabled(chosen);
}
