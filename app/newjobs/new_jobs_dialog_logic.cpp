/*
 * Carries out the window's actions through NewJobsHost, which asks, tells, loads and gives the
 * time, so no widget is needed. The list file lies in newJobsFolder_ and the jobs' files under
 * dataFolder_. OnDelete rewrites the whole file from the entries last read; a failed read leaves
 * those empty, with no row to press.
 */
#include "app/newjobs/new_jobs_dialog_logic.h"

#include "app/newjobs/new_job_appender.h"
#include "app/newjobs/new_jobs_report.h"
#include "foundation/log/debug_log.h"
#include "platform/paths.h"

NewJobsDialogLogic::NewJobsDialogLogic(std::string newJobsFolder, std::string dataFolder, NewJobsHost& host)
    : newJobsFolder_(std::move(newJobsFolder)), dataFolder_(std::move(dataFolder)), host_(host) {}

std::string NewJobsDialogLogic::jobsFolder() const { return NewJobsToPrintFolder(dataFolder_); }

int NewJobsDialogLogic::LoadList() {
  platform::Result<std::vector<NewJobEntry>> entries = ReadNewJobsFile(NewJobsFilePath(newJobsFolder_), host_.now());
  if (!entries) {
    loadError_ = entries.error();
    // An empty list has no rows, so OnDelete finds no pressed entry and never writes over a file
    // that was not read.
    list_.SetEntries({});
    LogPrintf("%.*s %s\r\n", static_cast<int>(kUnreadableListText.size()), kUnreadableListText.data(),
              loadError_.c_str());
    host_.showError(std::string(kUnreadableListText) + "\n" + loadError_);
    return -1;
  }
  loadError_.clear();
  list_.SetEntries(std::move(*entries));
  // A forced descending date sort puts the newest first and sets the direction to -1.
  list_.Sort(NewJobList::kDate, true);
  return 1;
}

void NewJobsDialogLogic::FillList() { list_.Fill(period_, host_.now()); }

void NewJobsDialogLogic::SetPeriod(NewJobsPeriod period) {
  period_ = period;
  FillList();
}

void NewJobsDialogLogic::OnLoad() {
  const std::optional<std::size_t> index = list_.pressedEntry();
  if (!index) return;
  const std::string id = list_.entries()[*index].id;
  // The id comes from the file; one that is not a single path component is refused before it is
  // joined to the folder.
  if (!platform::isSinglePathComponent(id)) {
    host_.showError("The job \"" + id + "\" cannot be loaded: its name is no file name.");
    return;
  }
  const std::string base = platform::joinPath(jobsFolder(), id);
  if (platform::Status loaded = host_.loadLayout(base + ".ldf"); !loaded) {
    host_.showError(loaded.error());
    return;
  }
  // The settings are offered only after the layout has loaded.
  host_.adoptJobSettings(base + ".cfg");
}

void NewJobsDialogLogic::OnDelete() {
  const std::optional<std::size_t> index = list_.pressedEntry();
  if (!index || !host_.askYesNo(kDeleteQuestion)) return;
  // entries() is in the list's sort order, so the rewritten file takes that order too.
  std::vector<NewJobEntry> kept = list_.entries();
  kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(*index));
  if (platform::Status written = WriteNewJobsFile(NewJobsFilePath(newJobsFolder_), kept); !written) {
    host_.showError("The job was not deleted from the list: " + written.error());
    return;
  }
  // The file is read again rather than the entry being erased in memory, which also sorts newest
  // first; FillList then rebuilds the rows.
  LoadList();
  FillList();
}

void NewJobsDialogLogic::OnCreateReport() {
  std::vector<NewJobEntry> rows;
  for (int row = 0; row < list_.rowCount(); ++row) rows.push_back(list_.rowEntry(row));
  // One time serves for both the report's name and its contents.
  const std::int64_t today = host_.now();
  const std::string name = NewJobsReportFileName(today);
  const std::string path = platform::joinPath(host_.documentsFolder(), name);
  if (platform::Status written = WriteNewJobsReport(rows, today, path); !written) {
    host_.showError("The report " + path + " was not saved: " + written.error());
    return;
  }
  host_.showInformation("File saved in the Documents folder (" + name + ")");
}
