/*
 * Implements the TrayMode host over Qt. Hooks supply the calibration check and the hot folder
 * control, while the main window and one restore control, either a tray icon or a stay-on-top
 * window, are shown and hidden as the mode asks. Both controls call TrayMode::Restore, so leaving
 * the mode goes through its rules.
 */
#include "app/tray/tray_restore.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace {

// Converts with an explicit length, since a string_view need not end in a null.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The stand-in for the tray icon. Closing it asks for the main window back as its button
// does: the operator would otherwise be left with no window at all.
class RestoreWindow : public QWidget {
 public:
  RestoreWindow(const QString& title, const QIcon& icon, std::function<void()> restore)
      : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), restore_(std::move(restore)) {
    setObjectName("trayRestoreWindow");
    setWindowTitle(title);
    setWindowIcon(icon);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QObject::tr("Printing the images put into the hot folder."), this));
    auto* button = new QPushButton(QObject::tr("Restore"), this);
    button->setObjectName("restoreButton");
    button->setToolTip(Text(kTrayRestoreTip));
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, this, [this] { restore_(); });
    layout->addWidget(button);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The close is refused so the window survives for the next time; Restore then hides it through
    // showRestoreControl.
    event->ignore();
    restore_();
  }

 private:
  std::function<void()> restore_;
};

}  // namespace

TrayRestore::TrayRestore(QWidget& window, std::string dataFolder, Hooks hooks, bool useTrayIcon)
    : window_(window), hooks_(std::move(hooks)), mode_(*this, std::move(dataFolder)) {
  if (useTrayIcon) {
    // The icon starts hidden; showRestoreControl makes it visible on entering the mode.
    icon_ = std::make_unique<QSystemTrayIcon>(window.windowIcon());
    icon_->setToolTip(Text(kTrayRestoreTip));
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      // Only a single click restores; double clicks and context-menu requests are ignored.
      if (reason == QSystemTrayIcon::Trigger) mode_.Restore();
    });
  } else {
    // A top-level window with no parent, so it can stay visible while the main window is hidden;
    // this object owns it.
    restoreWindow_ = std::make_unique<RestoreWindow>(window.windowTitle(), window.windowIcon(), [this] { mode_.Restore(); });
  }
}

TrayRestore::~TrayRestore() = default;

// An empty hook counts as no calibration chosen, and an empty start hook as a hot folder that did
// not start, so the mode is not entered without both hooks.
bool TrayRestore::calibrationChosen() const { return hooks_.calibrationChosen && hooks_.calibrationChosen(); }

bool TrayRestore::startHotFolder(const std::string& folder) {
  return hooks_.startHotFolder && hooks_.startHotFolder(folder);
}

void TrayRestore::stopHotFolder() {
  if (hooks_.stopHotFolder) hooks_.stopHotFolder();
}

void TrayRestore::showMainWindow(bool shown) {
  if (!shown) {
    window_.hide();
    return;
  }
  window_.show();
  // raise and activateWindow bring the window to the front and give it the focus, beyond only
  // unhiding it.
  window_.raise();
  window_.activateWindow();
}

void TrayRestore::showRestoreControl(bool shown) {
  if (icon_) icon_->setVisible(shown);
  if (restoreWindow_) restoreWindow_->setVisible(shown);
}

void TrayRestore::showError(std::string_view text) {
  QMessageBox::critical(&window_, QObject::tr("Error"), Text(text));
}
