/*
 * Carries out the main window's job commands on the workstation application and the print command,
 * with the window as each dialog's parent. The new jobs list is modeless and held in a QPointer,
 * so a single open instance is reused. The sequence manager and the customer list run modally.
 */
#include "app/newjobs/job_commands.h"

#include "app/commands/workstation_print_host.h"
#include "app/customers/customer_list_dialog.h"
#include "app/dialogs/job_dialogs.h"
#include "app/newjobs/new_jobs_dialog.h"
#include "app/sequences/sequence_manager_dialog.h"
#include "app/startup/workstation_app.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/driver_devmode.h"

namespace {

// Every calibration's name, as the sequence lines choose from them.
std::vector<std::string> CalibrationNames() {
  std::vector<std::string> names;
  for (const CalibrationListEntry& entry : ListCalibrations())
    if (entry.settings.size() >= devmode::kHeadLength)
      names.push_back(ConstDevmodeView(std::span<const std::uint8_t>(entry.settings)).calibrationName());
  return names;
}

}  // namespace

JobCommands::JobCommands(WorkstationApp& app, WorkstationPrint& print, QWidget* window)
    : app_(app), print_(print), window_(window), newJobsHost_(app) {}

// Deletes a list that is still open. A list that closed itself already nulled the pointer, and
// deleting null does nothing.
JobCommands::~JobCommands() { delete newJobs_.data(); }

void JobCommands::AddToNewJobs() { AddPageToNewJobs(app_, print_.command().CanPrint()); }

void JobCommands::ShowNewJobsList() {
  if (newJobs_ == nullptr) {
    newJobs_ = NewJobsDialog::Open(app_.newJobsFolder(), app_.dataFolder(), newJobsHost_, window_);
    // When the list cannot be opened, nothing is shown.
    if (newJobs_ == nullptr) return;
    // The closed list deletes itself, which nulls newJobs_, so the next call opens a fresh one.
    newJobs_->setAttribute(Qt::WA_DeleteOnClose);
  }
  newJobs_->show();
  newJobs_->raise();
  newJobs_->activateWindow();
}

void JobCommands::RunSequenceManager() {
  WorkstationPrintHost& host = print_.host();
  SequenceManagerDialog dialog(
      SequenceManagerLogic(app_.dataFolder(), CalibrationNames(), app_.driver().calibrationName(), host.printSequence()),
      [this](const PrintSequence& sequence) { print_.command().OnPrintSequence(sequence); }, window_);
  dialog.exec();
  // accepted() holds a value only after OK, so Cancel leaves the host's sequence unchanged.
  if (dialog.accepted()) host.setPrintSequence(*dialog.accepted());
}

bool JobCommands::sequenceEnabled() const { return print_.host().printSequence().enabled; }

void JobCommands::AskCustomer() {
  // Off the user-interface thread this returns without showing the window.
  if (!AskedOnUserInterfaceThread("the customer")) return;
  CustomerListDialog::Ask(app_.dataFolder(), app_.settingsStore(), window_);
}
