#pragma once
// The main window's printed-job commands: the modeless "Printed job list" (one at a
// time) and the ink window (one at a time), which the job list, the printer binding and
// the queue view fill.

#include <QPointer>

#include <string>

#include "app/history/job_history.h"

class InkUsageWindow;
class JobHistoryDialog;
class QWidget;
class WorkstationApp;
struct CurrentJobInk;
struct LoggedJobInk;

class HistoryCommands : private JobHistoryHost {
 public:
  // The window is the dialogs' parent.
  HistoryCommands(WorkstationApp& app, QWidget* window);
  ~HistoryCommands() override;
  HistoryCommands(const HistoryCommands&) = delete;
  HistoryCommands& operator=(const HistoryCommands&) = delete;

  // Shows the printed job list, or brings forward the one already open.
  void ShowPrintedJobList();
  // The ink window, created when none is open.
  InkUsageWindow& InkWindow();
  // A logged job's ink, in the ink window when one is open (the printer binding's fill).
  void ShowLoggedJobInk(const LoggedJobInk& ink);
  // The queue view's fills: only an open window that shows no job chosen in the list.
  void ShowCurrentJobInk(const CurrentJobInk& ink, const std::string& title);
  void ShowLastJobInk(const std::string& title);

  JobHistoryDialog* printedJobList() const;
  InkUsageWindow* inkWindow() const;

 private:
  bool askYesNo(std::string_view question) override;
  void showInformation(std::string_view text) override;
  void showError(std::string_view text) override;
  void loadLayout(const std::string& path) override;
  void adoptJobSettings(const std::string& path) override;
  void showLoggedJobInk(int fromEnd, const std::string& title) override;
  int inkPrice() const override;
  std::int64_t now() const override;
  std::string documentsFolder() const override;

  WorkstationApp& app_;
  QWidget* window_;
  QPointer<JobHistoryDialog> history_;
  QPointer<InkUsageWindow> ink_;
};
