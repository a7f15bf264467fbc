/*
 * Builds and runs the data import's window around a prepared DataImport. The constructor lists the
 * files, fills the two folder lists, and then either starts a one-second countdown timer or, when
 * forced, waits for Copy data. StartCopy runs DataImport::CopyFiles on a worker thread. The
 * worker's messages, progress and final outcome are posted back as queued calls on this dialog, so
 * every widget change happens on the window's thread. copying_ and Close's enabled state together
 * decide whether reject closes the window, and the destructor joins the worker before the dialog
 * goes away.
 */
#include "app/data_import/data_import_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "foundation/log/debug_log.h"
#include "platform/detached_process.h"
#include "platform/known_folders.h"

namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The desktop's file manager opens a folder through xdg-open, found on the search path.
void OpenInFileManager(const std::string& folder) {
  // An unset or empty PATH falls back to the usual system folders, so the search still has
  // somewhere to look.
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    const std::size_t end = folders.find(':');
    // For the last folder find returns npos and substr(0, npos) takes the rest of the string, e.g.
    // "/usr/bin" alone gives "/usr/bin/xdg-open".
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(0, end)) / "xdg-open";
    std::error_code error;
    // A file that exists but cannot be executed is skipped, and the search goes on with the next
    // folder.
    if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
      // The first executable xdg-open ends the search whether or not it starts; a failure to start
      // is only logged.
      if (platform::Status started = platform::SpawnDetached(candidate.string(), {"xdg-open", folder}, folder); !started)
        LogPrintf("the folder %s was not opened: %s\r\n", folder.c_str(), started.error().c_str());
      return;
    }
    // Drops the folder just tried and its colon; after the last folder the view becomes empty and
    // the loop ends.
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
  }
  LogPrintf("the folder %s was not opened: xdg-open is not installed\r\n", folder.c_str());
}

}  // namespace

DataImportDialog::DataImportDialog(DataImport& import, QWidget* parent)
    : QDialog(parent),
      import_(import),
      oldFolders_(new QListWidget(this)),
      newFolders_(new QListWidget(this)),
      progress_(new QProgressBar(this)),
      progressText_(new QLabel(this)),
      statusText_(new QLabel(this)),
      close_(new QPushButton(tr("Close"), this)),
      copyData_(new QPushButton(tr("Copy data"), this)),
      openOld_(new QPushButton(tr("Open folder ..."), this)),
      openNew_(new QPushButton(tr("Open folder ..."), this)),
      countdown_(new QTimer(this)) {
  setWindowTitle(Text(kDataImportCaption));
  // Both defaults are set in the constructor, and the timer can only fire once an event loop runs,
  // so a test can replace them right after construction.
  showMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
  openFolder = OpenInFileManager;

  auto* layout = new QGridLayout(this);
  layout->addWidget(oldFolders_, 0, 0);
  layout->addWidget(newFolders_, 0, 1);
  layout->addWidget(openOld_, 1, 0);
  layout->addWidget(openNew_, 1, 1);
  layout->addWidget(progress_, 2, 0, 1, 2);
  layout->addWidget(progressText_, 3, 0, 1, 2);
  layout->addWidget(statusText_, 4, 0, 1, 2);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(copyData_, QDialogButtonBox::ActionRole);
  buttons->addButton(close_, QDialogButtonBox::RejectRole);
  layout->addWidget(buttons, 5, 0, 1, 2);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  openOld_->setEnabled(false);
  openNew_->setEnabled(false);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  connect(copyData_, &QPushButton::clicked, this, [this] { StartCopy(); });
  connect(openOld_, &QPushButton::clicked, this, [this] { openFolder(import_.programFolder()); });
  connect(openNew_, &QPushButton::clicked, this, [this] { openFolder(import_.dataFolder()); });
  connect(countdown_, &QTimer::timeout, this, [this] { TickCountdown(); });

  // The listing happens here, before the window is shown, so the folder lists and the initial
  // progress text describe the same files the copy will work through.
  import_.ListFiles();
  for (const OldDataFolder& folder : import_.folders()) {
    oldFolders_->addItem(QString::fromStdString(folder.oldPath));
    newFolders_->addItem(QString::fromStdString(folder.newPath));
  }
  progressText_->setText(QString::fromStdString(import_.InitialProgressText()));
  // Forced, the operator starts the copy; otherwise it starts by itself after a countdown.
  close_->setEnabled(import_.forced());
  copyData_->setVisible(import_.forced());
  if (!import_.forced()) {
    // Each timeout calls TickCountdown; per DataImport the sixth tick starts the copy.
    countdown_->setInterval(1000);
    countdown_->start();
  }
}

