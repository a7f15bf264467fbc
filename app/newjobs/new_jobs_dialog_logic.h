#pragma once
// The "New jobs list" window without its widgets: it reads the list when it opens and
// after each Delete, filters it by period, sorts it by column, loads the pressed row's
// job into the layout, deletes it from the list and writes the listed jobs as a PDF
// report into the Documents folder.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/newjobs/new_job_list.h"
#include "platform/result.h"

// What the window needs of the workstation.
class NewJobsHost {
 public:
  virtual ~NewJobsHost() = default;
  virtual bool askYesNo(std::string_view question) = 0;
  virtual void showInformation(std::string_view text) = 0;
  virtual void showError(std::string_view text) = 0;
  // Replaces the page by the layout file; the page stays as it was on error.
  virtual platform::Status loadLayout(const std::string& path) = 0;
  // Offers the job's settings record to the printer binding (it tells the operator
  // itself); a missing file is passed over.
  virtual void adoptJobSettings(const std::string& path) = 0;
  virtual std::int64_t now() const = 0;
  virtual std::string documentsFolder() const = 0;
};

class NewJobsDialogLogic {
 public:
  static constexpr std::string_view kCaption = "New jobs list";
  static constexpr std::array<std::string_view, 5> kPeriods = {"Alls", "Today", "Yesterday", "Last week",
                                                                "Last month"};
  static constexpr std::string_view kDeleteQuestion = "Do you want to delete selected item?";
  static constexpr std::string_view kUnreadableListText = "The new jobs list cannot be read; it is left as it is.";

  // newJobsFolder holds the list; dataFolder the jobs' files in Que/NewJobsToPrint.
  NewJobsDialogLogic(std::string newJobsFolder, std::string dataFolder, NewJobsHost& host);

  // Reads the list, newest first; 1 when it was read. A list that cannot be read gives -1
  // and an empty list, and the operator and the debug log are told why: the file is left
  // as it is, and nothing in the window can write it until a later read succeeds.
  int LoadList();
  // Shows the entries of the chosen period.
  void FillList();
  void SetPeriod(NewJobsPeriod period);
  NewJobsPeriod period() const { return period_; }
  // Why the last LoadList failed; empty when it did not.
  const std::string& loadError() const { return loadError_; }

  NewJobList& list() { return list_; }
  const NewJobList& list() const { return list_; }

  // Load: the pressed row's job into the layout, then its settings record offered.
  void OnLoad();
  // Delete: after the operator's Yes, the list without the pressed row's entry replaces
  // the file; the job's files stay.
  void OnDelete();
  // Create report: the shown rows, in their order, as a PDF in the Documents folder.
  void OnCreateReport();

  // <data>/Que/NewJobsToPrint.
  std::string jobsFolder() const;

 private:
  std::string newJobsFolder_;
  std::string dataFolder_;
  NewJobsHost& host_;
  NewJobList list_;
  NewJobsPeriod period_ = NewJobsPeriod::kAll;
  std::string loadError_;
};
