// The images printing mode's rules: it needs a chosen calibration and a hot folder that
// starts, shows its restore control before the window hides, and the way back stops the
// hot folder, shows the window and removes the control, once.

#include "app/tray/tray_mode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps what the mode asked, in order.
class RecordingHost : public TrayModeHost {
 public:
  bool calibration = true;
  bool hotFolderStarts = true;
  std::vector<std::string> events;

  bool calibrationChosen() const override { return calibration; }
  bool startHotFolder(const std::string& folder) override {
    events.push_back("start " + folder);
    return hotFolderStarts;
  }
  void stopHotFolder() override { events.push_back("stop"); }
  void showMainWindow(bool shown) override { events.push_back(shown ? "window shown" : "window hidden"); }
  void showRestoreControl(bool shown) override { events.push_back(shown ? "control shown" : "control gone"); }
  void showError(std::string_view text) override { events.push_back("error " + std::string(text)); }
};

TEST(TrayMode, EntersOnlyWithACalibrationAndAHotFolderThatStarts) {
  struct Case {
    const char* what;
    bool calibration, hotFolderStarts;
    TrayMode::Entered entered;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"no calibration chosen", false, true, TrayMode::Entered::kNoCalibration,
       {"error " + std::string(kTrayNeedsCalibrationText)}},
      {"the hot folder does not start", true, false, TrayMode::Entered::kHotFolderNotStarted,
       {"start /data/QueImages"}},
      // The control shows before the window hides: the operator always has a way back.
      {"both", true, true, TrayMode::Entered::kInTray,
       {"start /data/QueImages", "control shown", "window hidden"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingHost host;
    host.calibration = c.calibration;
    host.hotFolderStarts = c.hotFolderStarts;
    TrayMode mode(host, "/data");
    EXPECT_EQ(mode.Enter(), c.entered);
    EXPECT_EQ(host.events, c.events);
    EXPECT_EQ(mode.active(), c.entered == TrayMode::Entered::kInTray);
  }
}

TEST(TrayMode, RestoringStopsTheHotFolderShowsTheWindowAndRemovesTheControlOnce) {
  RecordingHost host;
  TrayMode mode(host, "/data");
  // Outside the mode a restore does nothing.
  mode.Restore();
  EXPECT_TRUE(host.events.empty());

  ASSERT_EQ(mode.Enter(), TrayMode::Entered::kInTray);
  // A second command while in the mode starts no second hot folder.
  EXPECT_EQ(mode.Enter(), TrayMode::Entered::kInTray);
  host.events.clear();
  mode.Restore();
  EXPECT_EQ(host.events, (std::vector<std::string>{"stop", "window shown", "control gone"}));
  EXPECT_FALSE(mode.active());
  mode.Restore();
  EXPECT_EQ(host.events.size(), 3u);

  // The mode can be entered again.
  EXPECT_EQ(mode.Enter(), TrayMode::Entered::kInTray);
}

TEST(TrayMode, AWorkstationEndingInTheModeStopsItsHotFolder) {
  RecordingHost host;
  auto mode = std::make_unique<TrayMode>(host, "/data");
  ASSERT_EQ(mode->Enter(), TrayMode::Entered::kInTray);
  host.events.clear();
  mode.reset();
  EXPECT_EQ(host.events, std::vector<std::string>{"stop"});
}

}  // namespace
