/*
 * Turns the job log into the printed job list's rows and carries out the list's commands through a
 * JobHistoryHost. Load reads the log into records_ oldest first, while rows count from the newest,
 * so row r is record size - 1 - r. Row texts derive duration, area, length and, when the host has
 * an ink price, cost per metre from each record. Delete and Clear first rewrite the file through
 * RewriteJobLog, then delete job files, then drop records from records_. Used ink re-reads the log
 * to find the job's place from its end.
 */
#include "app/history/job_history.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/report/job_list_report.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text_numbers.h"

namespace {

// A start time above this was never set by the print server.
constexpr std::uint32_t kLatestStartTime = 2000000000;

// Name plus start time, not position, identifies a record across separate reads of the log.
bool sameJob(const JobLogRecord& a, const JobLogRecord& b) {
  return a.jobName == b.jobName && a.startTime == b.startTime;
}

// Day first, two-digit year, 24-hour clock; the result always fits the 32-byte buffer.
std::string startText(std::int32_t start) {
  const std::time_t clock = start;
  std::tm local{};
  localtime_r(&clock, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%y %H:%M", &local);
  return text;
}

// Dividing by a million turns the product into the m² column: a width of 1600 and a height of 2500
// give 4,000,000, shown as 4.000.
double areaSquareMetres(const JobLogRecord& record) {
  const float product = record.width * record.height;  // single precision, as logged
  return static_cast<double>(product) / 1000000;
}

// The height over a thousand is the metres column: 2500 gives 2.5.
double lengthMetres(const JobLogRecord& record) { return static_cast<double>(record.height) / 1000; }

// The first chosen row's record index, or -1.
int firstChosen(const std::vector<int>& selectedRows, int rowCount) {
  // The smallest valid row is the topmost; out-of-range rows are ignored. With five records and
  // rows {3, 1}, best is 1 and the index returned is 5 - 1 - 1 = 3.
  int best = -1;
  for (int row : selectedRows)
    if (row >= 0 && row < rowCount && (best < 0 || row < best)) best = row;
  return best < 0 ? -1 : rowCount - 1 - best;
}

}  // namespace

std::string FormatHistoryDuration(std::int64_t seconds) {
  char text[48];
  // Hours do not wrap at a day: 90061 seconds gives "25:01:01".
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

std::int64_t HistoryDuration(const JobLogRecord& record) {
  // The unsigned cast also treats a negative start time as unset, since -1 becomes 4294967295.
  // endTime is widened to 64 bits before the subtraction, so it cannot overflow.
  if (static_cast<std::uint32_t>(record.startTime) > kLatestStartTime) return 0;
  return std::int64_t{record.endTime} - record.startTime;
}

JobHistory::JobHistory(std::string dataFolder, JobHistoryHost& host) : dataFolder_(std::move(dataFolder)), host_(host) {}

std::string JobHistory::logPath() const { return joblog::JobLogPath(dataFolder_); }

void JobHistory::Load() {
  platform::Result<std::vector<JobLogRecord>> read = joblog::ReadJobLog(logPath());
  // A failed read shows no error; the list is simply empty.
  records_ = read ? std::move(*read) : std::vector<JobLogRecord>();
}

std::vector<HistoryColumn> JobHistory::columns() const {
  std::vector<HistoryColumn> columns = {{"Print Job Name", 0},   {"Calibration", 150}, {"Date", 90},
                                        {"Status", 80, true},    {"Time", 70},         {"Size m²", 70},
                                        {"Length m", 70}};
  // rowTexts adds its cost text under the same price test, so each row has as many texts as there
  // are headings.
  if (host_.inkPrice() != 0) columns.push_back({"Cost/Linear m", 70});
  columns.push_back({"Customer", 70});
  return columns;
}

std::vector<HistoryColumn> JobHistory::totalsColumns() const {
  std::int64_t seconds = 0;
  double area = 0;
  double length = 0;
  for (const JobLogRecord& record : records_) {
    seconds += HistoryDuration(record);
    area += areaSquareMetres(record);
    length += lengthMetres(record);
  }
  // The totals have seven columns and no cost or customer column. Length is summed to one decimal
  // here, while each row shows two.
  return {{platform::formatInteger(rowCount()) + " printed jobs", 0},
          {"", 150},
          {"", 90},
          {"", 80, true},
          {FormatHistoryDuration(seconds), 70},
          {platform::formatFixed(area, 3), 70},
          {platform::formatFixed(length, 1), 70}};
}

std::vector<std::string> JobHistory::rowTexts(int row) const {
  const JobLogRecord& record = rowRecord(row);
  std::vector<std::string> texts = {record.description,
                                    record.calibrationName,
                                    startText(record.startTime),
                                    record.result,
                                    FormatHistoryDuration(HistoryDuration(record)),
                                    platform::formatFixed(areaSquareMetres(record), 3),
                                    platform::formatFixed(lengthMetres(record), 2)};
  if (const int price = host_.inkPrice(); price != 0) {
    double ink = 0;
    for (float channel : record.inkUse) ink += channel;
    // A job that printed no length has no cost per metre.
    const double metres = lengthMetres(record);
    // Price 80 with 250 of ink over 2.5 metres gives 80 * 250 / 1000 / 2.5 = 8.00.
    texts.push_back(metres != 0 ? platform::formatFixed(price * ink / 1000 / metres, 2) : std::string());
  }
  texts.push_back(record.customer);
  return texts;
}

std::string JobHistory::jobFile(const JobLogRecord& record, std::string_view extension) const {
  platform::Result<std::string> path = queuefiles::JobFilePath(dataFolder_, record.jobName, extension, true);
  // A failed path gives an empty string, which every caller takes to mean the job has no such
  // file.
  return path ? *path : std::string();
}

void JobHistory::deleteJobFiles(const JobLogRecord& record) const {
  // A job name that is no single file name names no file of ours.
  for (std::string_view extension : queuefiles::kJobFileExtensions)
    if (const std::string path = jobFile(record, extension); !path.empty()) ::unlink(path.c_str());
}

void JobHistory::OnLoadJob(const std::vector<int>& selectedRows) {
  const int index = firstChosen(selectedRows, rowCount());
  if (index < 0) return;
  const JobLogRecord& record = records_[index];
  const std::string layout = jobFile(record, "ldf");
  if (layout.empty()) {
    host_.showError("The job name " + record.jobName + " is not a file name.");
    return;
  }
  // The layout goes into the page before the settings record is offered.
  host_.loadLayout(layout);
  host_.adoptJobSettings(jobFile(record, "cfg"));
}

void JobHistory::OnDeleteJob(const std::vector<int>& selectedRows) {
  std::vector<JobLogRecord> chosen;
  for (int row : selectedRows)
    if (row >= 0 && row < rowCount()) chosen.push_back(rowRecord(row));
  if (chosen.empty() || !host_.askYesNo(kDeleteQuestion)) return;
  // One predicate serves both the file, which may hold newer records, and records_. Every record
  // matching a chosen one goes, so a duplicate goes too; the dialog checks for that.
  auto isChosen = [&](const JobLogRecord& record) {
    return std::any_of(chosen.begin(), chosen.end(), [&](const JobLogRecord& c) { return sameJob(c, record); });
  };
  platform::Status rewritten = joblog::RewriteJobLog(
      logPath(), [&](std::vector<JobLogRecord>& log) { std::erase_if(log, isChosen); });
  // The file is rewritten first, so a failure leaves both the job files and records_ untouched.
  if (!rewritten) {
    host_.showError("The printed job list was not changed: " + rewritten.error());
    return;
  }
  // The files go only once the log no longer names them.
  for (const JobLogRecord& record : chosen) deleteJobFiles(record);
  // records_ shrinks only after success, which is how the dialog sees that the delete happened.
  std::erase_if(records_, isChosen);
}

void JobHistory::OnClearLog() {
  if (!host_.askYesNo(kClearQuestion)) return;
  // Each clear replaces the one backup file, so it holds only the most recently cleared log.
  const std::string backup = platform::joinPath(host_.documentsFolder(), std::string(kBackupName));
  platform::Status copied;
  std::vector<JobLogRecord> cleared;
  // The backup is written from the log as read under its lock, so it holds exactly what
  // is cleared, also a job logged after the window opened.
  platform::Status rewritten = joblog::RewriteJobLog(logPath(), [&](std::vector<JobLogRecord>& log) {
    // Records are stored back to back in their encoded size, the third starting at 2 * kSize.
    std::vector<std::uint8_t> bytes(log.size() * JobLogRecord::kSize);
    for (std::size_t i = 0; i < log.size(); ++i)
      log[i].encode(std::span<std::uint8_t>(bytes).subspan(i * JobLogRecord::kSize).first<JobLogRecord::kSize>());
    copied = platform::replaceFileAtomically(backup, bytes);
    // A failed copy leaves log as read and cleared empty; copied's error is reported before
    // rewritten's.
    if (!copied) return;
    // Moving out keeps the records for file deletion after the lock is released; clear() ensures
    // the moved-from vector is empty.
    cleared = std::move(log);
    log.clear();
  });
  if (!copied) {
    host_.showError("The printed job list was not cleared: its copy was not saved: " + copied.error());
    return;
  }
  if (!rewritten) {
    host_.showError("The printed job list was not cleared: " + rewritten.error());
    return;
  }
  // Deletes the files of every cleared record, including jobs logged after the window opened, not
  // only those in records_.
  for (const JobLogRecord& record : cleared) deleteJobFiles(record);
  records_.clear();
}

void JobHistory::OnExportLog() {
  // Reads the file afresh instead of using records_, so the report includes jobs logged since the
  // window opened; an unreadable log exports nothing and shows nothing.
  platform::Result<std::vector<JobLogRecord>> log = joblog::ReadJobLog(logPath());
  if (!log) return;
  const std::int64_t today = host_.now();
  const std::string name = JobListReportFileName(today);
  const std::string path = platform::joinPath(host_.documentsFolder(), name);
  const std::string doneFolder = queuefiles::DoneFolder(dataFolder_);
  platform::Status written = WriteJobListReport(
      *log, [&](const JobLogRecord& record) { return ReadReportJobInks(doneFolder, record.jobName); }, today, path);
  if (!written) {
    host_.showError("The report " + path + " was not saved: " + written.error());
    return;
  }
  host_.showInformation("File saved in the Documents folder (" + name + ")");
}

void JobHistory::OnUsedInk(const std::vector<int>& selectedRows) {
  if (records_.empty()) return;
  int index = firstChosen(selectedRows, rowCount());
  // With nothing chosen, the last record, which is the newest, is used.
  if (index < 0) index = rowCount() - 1;
  const JobLogRecord& record = records_[index];
  // The print server may have logged jobs since the window read the log: the job's place
  // from the end is taken from the log as it is now.
  int fromEnd = rowCount() - index;
  if (platform::Result<std::vector<JobLogRecord>> now = joblog::ReadJobLog(logPath())) {
    auto found = std::find_if(now->rbegin(), now->rend(), [&](const JobLogRecord& r) { return sameJob(r, record); });
    // A job no longer in the log shows nothing.
    if (found == now->rend()) return;
    // A match at rbegin gives 1, the last record.
    fromEnd = static_cast<int>(found - now->rbegin()) + 1;
  }
  host_.showLoggedJobInk(fromEnd, record.description + " job ink consumption");
}
