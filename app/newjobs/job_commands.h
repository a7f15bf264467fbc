#pragma once
// The main window's job commands: "Print (Add to new jobs)", the modeless "New jobs list"
// (one at a time), the sequence manager behind the toolbar's sequence button, and the
// customer window that the queue asks for at every Print when the operator wants it.

#include <QPointer>

#include "app/newjobs/workstation_new_jobs.h"

class NewJobsDialog;
class QWidget;
class WorkstationApp;
class WorkstationPrint;

class JobCommands {
 public:
  // The window is the dialogs' parent; the print command takes the sequence.
  JobCommands(WorkstationApp& app, WorkstationPrint& print, QWidget* window);
  ~JobCommands();
  JobCommands(const JobCommands&) = delete;
  JobCommands& operator=(const JobCommands&) = delete;

  void AddToNewJobs();
  // Shows the new jobs list, or brings forward the one already open.
  void ShowNewJobsList();
  // The sequence manager, modal; on OK the print command takes its lines and flag.
  void RunSequenceManager();
  bool sequenceEnabled() const;
  // The customer window, modal; asked on another thread, nothing (the customer stays).
  void AskCustomer();

 private:
  WorkstationApp& app_;
  WorkstationPrint& print_;
  QWidget* window_;
  WorkstationNewJobsHost newJobsHost_;
  QPointer<NewJobsDialog> newJobs_;
};
