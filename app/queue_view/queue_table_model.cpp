/*
 * Serves the queue view's rows to Qt views as a table of the seven queue columns, read from a
 * private copy of the plain model's rows. Sync() compares that copy with the model's current rows:
 * if the count, any row's record span or any job name differs, the whole model is reset to a fresh
 * copy; otherwise only changed cell texts are copied, each with its own change signal.
 */
#include "app/queue_view/queue_table_model.h"

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

Qt::Alignment ColumnAlignment(int column) {
  return (kQueueColumnLooks[column].centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace

QueueTableModel::QueueTableModel(const QueueViewModel& model, QObject* parent)
    : QAbstractTableModel(parent), model_(model), shown_(model.rows()) {}

int QueueTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invalid root parent has rows.
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int QueueTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kQueueColumnCount; }

QVariant QueueTableModel::data(const QModelIndex& index, int role) const {
  // Rejects out-of-range rows and columns before shown_ is indexed.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const QueueViewRow& row = shown_[index.row()];
  if (role == Qt::DisplayRole) return FromUtf8(row.texts[index.column()]);
  // A reason shortened to fit the queue record shows whole where the operator points at it.
  if (role == Qt::ToolTipRole && index.column() == kStatusColumn && !row.texts[kStatusColumn].empty())
    return FromUtf8(model_.FullStatusText(row));
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(index.column()));
  return {};
}

QVariant QueueTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kQueueColumnCount) return {};
  if (role == Qt::DisplayRole) return FromUtf8(kQueueColumnLooks[section].heading);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(section));
  return {};
}

void QueueTableModel::Sync() {
  const std::vector<QueueViewRow>& rows = model_.rows();
  bool sameJobs = rows.size() == shown_.size();
  for (std::size_t row = 0; sameJobs && row < rows.size(); ++row)
    sameJobs = rows[row].records == shown_[row].records && rows[row].jobName == shown_[row].jobName;
  // Row counts or jobs moved, so every cell index may now point at another job.
  if (!sameJobs) {
    beginResetModel();
    shown_ = rows;
    endResetModel();
    return;
  }
  // If only the head's Progress text changed, from "41 % (1.2m)" to "42 % (1.3m)", this emits one
  // signal, for row 0, column 2.
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (int column = 0; column < kQueueColumnCount; ++column) {
      if (rows[row].texts[column] == shown_[row].texts[column]) continue;
      shown_[row].texts[column] = rows[row].texts[column];
      const QModelIndex cell = index(static_cast<int>(row), column);
      emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
  }
}
