/*
 * Implements the main window's printed-job commands and serves as the JobHistoryHost behind the
 * job list dialog. The list and the ink window are created on demand and tracked with QPointer, so
 * a destroyed window is created afresh on the next request. The queue view's fills skip a pinned
 * ink window, while showLoggedJobInk pins it, so a job chosen in the list stays shown. Host calls
 * are passed on to the app's windows, driver and settings store.
 */
#include "app/history/history_commands.h"

#include <chrono>
#include <filesystem>

#include "app/history/ink_usage_window.h"
#include "app/history/job_history_dialog.h"
#include "app/printer/printer_driver.h"
#include "app/queue_view/queue_view_model.h"
#include "app/startup/workstation_app.h"
#include "app/startup/workstation_settings.h"
#include "foundation/system/system_folders.h"

namespace {

// Uses the view's size, so the text need not be null-terminated.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

}  // namespace

HistoryCommands::HistoryCommands(WorkstationApp& app, QWidget* window) : app_(app), window_(window) {}

HistoryCommands::~HistoryCommands() {
  // data() is null once a window is gone, and deleting null does nothing.
  delete history_.data();
  delete ink_.data();
}

JobHistoryDialog* HistoryCommands::printedJobList() const { return history_.data(); }

InkUsageWindow* HistoryCommands::inkWindow() const { return ink_.data(); }

void HistoryCommands::ShowPrintedJobList() {
  // Created once and reused; once destroyed, the QPointer is null and the next call builds a new
  // one.
  if (history_ == nullptr) history_ = new JobHistoryDialog(app_.dataFolder(), *this, window_);
  history_->show();
  history_->raise();
  history_->activateWindow();
}

InkUsageWindow& HistoryCommands::InkWindow() {
  // A new window is shown here, while an existing one is returned as it is, without being raised.
  if (ink_ == nullptr) {
    ink_ = new InkUsageWindow(window_);
    ink_->show();
  }
  return *ink_;
}

void HistoryCommands::ShowLoggedJobInk(const LoggedJobInk& ink) {
  // With no ink window open, the logged job's ink is dropped.
  if (ink_ != nullptr) ink_->Show(LoggedJobInkView(ink));
}

void HistoryCommands::ShowCurrentJobInk(const CurrentJobInk& ink, const std::string& title) {
  // A pinned window keeps the job chosen in the list, so the queue view leaves it alone.
  if (ink_ == nullptr || ink_->pinned()) return;
  ink_->setWindowTitle(text(title));
  ink_->Show(CurrentJobInkView(ink));
}

void HistoryCommands::ShowLastJobInk(const std::string& title) {
  if (ink_ == nullptr || ink_->pinned()) return;
  ink_->setWindowTitle(text(title));
  // Asks the driver for logged job 1 counted from the end.
  app_.driver().ShowLoggedJobInk(1);
}

bool HistoryCommands::askYesNo(std::string_view question) { return app_.windows().askYesNo(question); }

void HistoryCommands::showInformation(std::string_view message) { app_.windows().showInformation(message); }

void HistoryCommands::showError(std::string_view message) { app_.windows().showError(message); }

void HistoryCommands::loadLayout(const std::string& path) {
  if (platform::Status loaded = app_.LoadLayout(path); !loaded) app_.windows().showError(loaded.error());
}

void HistoryCommands::adoptJobSettings(const std::string& path) { app_.driver().AdoptJobSettings(path); }

void HistoryCommands::showLoggedJobInk(int fromEnd, const std::string& title) {
  InkUsageWindow& window = InkWindow();
  // Pinning first keeps the queue view's fills from replacing this job's ink.
  window.setPinned(true);
  app_.driver().ShowLoggedJobInk(fromEnd);
  window.setWindowTitle(text(title));
}

int HistoryCommands::inkPrice() const {
  // A missing value reads as 0.
  return static_cast<int>(app_.settingsStore().readDword(WorkstationSettingsKey("Settings"), "InkPrice").value_or(0));
}

std::int64_t HistoryCommands::now() const {
  // The time is given as whole seconds since the system clock's epoch.
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string HistoryCommands::documentsFolder() const {
  // A fresh account may have no Documents folder yet; the report and the log's copy make it.
  const std::string& folder = GetSystemFolder(kDocumentsFolderKind);
  std::error_code ignored;
  // A failure to create the folder is ignored, and the path is returned anyway.
  std::filesystem::create_directories(folder, ignored);
  return folder;
}
