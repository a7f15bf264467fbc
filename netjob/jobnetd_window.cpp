/*
 * Builds the status window and tray icon over a NetJobReceiver and runs the desktop program.
 * RunJobnetdWindow reads the settings, makes sure a destination exists, and opens the listener. It
 * then serves jobs on a worker thread while the Qt event loop runs on the calling thread. A
 * one-second timer calls Refresh, which passes the receiver's destination and status through
 * WindowViewOf into the labels and progress bar. Closing the window, Enter and Escape only hide
 * it; the tray menu's close command ends the event loop, after which the receiver is stopped and
 * its thread joined.
 */
#include "netjob/jobnetd_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include <thread>

#include "netjob/jobnetd_foreground.h"
#include "netjob/jobnetd_settings.h"
#include "netjob/jobnetd_window_model.h"
#include "netjob/net_job_receiver.h"
#include "platform/detached_process.h"
#include "platform/single_instance.h"

namespace netjob {
namespace {

constexpr char kTip[] = "DA2 Vizidar Irazar";
constexpr char kChooseTitle[] = "Select destination directory";

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

JobnetdWindow::JobnetdWindow(NetJobReceiver& receiver) : receiver_(receiver) {
  setWindowTitle("Q.V.R. Tessaro II Network server");
  auto* layout = new QVBoxLayout(this);
  folder_ = new QLabel(this);
  folder_->setObjectName("folder");
  folder_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  folder_->setAlignment(Qt::AlignCenter);
  // Lets eventFilter turn a double click on the folder label into opening that folder.
  folder_->installEventFilter(this);
  status_ = new QLabel("Opening connections...", this);
  status_->setObjectName("status");
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->hide();
  disk_ = new QLabel(this);
  disk_->setObjectName("disk");
  layout->addWidget(folder_);
  layout->addWidget(status_);
  layout->addWidget(progress_);
  layout->addWidget(disk_);
  resize(480, 130);

  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &JobnetdWindow::Refresh);
  // Refresh runs on the GUI thread once a second while the worker thread changes the receiver's
  // status.
  timer->start(1000);

  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
    tray_->setToolTip(kTip);
    auto* menu = new QMenu(this);
    QMenu* settings = menu->addMenu("Settings");
    settings->addAction(kChooseTitle, this, [this] { ChooseDestination(); });
    settings->addSeparator();
    settings->addAction(QString("Close ") + kTip, qApp, &QApplication::quit);
    // The tray's context menu is the Settings submenu itself, so a right click shows its entries
    // directly.
    tray_->setContextMenu(settings);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      // Only a plain click brings the window up; other activations are ignored here.
      if (reason != QSystemTrayIcon::Trigger) return;
      show();
      raise();
      activateWindow();
    });
  }
}

void JobnetdWindow::Refresh() {
  const std::filesystem::path folder = receiver_.Destination();
  // The destination is read once, so the disk figure and the shown path refer to the same folder.
  const JobnetdWindowView view = WindowViewOf(receiver_.GetReceiverStatus(), FreeDiskMegabytes(folder), folder.string());
  status_->setText(Text(view.statusText));
  progress_->setVisible(view.progressVisible);
  progress_->setValue(view.progress);
  disk_->setText(Text(view.diskText));
  folder_->setText(Text(view.folderText));
}

bool JobnetdWindow::ChooseDestination() {
  const QString chosen = QFileDialog::getExistingDirectory(this, kChooseTitle, Text(receiver_.Destination().string()),
                                                           QFileDialog::ShowDirsOnly);
  // An empty result means the dialog was cancelled, and the receiver's destination stays as it
  // was.
  if (chosen.isEmpty()) return false;
  receiver_.SetDestination(chosen.toStdString());
  (void)StoreDestination(chosen.toStdString());
  // Shows the new folder at once instead of at the next tick.
  Refresh();
  return true;
}

void JobnetdWindow::closeEvent(QCloseEvent* event) {
  // The receiver goes on in the tray.
  event->ignore();
  hide();
}

void JobnetdWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool JobnetdWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == folder_ && event->type() == QEvent::MouseButtonDblClick) {
    const std::string folder = folder_->text().toStdString();
    if (!folder.empty()) (void)platform::SpawnDetached("/usr/bin/xdg-open", {"xdg-open", folder}, folder);
    // The double click is consumed even when the label is empty.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

int RunJobnetdWindow(int argc, char** argv, const std::filesystem::path& programFolder) {
  QApplication application(argc, argv);
  platform::SingleInstance instance;
  // Ends with 0 only when another instance holds the lock; if the check itself fails, startup goes
  // on.
  if (platform::Result<bool> only = instance.tryAcquire("jobnetd.mutex"); only && !*only) return 0;

  const JobnetdSettings settings = ReadJobnetdSettings();
  ReceiverOptions options;
  options.port = settings.port;
  options.errorPause = settings.errorPause;
  options.programFolder = programFolder;
  NetJobReceiver receiver(options);
  receiver.SetDestination(settings.destination);
  JobnetdWindow window(receiver);
  // With no stored destination the operator must choose one before any listener opens; cancelling
  // ends the program with 0.
  if (settings.destination.empty() && !window.ChooseDestination()) return 0;
  window.Refresh();
  if (platform::Status opened = receiver.OpenJobListeners(); !opened) {
    QMessageBox::critical(&window, "jobnetd", Text(opened.error()));
    return kExitNoListener;
  }
  if (window.tray() != nullptr) window.tray()->show();
  else window.show();
  // The window is usually hidden or never shown, so quitting is left to the tray menu's close
  // command.
  QApplication::setQuitOnLastWindowClosed(false);
  std::thread serving([&receiver] { receiver.Run(); });
  const int code = QApplication::exec();
  // Stop wakes the worker blocked in Accept or a read, so that join can return.
  receiver.Stop();
  serving.join();
  return code;
}

}  // namespace netjob
