/*
 * Puts widgets over NewJobsDialogLogic. The table model reads the logic's NewJobList by reference,
 * so after each change Refresh resets the model and reselects the pressed row. The event filter
 * records each left press in the list, and Load, Delete and double-click act on that press rather
 * than on the view's selection. Open keeps the window only when the list was read.
 */
#include "app/newjobs/new_jobs_dialog.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace {

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

const QColor kEvenRow(230, 255, 232);
const QColor kOddRow(220, 240, 218);

}  // namespace

int NewJobTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list_.rowCount(); }

int NewJobTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : NewJobList::kColumnCount;
}

QVariant NewJobTableModel::data(const QModelIndex& index, int role) const {
  // rowEntry checks no bounds, so a row or column past the list gives no data.
  if (!index.isValid() || index.row() >= list_.rowCount() || index.column() >= NewJobList::kColumnCount) return {};
  switch (role) {
    case Qt::DisplayRole: return text(list_.cellText(index.row(), index.column()));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignVCenter |
                                 (NewJobList::kColumns[static_cast<std::size_t>(index.column())].centred ? Qt::AlignHCenter
                                                                                                        : Qt::AlignLeft));
    case Qt::BackgroundRole: return QBrush(index.row() % 2 == 0 ? kEvenRow : kOddRow);
    default: return {};
  }
}

QVariant NewJobTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= NewJobList::kColumnCount)
    return {};
  return text(NewJobList::kColumns[static_cast<std::size_t>(section)].heading);
}

NewJobsDialog::NewJobsDialog(std::string newJobsFolder, std::string dataFolder, NewJobsHost& host, QWidget* parent)
    : QDialog(parent), logic_(std::move(newJobsFolder), std::move(dataFolder), host) {
  setWindowTitle(text(NewJobsDialogLogic::kCaption));
  setModal(false);

  // The model keeps a reference to the list inside logic_, a member that lives as long as the
  // dialog.
  model_ = new NewJobTableModel(logic_.list(), this);
  table_ = new QTableView(this);
  table_->setObjectName("newJobs");
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  for (int column = 0; column < NewJobList::kColumnCount; ++column)
    table_->setColumnWidth(column, NewJobList::kColumns[static_cast<std::size_t>(column)].width);
  // Mouse presses on the cells reach the viewport, not the view itself.
  table_->viewport()->installEventFilter(this);

  period_ = new QComboBox(this);
  period_->setObjectName("period");
  // The items' order must match NewJobsPeriod's, because the current index is cast to it: item 0
  // is kAll.
  for (std::string_view item : NewJobsDialogLogic::kPeriods) period_->addItem(text(item));

  auto* load = new QPushButton(tr("Load"), this);
  load->setObjectName("load");
  auto* remove = new QPushButton(tr("Delete"), this);
  remove->setObjectName("delete");
  auto* report = new QPushButton(tr("Create report"), this);
  report->setObjectName("report");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);

  auto* row = new QHBoxLayout;
  row->addWidget(period_);
  row->addStretch();
  row->addWidget(load);
  row->addWidget(remove);
  row->addWidget(report);
  row->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addLayout(row);
  resize(900, 420);

  connect(period_, &QComboBox::currentIndexChanged, this, [this](int index) {
    logic_.SetPeriod(static_cast<NewJobsPeriod>(index));
    Refresh();
  });
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    logic_.list().Sort(column, false);
    Refresh();
  });
  // The double-click's first press already went through the filter, so the row under it is the one
  // loaded.
  connect(table_, &QTableView::doubleClicked, this, [this] { logic_.OnLoad(); });
  connect(load, &QPushButton::clicked, this, [this] { logic_.OnLoad(); });
  connect(remove, &QPushButton::clicked, this, [this] {
    logic_.OnDelete();
    // Only Delete changes the rows; Load and Create report leave the table as it is.
    Refresh();
  });
  connect(report, &QPushButton::clicked, this, [this] { logic_.OnCreateReport(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  // LoadList leaves rows_ empty through SetEntries; FillList builds them before the first Refresh.
  // A failed read has already been reported by the host.
  logic_.LoadList();
  logic_.FillList();
  Refresh();
}

NewJobsDialog* NewJobsDialog::Open(std::string newJobsFolder, std::string dataFolder, NewJobsHost& host,
                                   QWidget* parent) {
  auto dialog = std::make_unique<NewJobsDialog>(std::move(newJobsFolder), std::move(dataFolder), host, parent);
  // When the read failed, unique_ptr deletes the window; otherwise release hands it to the caller.
  return dialog->logic().loadError().empty() ? dialog.release() : nullptr;
}

bool NewJobsDialog::eventFilter(QObject* watched, QEvent* event) {
  // The row the operator last pressed, or none when the press missed every row.
  if (watched == table_->viewport() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    const QModelIndex index = table_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    logic_.list().Press(index.isValid() ? index.row() : -1);
  }
  return QDialog::eventFilter(watched, event);
}

void NewJobsDialog::Refresh() {
  // A model reset clears the view's selection, hence the reselect below.
  model_->Reset();
  const int pressed = logic_.list().pressedRow();
  // The press is not remapped: after a sort it selects whatever entry now sits at that row, and
  // nothing when the row is past the end.
  if (pressed >= 0 && pressed < logic_.list().rowCount()) table_->selectRow(pressed);
}
