#pragma once
// The "New jobs list" window: the list of jobs put aside with its period box, Load,
// Delete, Create report and OK. Modeless; the rules live in NewJobsDialogLogic and the
// rows in NewJobList, which the table model shows.

#include <QAbstractTableModel>
#include <QDialog>

#include <string>

#include "app/newjobs/new_jobs_dialog_logic.h"

class QComboBox;
class QTableView;

// The list's rows for a table view: the columns' texts, the metres and priority centred,
// rows in two alternating greens.
class NewJobTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit NewJobTableModel(const NewJobList& list, QObject* parent = nullptr) : QAbstractTableModel(parent), list_(list) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The list changed as a whole (read, filtered, sorted).
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  const NewJobList& list_;
};

class NewJobsDialog : public QDialog {
  Q_OBJECT

 public:
  // Reads the list and shows every entry, newest first.
  NewJobsDialog(std::string newJobsFolder, std::string dataFolder, NewJobsHost& host, QWidget* parent = nullptr);
  // The window over a list that was read; null when the list cannot be read (the
  // operator was told why), as an empty window would hide that the jobs exist.
  static NewJobsDialog* Open(std::string newJobsFolder, std::string dataFolder, NewJobsHost& host, QWidget* parent);

  const NewJobsDialogLogic& logic() const { return logic_; }
  QTableView* table() const { return table_; }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void Refresh();

  NewJobsDialogLogic logic_;
  NewJobTableModel* model_ = nullptr;
  QTableView* table_ = nullptr;
  QComboBox* period_ = nullptr;
};
