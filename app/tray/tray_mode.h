#pragma once
// The images printing mode: the workstation prints the pictures dropped into its hot
// folder (<data>/QueImages) with its window hidden, and a small control on the desktop
// brings the window back, which ends the mode. This class holds the mode's rules; the
// window, the hot folder and the restore control are the host's.

#include <string>
#include <string_view>

inline constexpr std::string_view kTrayNeedsCalibrationText = "At least one profile be created and selected";
inline constexpr std::string_view kTrayRestoreTip = "Task Tessaro Restore";
inline constexpr std::string_view kHotFolderName = "QueImages";

// What the mode asks of the workstation.
class TrayModeHost {
 public:
  virtual ~TrayModeHost() = default;
  // A calibration is chosen in the toolbar's chooser: the pictures print with it.
  virtual bool calibrationChosen() const = 0;
  // Starts printing what arrives in the folder; false when it did not start (the hot
  // folder has told the operator why).
  virtual bool startHotFolder(const std::string& folder) = 0;
  virtual void stopHotFolder() = 0;
  virtual void showMainWindow(bool shown) = 0;
  // The control on the desktop that asks for the window back.
  virtual void showRestoreControl(bool shown) = 0;
  virtual void showError(std::string_view text) = 0;
};

class TrayMode {
 public:
  enum class Entered { kInTray, kNoCalibration, kHotFolderNotStarted };

  TrayMode(TrayModeHost& host, std::string dataFolder);
  // A workstation that ends in the mode stops its hot folder; the window is not shown again.
  ~TrayMode();
  TrayMode(const TrayMode&) = delete;
  TrayMode& operator=(const TrayMode&) = delete;

  // The command: needs a chosen calibration and a hot folder that starts. The restore
  // control shows before the window hides, so the operator always has a way back.
  Entered Enter();
  // The operator asks for the window back: the hot folder stops, the window shows and the
  // control goes. Nothing outside the mode.
  void Restore();
  bool active() const { return active_; }
  // <data>/QueImages.
  std::string hotFolder() const;

 private:
  TrayModeHost& host_;
  std::string dataFolder_;
  bool active_ = false;
};
