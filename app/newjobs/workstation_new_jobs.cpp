/*
 * Connects the new jobs window's host interface to the WorkstationApp: each override forwards to
 * the app's windows, its layout loader or its driver, and the clock and Documents folder are
 * answered locally. AddPageToNewJobs gathers the folders, the driver's calibration, the last
 * selected customer and a callback that writes the driver's job settings into NewJobSources. It
 * hands these, with the current page, to AddToNewJobs and shows the operator the outcome.
 */
#include "app/newjobs/workstation_new_jobs.h"

#include <chrono>
#include <filesystem>

#include "app/commands/layout_file_commands.h"
#include "app/newjobs/new_job_appender.h"
#include "app/startup/workstation_app.h"
#include "foundation/system/system_folders.h"

namespace {

// Settings path from which the last selected customer is read.
constexpr const char* kSettingsKey = "SOFTWARE\\QVR\\Tessaro II\\Settings";

}  // namespace

bool WorkstationNewJobsHost::askYesNo(std::string_view question) { return app_.windows().askYesNo(question); }

void WorkstationNewJobsHost::showInformation(std::string_view text) { app_.windows().showInformation(text); }

void WorkstationNewJobsHost::showError(std::string_view text) { app_.windows().showError(text); }

platform::Status WorkstationNewJobsHost::loadLayout(const std::string& path) { return app_.LoadLayout(path); }

void WorkstationNewJobsHost::adoptJobSettings(const std::string& path) { app_.driver().AdoptJobSettings(path); }

// Whole seconds since the system clock's epoch; the fraction is dropped by duration_cast.
std::int64_t WorkstationNewJobsHost::now() const {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string WorkstationNewJobsHost::documentsFolder() const {
  // A fresh account may have no Documents folder yet; the report makes it.
  const std::string& folder = GetSystemFolder(kDocumentsFolderKind);
  // An existing folder is not an error; any other failure is ignored here and the path is still
  // returned, so it shows up only when the report is written.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

void AddPageToNewJobs(WorkstationApp& app, bool pageReady) {
  // A page that is not ready adds nothing; the operator gets the message only.
  if (!pageReady) {
    app.windows().showMessage(kLayoutNotReadyText);
    return;
  }
  NewJobSources sources;
  sources.dataFolder = app.dataFolder();
  sources.newJobsFolder = app.newJobsFolder();
  sources.calibrationName = app.driver().calibrationName();
  // With no stored selection, the customer is empty rather than the call failing.
  sources.customer = app.settingsStore().readString(kSettingsKey, "Customer_LastSelection").value_or("");
  sources.layoutContext = WorkstationLayoutContext(app);
  // The lambda holds the app by reference, so it is usable only while the app object lives.
  sources.writeJobSettings = [&app](const std::string& path) { return app.driver().WriteJobSettings(path); };
  platform::Result<NewJobEntry> added = AddToNewJobs(app.page(), sources);
  if (added)
    app.windows().showInformation(kJobAddedToListText);
  else
    app.windows().showError(added.error());
}
