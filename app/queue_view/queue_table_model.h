#pragma once
// The queue view's rows as a Qt item model: a table of the seven queue columns over a
// QueueViewModel. It keeps its own copy of the rows it shows and takes the model's rows
// in Sync(): a reset when the jobs of the rows changed, else a change signal for the
// cells whose text changed, so views keep their scroll position while a job prints. The
// status cell's tool tip is the whole reason behind its text.

#include <QAbstractTableModel>

#include <vector>

#include "app/queue_view/queue_view_model.h"

class QueueTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The plain model must outlive this one.
  explicit QueueTableModel(const QueueViewModel& model, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  void Sync();

 private:
  const QueueViewModel& model_;
  std::vector<QueueViewRow> shown_;
};
