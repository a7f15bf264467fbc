#pragma once
// jobnetd on the desktop: the status window that follows the receiver once a second, and
// the tray icon with its Settings menu. Closing the window (its close box, Enter or
// Escape) hides it; only the menu's close command ends the program.

#include <QWidget>

#include <filesystem>

class QLabel;
class QProgressBar;
class QSystemTrayIcon;

namespace netjob {

class NetJobReceiver;

class JobnetdWindow : public QWidget {
 public:
  explicit JobnetdWindow(NetJobReceiver& receiver);

  // Shows the window's state now, as each tick does.
  void Refresh();
  // The tray icon, or null where the desktop has none (the window then shows).
  QSystemTrayIcon* tray() const { return tray_; }

  // Asks for a destination folder; false when the operator cancels.
  bool ChooseDestination();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  NetJobReceiver& receiver_;
  QLabel* status_;
  QLabel* disk_;
  QLabel* folder_;
  QProgressBar* progress_;
  QSystemTrayIcon* tray_ = nullptr;
};

// The desktop program: 0 when it ended by its menu or when another instance runs (or the
// chooser was cancelled), 3 when the listening socket cannot be opened.
int RunJobnetdWindow(int argc, char** argv, const std::filesystem::path& programFolder);

}  // namespace netjob
