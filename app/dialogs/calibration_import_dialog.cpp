/*
 * Connects the calibration archive import to Qt widgets. DialogImportUi answers the import's
 * questions and messages by writing them to the debug log and standard error and, on a desktop,
 * showing them in a message box; progress goes to an ImportProgressDialog.
 * ImportCalibrationArchiveWithDialogs shows that window, runs ImportCalibrationArchive into the
 * calibration root and closes it again. RunCalibrationArchiveImport is the command-line path: it
 * checks for a display, creates a QApplication when none exists, and maps the result to an exit
 * code.
 */
#include "app/dialogs/calibration_import_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "app/startup/add_job.h"
#include "calibration/store/calibration_store.h"
#include "foundation/log/debug_log.h"
#include "platform/display_environment.h"

namespace {

void Tell(const std::string& text) {
  LogPrintf("%s\r\n", text.c_str());
  std::fprintf(stderr, "Tessaro: %s\n", text.c_str());
}

class DialogImportUi : public CalibrationImportUi {
 public:
  // Whether a desktop is present is decided once, when the UI object is made, and all later calls
  // follow that answer.
  DialogImportUi(QWidget* owner, ImportProgressDialog& progress)
      : owner_(owner), progress_(progress), interactive_(platform::HasDesktop()) {}

  bool askYesNo(const std::string& question) override {
    // Without a desktop the question is logged with its answer and declined, so an unattended run
    // never overwrites a calibration.
    if (!interactive_) {
      Tell(question + " - No");
      return false;
    }
    // No is the default button, so pressing Enter in the box declines the overwrite.
    return QMessageBox::warning(owner_, QString::fromUtf8(kImportCaption), QString::fromStdString(question),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  }
  void showError(const std::string& text) override {
    Tell(text);
    if (interactive_) QMessageBox::critical(owner_, QString::fromUtf8(kImportCaption), QString::fromStdString(text));
  }
  void showInformation(const std::string& text) override {
    Tell(text);
    if (interactive_)
      QMessageBox::information(owner_, QString::fromUtf8(kImportCaption), QString::fromStdString(text));
  }
  void showProgress(int percent, const std::string& text) override {
    // The text is set first, then SetPos processes events, so both are repainted together.
    progress_.SetText(QString::fromStdString(text));
    progress_.SetPos(percent);
  }

 private:
  QWidget* owner_;
  ImportProgressDialog& progress_;
  bool interactive_;
};

// The argument vector the toolkit keeps for the life of the application.
struct ApplicationArguments {
  // The strings are copied first, and pointers then point into this object's own copies; the
  // trailing null follows the argv convention and is not counted.
  explicit ApplicationArguments(const std::vector<std::string>& arguments) : strings(arguments) {
    for (std::string& argument : strings) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    count = static_cast<int>(strings.size());
  }
  std::vector<std::string> strings;
  std::vector<char*> pointers;
  int count = 0;
};

}  // namespace

ImportProgressDialog::ImportProgressDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("importProgressDialog");
  setWindowTitle(QString::fromUtf8(kImportCaption));
  // Modeless, so show() returns at once and the import can run on this thread while the window is
  // visible.
  setModal(false);
  text_ = new QLabel(this);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(bar_);
  setMinimumWidth(320);
}

void ImportProgressDialog::SetPos(int position) {
  bar_->setValue(position);
  // Processing events lets the window repaint, because the import runs on this same thread and
  // would otherwise block painting.
  QApplication::processEvents();
  // The sleep blocks the user-interface thread; with kImportProgressDelayMs each progress step
  // takes at least 50 ms.
  if (delayMs_ > 0) QThread::msleep(static_cast<unsigned long>(delayMs_));
}

void ImportProgressDialog::SetText(const QString& text) { text_->setText(text); }
int ImportProgressDialog::position() const { return bar_->value(); }
QString ImportProgressDialog::text() const { return text_->text(); }

platform::Result<std::string> ImportCalibrationArchiveWithDialogs(const std::string& path, QWidget* owner) {
  ImportProgressDialog progress(owner);
  progress.SetDelay(kImportProgressDelayMs);
  progress.show();
  DialogImportUi ui(owner, progress);
  platform::Result<std::string> imported = ImportCalibrationArchive(path, GetCalibrationRoot(), ui);
  // The window is closed whatever the import's result.
  progress.close();
  return imported;
}

int RunCalibrationArchiveImport(const std::vector<std::string>& arguments, const std::string& path) {
  if (!platform::HasDisplay()) {
    Tell("the import of a calibration archive shows its progress and needs a display "
         "(DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM=offscreen)");
    return kExitNoDisplay;
  }
  std::unique_ptr<QApplication> application;
  ApplicationArguments applicationArguments(arguments);
  // A QApplication is created only when none exists yet; otherwise the running one is used.
  if (QApplication::instance() == nullptr)
    application = std::make_unique<QApplication>(applicationArguments.count, applicationArguments.pointers.data());
  const platform::Result<std::string> imported = ImportCalibrationArchiveWithDialogs(path, nullptr);
  // A returned name means the archive was imported; the exit code does not depend on the name.
  if (imported) return kExitQueued;
  // An operator who keeps the calibration of that name chose so: the import did not fail.
  if (imported.error().empty()) {
    LogPrintf("the calibration already there was kept: the archive %s was not imported\r\n", path.c_str());
    return kExitQueued;
  }
  return kExitImportFailed;
}
