#pragma once
// The images printing mode of the main window on this desktop: the window hides and an
// icon in the desktop's tray brings it back with a click; where the desktop offers no
// tray, a small restore window that stays on top of the others does (its button, or
// closing it). The mode's rules are TrayMode's; this is the shell around them.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "app/tray/tray_mode.h"

class QSystemTrayIcon;
class QWidget;

class TrayRestore : public QObject, private TrayModeHost {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<bool()> calibrationChosen;
    // Starts the hot folder on the folder; false when it did not start (it said why).
    std::function<bool(const std::string& folder)> startHotFolder;
    std::function<void()> stopHotFolder;
  };

  // `window` is the main window, which outlives this. `useTrayIcon`: the desktop offers a
  // tray (QSystemTrayIcon::isSystemTrayAvailable()).
  TrayRestore(QWidget& window, std::string dataFolder, Hooks hooks, bool useTrayIcon);
  ~TrayRestore() override;

  // The images printing mode command.
  TrayMode::Entered Enter() { return mode_.Enter(); }
  bool active() const { return mode_.active(); }

  // Null where the restore window stands in for it.
  QSystemTrayIcon* trayIcon() const { return icon_.get(); }
  // Null where the tray icon is used.
  QWidget* restoreWindow() const { return restoreWindow_.get(); }

 private:
  bool calibrationChosen() const override;
  bool startHotFolder(const std::string& folder) override;
  void stopHotFolder() override;
  void showMainWindow(bool shown) override;
  void showRestoreControl(bool shown) override;
  void showError(std::string_view text) override;

  QWidget& window_;
  Hooks hooks_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<QWidget> restoreWindow_;
  // Last: it stops the hot folder through the hooks when it goes.
  TrayMode mode_;
};
