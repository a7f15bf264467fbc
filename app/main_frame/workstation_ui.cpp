#include "app/main_frame/workstation_ui.h"

#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include "app/data_import/data_import_dialog.h"
#include "app/dialogs/job_dialogs.h"
#include "app/dialogs/printer_selection_dialog.h"
#include "app/history/history_commands.h"
#include "app/newjobs/job_commands.h"
#include "app/main_frame/main_frame.h"
#include "app/properties/object_properties_form.h"
#include "foundation/log/debug_log.h"

namespace {

// The product's name stands in the caption of every message.
const QString kCaption = QStringLiteral("Tessaro II");

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void WorkstationUi::showError(std::string_view text) { QMessageBox::critical(frame_, kCaption, Text(text)); }

void WorkstationUi::showWarning(std::string_view text) { QMessageBox::warning(frame_, kCaption, Text(text)); }

void WorkstationUi::showInformation(std::string_view text) { QMessageBox::information(frame_, kCaption, Text(text)); }

void WorkstationUi::showMessage(std::string_view text) {
  QMessageBox box(QMessageBox::NoIcon, kCaption, Text(text), QMessageBox::Ok, frame_);
  box.exec();
}

bool WorkstationUi::askYesNo(std::string_view question) {
  return QMessageBox::question(frame_, kCaption, Text(question), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

bool WorkstationUi::runPrinterSelection(PrinterDriver& driver) {
  PrinterListDialog dialog(driver, frame_, [this] { refreshWhiteManagement(); });
  return dialog.exec() == QDialog::Accepted;
}

void WorkstationUi::showCalibration(std::string_view name) {
  // Before the main window exists its chooser is filled with the current name when made.
  if (frame_ != nullptr) frame_->ShowCalibration(name);
}

void WorkstationUi::refreshWhiteManagement() {
  // Before the main window exists its form takes the calibration's white ink when made.
  if (frame_ == nullptr || frame_->propertiesForm() == nullptr) return;
  // The calibration's rendering and overlay lists and its intent show at once too.
  frame_->propertiesForm()->UpdateWhiteManagement();
  frame_->propertiesForm()->Refresh();
}

void WorkstationUi::selectColourway(int index) {
  if (frame_ != nullptr && frame_->propertiesForm() != nullptr) frame_->propertiesForm()->SelectColorway(index);
}

void WorkstationUi::refreshQueue() {
  if (frame_ == nullptr) return;
  // Jobs are also queued on the hot folder's and the serial trigger's threads; only the
  // user-interface thread touches the window, so they leave the refresh to it.
  if (QThread::currentThread() == frame_->thread()) {
    frame_->RefreshQueue();
    return;
  }
  QPointer<MainFrame> frame(frame_);
  QMetaObject::invokeMethod(
      frame_,
      [frame] {
        if (frame) frame->RefreshQueue();
      },
      Qt::QueuedConnection);
}

void WorkstationUi::showInkUse(const LoggedJobInk& ink) {
  if (frame_ != nullptr) frame_->historyCommands().ShowLoggedJobInk(ink);
}

std::optional<std::string> WorkstationUi::askJobName(const std::string& proposal) {
  return JobNameDialog::Ask(proposal, frame_);
}

void WorkstationUi::askCustomer() {
  // Before the main window exists no job is printed from it.
  if (frame_ != nullptr) frame_->jobCommands().AskCustomer();
}

int WorkstationUi::askNumberOfCopies() { return NumberOfCopiesDialog::Ask(frame_); }

void WorkstationUi::runDataImport() { RunDataImport(false, frame_); }
