#pragma once
// The "Printed job list" window without its widgets: the job log as the window lists it
// (newest first, with a totals row), and its commands Load job, Delete job, Clear log,
// Export log and Used ink.
//
// The log is read when the window opens and is not followed afterwards. Delete job and
// Clear log change the file under the log's lock, so a job the print server logs while
// the window is open is never lost: Delete drops exactly the chosen records (by job
// name and start time) and Clear empties what it copied to the backup.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/job_log_record.h"
#include "platform/result.h"

// What the window needs of the workstation.
class JobHistoryHost {
 public:
  virtual ~JobHistoryHost() = default;
  virtual bool askYesNo(std::string_view question) = 0;
  virtual void showInformation(std::string_view text) = 0;
  virtual void showError(std::string_view text) = 0;
  // Replaces the page by the layout file; it reports its own errors.
  virtual void loadLayout(const std::string& path) = 0;
  // Offers a job's settings record to the printer binding, which tells the operator.
  virtual void adoptJobSettings(const std::string& path) = 0;
  // Opens the ink window if needed, keeps the queue view from updating it, and shows the
  // job `fromEnd` records before the end of the log (1: the last) under `title`.
  virtual void showLoggedJobInk(int fromEnd, const std::string& title) = 0;
  // The ink price per litre; 0 shows no costs.
  virtual int inkPrice() const = 0;
  virtual std::int64_t now() const = 0;
  virtual std::string documentsFolder() const = 0;
};

// One column of the job list: its heading and width in pixels; a width of 0 takes what
// the fixed columns leave of the list's width.
struct HistoryColumn {
  std::string heading;
  int width = 0;
  bool centred = false;
};

// "%d:%02d:%02d" hours, minutes, seconds.
std::string FormatHistoryDuration(std::int64_t seconds);

// The seconds a record's job ran as the list counts them: 0 for a start time the print
// server never set (above 2000000000 as an unsigned value).
std::int64_t HistoryDuration(const JobLogRecord& record);

class JobHistory {
 public:
  static constexpr std::string_view kCaption = "Printed job list";
  static constexpr std::string_view kDeleteQuestion = "Do you confirm item deleting?";
  static constexpr std::string_view kClearQuestion = "Do you confirm log deleting?";
  static constexpr std::string_view kBackupName = "vxlogbkg";

  JobHistory(std::string dataFolder, JobHistoryHost& host);

  // Reads the log; an unreadable log lists nothing.
  void Load();

  // The columns for the host's current ink price (the cost column only when it is not 0),
  // and the totals row's columns (their headings are the totals).
  std::vector<HistoryColumn> columns() const;
  std::vector<HistoryColumn> totalsColumns() const;

  int rowCount() const { return static_cast<int>(records_.size()); }
  // Row 0 is the newest record.
  const JobLogRecord& rowRecord(int row) const { return records_[records_.size() - 1 - row]; }
  std::vector<std::string> rowTexts(int row) const;

  // Load job: the first chosen row's layout into the page, then its settings offered.
  void OnLoadJob(const std::vector<int>& selectedRows);
  // Delete job: after the operator's Yes, the chosen rows' records leave the log, then
  // their files go. A failed rewrite is reported and changes nothing.
  void OnDeleteJob(const std::vector<int>& selectedRows);
  // Clear log: after the operator's Yes, the log is copied to the Documents folder, then
  // emptied, then its jobs' files deleted. A failed copy is reported and changes nothing.
  void OnClearLog();
  // Export log: the job list report in the Documents folder.
  void OnExportLog();
  // Used ink: the first chosen row's job, or the newest when none is chosen, in the ink
  // window. Nothing when the list is empty.
  void OnUsedInk(const std::vector<int>& selectedRows);

  const std::vector<JobLogRecord>& records() const { return records_; }
  std::string logPath() const;

 private:
  std::string jobFile(const JobLogRecord& record, std::string_view extension) const;
  void deleteJobFiles(const JobLogRecord& record) const;

  std::string dataFolder_;
  JobHistoryHost& host_;
  std::vector<JobLogRecord> records_;  // oldest first, as in the file
};