DataImportDialog::~DataImportDialog() {
  // The worker's posted progress dies with this object; the worker itself must end first.
  if (worker_.joinable()) worker_.join();
}

void DataImportDialog::reject() {
  // The copy cannot be stopped half-way without losing track of what was copied.
  if (!copying_ && close_->isEnabled()) QDialog::reject();
}

void DataImportDialog::TickCountdown() {
  DataImport::CountdownStep step = import_.TickCountdown();
  // The text is set even on the step that starts the copy, so the countdown's 0 is shown as the
  // copy begins.
  statusText_->setText(QString::fromStdString(step.text));
  if (step.startCopy) StartCopy();
}

void DataImportDialog::StartCopy() {
  // A click or a tick that arrives while a copy runs does nothing.
  if (copying_) return;
  // Stopping the timer keeps later ticks from overwriting the status text while the copy runs.
  countdown_->stop();
  copying_ = true;
  close_->setEnabled(false);
  copyData_->setEnabled(false);
  // Any earlier worker has already posted its end, since copying_ was false; joining it is
  // required because assigning to a joinable std::thread calls std::terminate.
  if (worker_.joinable()) worker_.join();

  // The destructor waits for the worker, so this object outlives everything it posts.
  auto post = [this](std::function<void()> work) {
    // QueuedConnection makes the call run later, on the thread that owns this dialog, never on the
    // worker.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
  };
  worker_ = std::thread([this, post] {
    ImportCopyReport report;
    report.message = [this, post](const std::string& text) {
      post([this, text = QString::fromStdString(text)] { showMessage(text); });
    };
    // The text is turned into a QString on the worker, inside the capture, because the pointer is
    // only known to be valid during this call; a null pointer becomes an empty QString.
    report.progress = [this, post](int percent, const std::string* text) {
      post([this, percent, shown = text != nullptr ? QString::fromStdString(*text) : QString()] {
        ShowProgress(percent, shown);
      });
    };
    ImportOutcome outcome = import_.CopyFiles(report);
    // The outcome is captured by copy, so CopyEnded has its own value whenever the queued call
    // runs.
    post([this, outcome] { CopyEnded(outcome); });
  });
}

void DataImportDialog::ShowProgress(int percent, const QString& text) {
  progress_->setValue(percent);
  // An empty text means the copy reported no new text, so the previous one stays on screen.
  if (!text.isEmpty()) progressText_->setText(text);
}

void DataImportDialog::CopyEnded(const ImportOutcome& outcome) {
  copying_ = false;
  // When files failed, the two Open folder buttons are enabled so the operator can compare both
  // folders.
  if (outcome.errorCount != 0) {
    openOld_->setEnabled(true);
    openNew_->setEnabled(true);
    showMessage(QString::fromStdString(outcome.errorMessage));
  }
  // Close is enabled only here, which is what lets reject() close the window from now on.
  close_->setEnabled(true);
  statusText_->setText(Text(kImportCompletedText));
}

bool RunDataImport(bool forced, QWidget* parent) {
  const platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  DataImport import(platform::programFolder(), platform::dataFolder(), store);
  // False means the import is not offered, so no window is built.
  if (!import.PreparePaths(forced)) return false;
  DataImportDialog dialog(import, parent);
  dialog.exec();
  return true;
}
