/*
 * Adapts HotFolder to the workstation: work goes through Qt's queued invocation on the application
 * object, pictures print through the app's page and Print command, and errors show as messages
 * above other windows.
 */
#include "app/hotfolder/workstation_hot_folder.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "app/dialogs/job_dialogs.h"
#include "app/hotfolder/hot_folder_print.h"
#include "app/startup/workstation_app.h"
#include "foundation/log/debug_log.h"

WorkstationHotFolder::WorkstationHotFolder(WorkstationApp& app, PrintCommand& print) : app_(app), print_(print) {}

bool WorkstationHotFolder::Start(const std::string& folder) {
  const platform::Status started = folder_.Start(folder);
  if (!started) MessageOnTop::Show(started.error(), "Error", QMessageBox::Critical);
  return started.ok();
}

void WorkstationHotFolder::postToUserInterface(std::function<void()> work) {
  // QueuedConnection makes this return at once; the work runs when the main thread's event loop
  // reaches it.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void WorkstationHotFolder::printImage(const std::string& path, const HotFolderPrintSize& size) {
  const platform::Status printed = PrintHotFolderImage(
      path, size, app_.page(), [this](const std::string& image) { return app_.ImportImageUnscrolled(image); },
      print_);
  if (!printed) {
    LogPrintf("hot folder: %s\r\n", printed.error().c_str());
    ShowErrorLater(printed.error());
  }
}

void WorkstationHotFolder::showMisnamedImage(std::string_view text) { ShowErrorLater(std::string(text)); }

void WorkstationHotFolder::watcherFailed(std::string_view text) {
  ShowErrorLater("The hot folder no longer prints: " + std::string(text));
}

void WorkstationHotFolder::ShowErrorLater(std::string text) {
  // Queued behind the current work, so printImage and the other callbacks return and the waiting
  // watcher goes on before the modal box opens.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [text = std::move(text)] { MessageOnTop::Show(text, "Error", QMessageBox::Critical); }, Qt::QueuedConnection);
}
