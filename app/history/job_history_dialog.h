#pragma once
// The "Printed job list" window: the logged jobs newest first, a totals row below them,
// and Load job, Delete job, Clear log, Export log ..., Used ink ... and Close. Modeless;
// the rules live in JobHistory.

#include <QDialog>

#include <string>
#include <vector>

#include "app/history/job_history.h"

class QPushButton;
class QTreeWidget;

class JobHistoryDialog : public QDialog {
  Q_OBJECT

 public:
  // Reads the log and lists it.
  JobHistoryDialog(std::string dataFolder, JobHistoryHost& host, QWidget* parent = nullptr);

  const JobHistory& history() const { return history_; }
  QTreeWidget* list() const { return list_; }
  QTreeWidget* totals() const { return totals_; }
  // The chosen rows, top first.
  std::vector<int> selectedRows() const;

 protected:
  // The job name takes what the fixed columns leave once the window has its size.
  void showEvent(QShowEvent* event) override;

 private:
  void BuildColumns();
  void FillList();
  void FillTotals();
  void FollowClick();

  JobHistory history_;
  QTreeWidget* list_ = nullptr;
  QTreeWidget* totals_ = nullptr;
  QPushButton* load_ = nullptr;
  QPushButton* delete_ = nullptr;
};
