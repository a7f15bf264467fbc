#pragma once
// What the main window keeps in the settings between two runs: its position and size,
// whether it was maximised, the sizes of its panes, and the page's grid and automatic
// placement settings. Position values are shared by every edition (section "MainFrame");
// sizes and pane sizes are kept per edition (the edition's placement section).

#include "platform/result.h"
#include "platform/settings_store.h"

class LayoutView;

struct FramePlacement {
  int x = 20, y = 20;
  int width = 0, height = 700;
  int leftSplit = 0;     // width of the properties form pane
  int bottomSplit = 150; // height of the bottom pane
};

// The window's size and its form pane's width where the settings keep none.
struct FrameFirstSize {
  int width = 0;
  int height = 0;
  int leftSplit = 0;
};

// The edition's own first size: its default width, 700 pixels high, its default form
// pane width. The main window makes it larger where its form needs more.
FrameFirstSize EditionFirstSize(int edition);

// The stored placement of the edition's window, `first` where nothing is stored; stored
// values out of range are replaced: x outside 0..1800 and y outside 0..1200 by 0, a width
// outside 200..1800 by 800 and a height outside 200..1200 by 600, and a negative pane
// size by its default.
FramePlacement ReadFramePlacement(const platform::SettingsStore& store, int edition, const FrameFirstSize& first);

// The window as it closes.
struct FrameCloseState {
  bool minimised = false;
  bool maximised = false;
  int x = 0, y = 0, width = 0, height = 0;  // the normal (not maximised) geometry
  int leftSplit = 0;
  int bottomSplit = 0;
};

// Stores the closing window: the pane sizes its edition has (not when it is minimised),
// the position and size (not when it is maximised, so the normal placement stays), and
// whether it is maximised. The first failure is returned after every value was tried.
platform::Status WriteFrameState(platform::SettingsStore& store, int edition, const FrameCloseState& state);

// The page's grid ("Grid": ox, oy, sx, sy in 1/10000 mm, show, active) and automatic
// placement spacings ("AutoPlace": sx, sy in 1/10000 mm), with their defaults: origin 0,
// step 50 mm, no grid, no snap, spacings 10 mm. Written as the integer part of the
// millimetres x 10000.
void ReadGridSettings(const platform::SettingsStore& store, LayoutView& page);
platform::Status WriteGridSettings(platform::SettingsStore& store, const LayoutView& page);
