/*
 * Keeps the on/off state of the images printing mode and the order of the host calls that enter
 * and leave it. Enter checks the calibration and starts the hot folder before anything is shown or
 * hidden; Restore undoes this in reverse order.
 */
#include "app/tray/tray_mode.h"

#include <utility>

#include "platform/paths.h"

TrayMode::TrayMode(TrayModeHost& host, std::string dataFolder) : host_(host), dataFolder_(std::move(dataFolder)) {}

TrayMode::~TrayMode() {
  if (active_) host_.stopHotFolder();
}

std::string TrayMode::hotFolder() const { return platform::joinPath(dataFolder_, kHotFolderName); }

TrayMode::Entered TrayMode::Enter() {
  // Entering again while active reports kInTray without starting the folder a second time.
  if (active_) return Entered::kInTray;
  if (!host_.calibrationChosen()) {
    host_.showError(kTrayNeedsCalibrationText);
    return Entered::kNoCalibration;
  }
  if (!host_.startHotFolder(hotFolder())) return Entered::kHotFolderNotStarted;
  active_ = true;
  host_.showRestoreControl(true);
  host_.showMainWindow(false);
  return Entered::kInTray;
}

void TrayMode::Restore() {
  if (!active_) return;
  active_ = false;
  host_.stopHotFolder();
  host_.showMainWindow(true);
  host_.showRestoreControl(false);
}
