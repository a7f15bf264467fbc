// The main window's rules that need no display: its look per edition, its stored
// placement with the limits a damaged value is held to, what it stores when it closes, and
// the colours of the calibration indicators in its status bar.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/main_frame/frame_editions.h"
#include "app/main_frame/frame_state.h"
#include "app/main_frame/status_indicators.h"
#include "app/startup/editions.h"
#include "app/startup/workstation_settings.h"
#include "layout/layout_view.h"
#include "tests/support/scratch_folder.h"

namespace {

// Every test here shares one settings store in a scratch folder, with separate user and machine
// folders. Each case removes the user folder first, so values stored by one case never reach the
// next.
class FrameStateTest : public testing::Test {
 protected:
  test_support::ScratchFolder scratch;
  // Declared after scratch, so scratch is built first and its path exists when the store is made
  // from it.
  platform::SettingsStore store{scratch.path() / "user", scratch.path() / "machine"};

  // Values go in as unsigned DWORDs. A negative number wraps, so -5 is stored as 4294967291, and
  // readInt casts back through int32 to get -5 again. An ASSERT failure here ends only this
  // helper, not the calling test.
  void setInt(std::string_view section, std::string_view name, int value) {
    ASSERT_TRUE(store.setDword(WorkstationSettingsKey(section), name, static_cast<std::uint32_t>(value)).ok());
  }
  // Gives nullopt when the name is absent, so the tests can tell a value that was never written
  // from a stored zero.
  std::optional<int> readInt(std::string_view section, std::string_view name) const {
    auto value = store.readDword(WorkstationSettingsKey(section), name);
    return value ? std::optional<int>(static_cast<std::int32_t>(*value)) : std::nullopt;
  }
};

// Checks the pure per-edition data, so no window is made. The pane ids are compared as the plain
// numbers the edition table holds.
TEST(FrameEditions, TitlesMenusAndStatusBarsFollowTheEdition) {
  struct Case {
    int edition;
    std::string title;
    bool menu;
    std::vector<int> panes;
    bool queueView;
  };
  // WZ and HVN have no menu and no queue view. GN shows the queue but has no status panes at all.
  // The standard edition's last seven ids are the indicator panes that the last StatusIndicators
  // test lists.
  const std::vector<Case> cases = {
      {kEditionStandard, "Tessaro II version 7.32", true, {104, 59142, 110, 114, 107, 108, 109, 112, 338, 115}, true},
      {kEditionWz, "Tessaro WZ version 7.32", false, {59142}, false},
      {kEditionRb, "Tessaro RB version 7.32", true, {59142, 115}, false},
      {kEditionPj, "Tessaro PJ version 7.32", true, {59142, 115}, false},
      {kEditionGn, "Tessaro GN version 7.32", true, {}, true},
      {kEditionHvn, "Tessaro HVN version 7.32", false, {59142}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    const FrameEdition& frame = FrameEditionOf(c.edition);
    EXPECT_EQ(FrameTitle(c.edition), c.title);
    EXPECT_EQ(frame.hasMenu, c.menu);
    std::vector<int> panes;
    // Only the ids are compared, in order, so a reordered pane list fails the test even with the
    // same members.
    for (const StatusPane& pane : frame.statusPanes) panes.push_back(pane.id);
    EXPECT_EQ(panes, c.panes);
    EXPECT_EQ(ShowsQueueView(c.edition), c.queueView);
  }
  // An edition number that no table entry has falls back to the standard edition's record.
  EXPECT_EQ(FrameEditionOf(5).edition, kEditionStandard) << "there is no edition 5";
}

TEST_F(FrameStateTest, StoredPlacementIsHeldToItsLimits) {
  struct Case {
    const char* name;
    // For GN, x and y are read from the shared "MainFrame" section, while w, h and both splitter
    // sizes come from "MainFrameGN".
    std::vector<std::pair<const char*, int>> mainFrame;  // section "MainFrame"
    std::vector<std::pair<const char*, int>> section;    // the edition's section (GN)
    FramePlacement expected;
  };
  // The "stored" case shows that 1800 by 1200 is still accepted. The next cases push past it: x
  // 1801, y -5 or -1, width 150, height 199 or 1201. There the position becomes 0,0 and the size
  // 800 by 600, not the first size. Splits that are negative or not stored come back as 250 and
  // 150.
  const std::vector<Case> cases = {
      {"defaults", {}, {}, {20, 20, 1010, 760, 250, 150}},
      {"stored", {{"x", 1800}, {"y", 1200}}, {{"w", 1800}, {"h", 1200}, {"LeftSplitSize", 300}, {"BottomSplitSize", 90}},
       {1800, 1200, 1800, 1200, 300, 90}},
      {"beyond the screen", {{"x", 1801}, {"y", -5}}, {{"w", 150}, {"h", 1201}}, {0, 0, 800, 600, 250, 150}},
      {"too small", {{"x", -1}, {"y", 1201}}, {{"w", 1801}, {"h", 199}, {"LeftSplitSize", -2}, {"BottomSplitSize", -1}},
       {0, 0, 800, 600, 250, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's values. The machine folder is left as it is.
    std::filesystem::remove_all(store.userFolder());
    for (const auto& [name, value] : c.mainFrame) setInt("MainFrame", name, value);
    for (const auto& [name, value] : c.section) setInt("MainFrameGN", name, value);
    // The first size the main window measured for its form, where nothing is stored.
    const FramePlacement p = ReadFramePlacement(store, kEditionGn, {1010, 760, 250});
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
    EXPECT_EQ(p.leftSplit, c.expected.leftSplit);
    EXPECT_EQ(p.bottomSplit, c.expected.bottomSplit);
  }
  // Sizes are per edition, the position is shared.
  setInt("MainFrameWZ", "w", 700);
  // HVN reads its width from "MainFrameWZ", so those two editions share one size section. The
  // standard edition has no w in "MainFrame", so its width comes from its own first size.
  EXPECT_EQ(ReadFramePlacement(store, kEditionHvn, EditionFirstSize(kEditionHvn)).width, 700);
  EXPECT_EQ(ReadFramePlacement(store, kEditionStandard, EditionFirstSize(kEditionStandard)).width, 970);
}

TEST_F(FrameStateTest, ClosingStoresWhatTheWindowStateAllows) {
  struct Case {
    const char* name;
    int edition;
    bool minimised, maximised;
    // Each pair is a section and a value name.
    std::vector<std::pair<std::string, std::string>> written;  // section/value
    std::vector<std::pair<std::string, std::string>> notWritten;
  };
  // WZ stores only the bottom split and PJ only the left split; standard and GN store both.
  // Minimised stores the position and size but no splits. Maximised stores the splits but neither
  // position nor size.
  const std::vector<Case> cases = {
      {"edition 0", kEditionStandard, false, false,
       {{"MainFrame", "LeftSplitSize"}, {"MainFrame", "BottomSplitSize"}, {"MainFrame", "x"}, {"MainFrame", "w"}}, {}},
      {"edition 1", kEditionWz, false, false, {{"MainFrameWZ", "BottomSplitSize"}, {"MainFrameWZ", "h"}},
       {{"MainFrameWZ", "LeftSplitSize"}}},
      {"edition 3", kEditionPj, false, false, {{"MainFramePJ", "LeftSplitSize"}, {"MainFramePJ", "w"}},
       {{"MainFramePJ", "BottomSplitSize"}}},
      {"edition 4", kEditionGn, false, false, {{"MainFrameGN", "LeftSplitSize"}, {"MainFrameGN", "BottomSplitSize"}},
       {}},
      {"minimised", kEditionGn, true, false, {{"MainFrame", "x"}, {"MainFrameGN", "w"}},
       {{"MainFrameGN", "LeftSplitSize"}, {"MainFrameGN", "BottomSplitSize"}}},
      {"maximised", kEditionGn, false, true, {{"MainFrameGN", "LeftSplitSize"}},
       {{"MainFrame", "x"}, {"MainFrame", "y"}, {"MainFrameGN", "w"}, {"MainFrameGN", "h"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(store.userFolder());
    // Field order: minimised, maximised, x, y, width, height, left split, bottom split. The round
    // trip at the end of this test confirms it.
    FrameCloseState state{c.minimised, c.maximised, 40, 50, 1000, 800, 240, 160};
    ASSERT_TRUE(WriteFrameState(store, c.edition, state).ok());
    // EXPECT_TRUE on an optional checks only that the value is present, not what it is.
    for (const auto& [section, name] : c.written) EXPECT_TRUE(readInt(section, name)) << section << "/" << name;
    for (const auto& [section, name] : c.notWritten) EXPECT_FALSE(readInt(section, name)) << section << "/" << name;
    // "zoomed" lives in the shared section for every edition and is written even when the window
    // is minimised.
    EXPECT_EQ(readInt("MainFrame", "zoomed"), c.maximised ? 1 : 0);
  }
  // What was stored opens the window as it closed.
  std::filesystem::remove_all(store.userFolder());
  ASSERT_TRUE(WriteFrameState(store, kEditionGn, {false, false, 40, 50, 1000, 800, 240, 160}).ok());
  // Reading back what closing wrote gives the same six numbers, so the write and read sections
  // line up.
  const FramePlacement p = ReadFramePlacement(store, kEditionGn, EditionFirstSize(kEditionGn));
  EXPECT_EQ(std::vector<int>({p.x, p.y, p.width, p.height, p.leftSplit, p.bottomSplit}),
            std::vector<int>({40, 50, 1000, 800, 240, 160}));
}

// With nothing stored, the grid step is 50, the origin 0 and the placement spacing 10.
TEST_F(FrameStateTest, GridAndPlacementSpacingsAreKeptInTenThousandthsOfAMillimetre) {
  LayoutView page;
  ReadGridSettings(store, page);
  EXPECT_EQ(page.GridStepX, 50);
  EXPECT_EQ(page.GridOriginY, 0);
  EXPECT_EQ(page.AutoPlaceSpacingX, 10);

  page.GridOriginX = 2.5;
  // 0.00019 times 10000 is 1.9, and it is stored as 1. The value is truncated, not rounded.
  page.GridOriginY = 0.00019;
  page.GridStepX = 10;
  // 12.34567 becomes 123456.7 and is stored as 123456, so it reads back as 12.3456.
  page.GridStepY = 12.34567;
  // The show and snap settings are stored unscaled, under "show" and "active".
  page.GridShow = 2;
  page.GridSnap = 1;
  page.AutoPlaceSpacingX = 7.25;
  page.AutoPlaceSpacingY = 0;
  ASSERT_TRUE(WriteGridSettings(store, page).ok());
  // 2.5 times 10000 gives 25000. The same scale turns a step of 10 into 100000 and a spacing of
  // 7.25 into 72500.
  EXPECT_EQ(readInt("Grid", "ox"), 25000);
  EXPECT_EQ(readInt("Grid", "oy"), 1);
  EXPECT_EQ(readInt("Grid", "sx"), 100000);
  EXPECT_EQ(readInt("Grid", "sy"), 123456);
  EXPECT_EQ(readInt("Grid", "show"), 2);
  EXPECT_EQ(readInt("Grid", "active"), 1);
  EXPECT_EQ(readInt("AutoPlace", "sx"), 72500);

  LayoutView again;
  ReadGridSettings(store, again);
  EXPECT_EQ(again.GridOriginX, 2.5);
  EXPECT_EQ(again.GridStepY, 12.3456);
  EXPECT_EQ(again.GridShow, 2);
  EXPECT_EQ(again.AutoPlaceSpacingX, 7.25);
}

// Grey marks an indicator that is off and black one that is on. Red shades mark something that
// differs from the calibration, and mirror also shows red when it is on.
TEST(StatusIndicators, ColoursTellOnOffAndALayoutThatDiffersFromTheCalibration) {
  const Rgb grey = kIndicatorOff, black = kIndicatorOn;
  struct Case {
    const char* name;
    IndicatorInputs in;
    std::vector<Rgb> colours;  // UCR, XBK, INK, COL, ICC, zoom, MIR
    StatusIcon icon;
  };
  IndicatorInputs plain;
  plain.hasCalibration = true;
  plain.printerName = "Test JV-A";
  plain.calibrationName = "Silk 720";

  // UCR choice and prepared value agree at 2, so UCR is black, not red. The zoom label stays grey
  // at the default zoom, shown as 100%.
  IndicatorInputs on = plain;
  on.ucrChoice = on.ucrPrepared = 2;
  on.calibrationExtraBlack = 1;
  on.calibrationInkLimit = 260;
  on.colourReplacements = true;
  on.iccSupport = true;
  on.mirror = true;

  // The choice is 1 while the prepared value keeps its default. That turns UCR red (235,0,0) and
  // raises the warning icon.
  IndicatorInputs ucrDiffers = plain;
  ucrDiffers.ucrChoice = 1;
  // The layout overrides extra black to 0 against the calibration's 1, and ink limit to 240
  // against 260. XBK turns red (255,0,0), INK red (200,0,0), and the other lit labels stay black.
  IndicatorInputs layoutDiffers = on;
  layoutDiffers.layoutOverrides = true;
  layoutDiffers.layoutExtraBlack = 0;
  layoutDiffers.layoutInkLimit = 240;
  IndicatorInputs layoutSame = plain;
  layoutSame.layoutOverrides = true;
  // Layout and calibration agree at 250, so INK is black rather than red, and all the other labels
  // stay grey.
  layoutSame.calibrationInkLimit = layoutSame.layoutInkLimit = 250;
  IndicatorInputs changed = plain;
  // Changed parameters raise only the warning icon; no label changes colour.
  changed.parametersChanged = true;

  const std::vector<Case> cases = {
      {"all off", plain, {grey, grey, grey, grey, grey, grey, grey}, StatusIcon::kNone},
      {"all on", on, {black, black, black, black, black, grey, {200, 0, 0}}, StatusIcon::kNone},
      {"UCR prepared with another choice", ucrDiffers, {{235, 0, 0}, grey, grey, grey, grey, grey, grey},
       StatusIcon::kWarning},
      {"the layout's own values differ", layoutDiffers,
       {black, {255, 0, 0}, {200, 0, 0}, black, black, grey, {200, 0, 0}}, StatusIcon::kNone},
      {"the layout's own values agree", layoutSame, {grey, grey, black, grey, grey, grey, grey}, StatusIcon::kNone},
      {"parameters changed", changed, {grey, grey, grey, grey, grey, grey, grey}, StatusIcon::kWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StatusIndicators out = ComputeStatusIndicators(c.in);
    // With a calibration there are always seven labels. The assertion keeps the loop below from
    // comparing a short list.
    ASSERT_EQ(out.labels.size(), 7u);
    std::vector<Rgb> colours;
    for (const IndicatorLabel& label : out.labels) colours.push_back(label.colour);
    EXPECT_EQ(colours, c.colours);
    EXPECT_EQ(out.icon, c.icon);
    // The status text is the printer name, a colon, then the calibration name, whatever the
    // indicator states are.
    EXPECT_EQ(out.statusText, "Test JV-A: Silk 720");
  }
  const StatusIndicators out = ComputeStatusIndicators(on);
  std::vector<std::string> texts;
  std::vector<int> panes;
  for (const IndicatorLabel& label : out.labels) {
    texts.push_back(label.text);
    panes.push_back(label.pane);
  }
  // These are the label texts and panes in order, which pins the order used by the colour lists
  // above.
  EXPECT_EQ(texts, (std::vector<std::string>{"UCR", "XBK", "INK", "COL", "ICC", "100%", "MIR"}));
  EXPECT_EQ(panes, (std::vector<int>{114, 107, 108, 109, 112, 338, 115}));
}

// Without a calibration, nothing but the no-calibration icon shows. That holds even with a printer
// name and a zoom set.
TEST(StatusIndicators, WithoutACalibrationOnlyTheIconShows) {
  IndicatorInputs in;
  in.printerName = "Test JV-A";
  in.zoomFactor = 2;
  StatusIndicators out = ComputeStatusIndicators(in);
  EXPECT_TRUE(out.labels.empty());
  EXPECT_EQ(out.statusText, std::nullopt);
  EXPECT_EQ(out.gaugePercent, std::nullopt);
  EXPECT_EQ(out.icon, StatusIcon::kNoCalibration);

  in.hasCalibration = true;
  in.calibrationName = "Silk";
  // The saturation compression becomes the gauge percentage. The zoom factor 2 shows as "200%" on
  // label 5, the zoom label.
  in.saturationCompression = 85;
  out = ComputeStatusIndicators(in);
  EXPECT_EQ(out.gaugePercent, 85);
  EXPECT_EQ(GaugeText(85), "85%");
  EXPECT_EQ(out.labels[5].text, "200%");
}

}  // namespace
