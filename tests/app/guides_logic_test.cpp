// The rules of the guide set manager, the mask settings dialog and the duplicate-into-masks
// dialog, without widgets: the set list and what Save, Delete, Reset and a choice do to the
// guide set and its files; the grid values, presets and the unlocking word of the mask
// settings; the ticks of the mask grid.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/guides/grid_replicator_logic.h"
#include "app/guides/guide_manager_logic.h"
#include "app/guides/mask_settings_logic.h"
#include "layout/guide_sets.h"
#include "layout/mask_presets.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A set with a horizontal line at y 250.5 and a vertical one, snap distance 3, and lines shown.
// 250.5 checks that the file keeps two decimals.
GuideState TwoLines() {
  GuideState guides;
  guides.flags = GuideState::kShowLines;
  guides.snapDistance = 3;
  guides.lines = {{0, 250.5f, GuideType::kHorizontal, 1, 0}, {120, 0, GuideType::kVertical, 0, 0}};
  return guides;
}

class GuideManagerTest : public testing::Test {
 protected:
  // Sets are stored as <name>.gui in the data folder's guidelines folder.
  fs::path Stored(const std::string& name) const { return data_.path() / "guidelines" / (name + ".gui"); }
  void Store(const std::string& name, const GuideState& guides) const {
    data_.writeFile("guidelines/" + name + ".gui", FormatGuideSet(guides));
  }

  test_support::ScratchFolder data_;
};

TEST_F(GuideManagerTest, ListsTheStoredSetsAfterOpenAndABlankItem) {
  Store("Banner", TwoLines());
  Store("Tiles", TwoLines());
  // Neither a file with another extension nor a .gui file with no name before the dot is listed.
  data_.writeFile("guidelines/x.msk", "");
  data_.writeFile("guidelines/.gui", "");
  GuideState guides;
  guides.name = "Tiles";
  const GuideManagerLogic logic(guides, data_.str());
  // The two fixed items come first, Open ... and a blank one, then the set names.
  EXPECT_EQ(logic.items(), (std::vector<std::string>{"Open ...", " ", "Banner", "Tiles"}));
  // Tiles is at index 3, counting the two fixed items.
  EXPECT_EQ(logic.currentItem(), 3);
  guides.name = "Open ...";
  // logic sees the changed name, so it reads guides rather than a copy taken at construction. A
  // name equal to a fixed item matches no set.
  EXPECT_EQ(logic.currentItem(), -1) << "the fixed items are no set";
}

TEST_F(GuideManagerTest, SavesUnderDefaultAndFailsOnceReset) {
  GuideState guides = TwoLines();
  GuideManagerLogic logic(guides, data_.str());
  EXPECT_TRUE(logic.saveEnabled());
  // An empty name saves under Default and renames the set to it.
  const GuideManagerLogic::Message saved = logic.Save("");
  EXPECT_EQ(saved.text, "Guide lines environment saved!");
  EXPECT_FALSE(saved.warning);
  EXPECT_EQ(guides.name, "Default");
  EXPECT_EQ(logic.items().back(), "Default") << "the list is filled again";
  const std::string written = test_support::FileContents(Stored("Default"));
  // Coordinates are written with two decimals and CRLF line ends.
  EXPECT_NE(written.find("pos_y=250.50\r\n"), std::string::npos);

  // Reset empties the set but keeps its snap distance and every file.
  logic.Reset();
  EXPECT_TRUE(guides.lines.empty());
  EXPECT_EQ(guides.selected, -1);
  EXPECT_EQ(guides.snapDistance, 3);
  const GuideManagerLogic::Message failed = logic.Save("Default");
  EXPECT_EQ(failed.text, "Operation failed!");
  EXPECT_TRUE(failed.warning);
  EXPECT_EQ(test_support::FileContents(Stored("Default")), written) << "a set without lines is never written";
}

TEST_F(GuideManagerTest, ChoosingAnItemLoadsItsSetAndTheFixedItemsDoNot) {
  GuideState stored = TwoLines();
  stored.name = "Renamed inside";
  Store("Banner", stored);
  GuideState guides;
  guides.name = "Other";
  guides.lines = {{5, 0, GuideType::kVertical, 1, 0}};
  GuideManagerLogic logic(guides, data_.str());

  // The fixed items return kReselect and kAskFile for the caller to act on, and neither touches
  // guides.
  EXPECT_EQ(logic.Choose(GuideManagerLogic::kBlankItem), GuideManagerLogic::Choice::kReselect);
  EXPECT_EQ(logic.Choose(GuideManagerLogic::kOpenItem), GuideManagerLogic::Choice::kAskFile);
  EXPECT_EQ(guides.name, "Other");
  EXPECT_EQ(guides.count(), 1) << "neither fixed item loads anything";

  EXPECT_EQ(logic.Choose(2), GuideManagerLogic::Choice::kLoaded);
  EXPECT_EQ(guides.count(), 2);
  EXPECT_FLOAT_EQ(guides.lines[0].y, 250.5f);
  EXPECT_EQ(guides.name, "Banner") << "named after the file chosen, so Save writes it back there";
  // show() is true because the loaded set carries TwoLines' show flag.
  EXPECT_TRUE(logic.show());

  // "Open ..." reads a file anywhere and names the set after it.
  const fs::path elsewhere = data_.writeFile("elsewhere/Poster.gui", FormatGuideSet(GuideState{}));
  EXPECT_TRUE(logic.OpenFile(elsewhere.string()));
  EXPECT_EQ(guides.name, "Poster");
  // A missing file fails and keeps the name from the last successful open.
  EXPECT_FALSE(logic.OpenFile((data_.path() / "missing.gui").string()));
  EXPECT_EQ(guides.name, "Poster");
}

TEST_F(GuideManagerTest, DeleteRemovesOnlyTheNamedSetOfTheFolder) {
  Store("Banner", TwoLines());
  Store("Tiles", TwoLines());
  // A set file beside the guidelines folder, not inside it, reachable only through ../ in a typed
  // name.
  const fs::path outside = data_.writeFile("outside.gui", "name=outside\r\n");
  GuideState guides = TwoLines();
  guides.name = "Banner";
  GuideManagerLogic logic(guides, data_.str());

  logic.Delete("Banner");
  EXPECT_FALSE(fs::exists(Stored("Banner")));
  EXPECT_TRUE(fs::exists(Stored("Tiles")));
  // Deleting the current set empties its lines but keeps its snap distance, as Reset does, and
  // refills the list.
  EXPECT_TRUE(guides.lines.empty());
  EXPECT_EQ(guides.snapDistance, 3);
  EXPECT_EQ(logic.items(), (std::vector<std::string>{"Open ...", " ", "Tiles"}));

  logic.Delete("../outside");
  EXPECT_TRUE(fs::exists(outside)) << "a typed name never leaves the guidelines folder";
}

TEST_F(GuideManagerTest, ShowSwitchesOnlyTheDisplayBitAndTypingNamesTheSet) {
  GuideState guides = TwoLines();
  guides.flags = 0x6;
  GuideManagerLogic logic(guides, data_.str());
  logic.SetShow(true);
  // 0x6 goes to 0x7 and back, so SetShow changes only the lowest bit and leaves the other bits
  // set.
  EXPECT_EQ(guides.flags, 0x7);
  logic.SetShow(false);
  EXPECT_EQ(guides.flags, 0x6);

  logic.SetName(std::string(30, 'a') + "\xC3\xA9");  // 32 bytes, the last character two bytes long
  // The name is cut to 30 bytes. The two-byte character at the end is dropped whole rather than
  // split.
  EXPECT_EQ(guides.name, std::string(30, 'a'));
}

class MaskSettingsTest : public testing::Test {
 protected:
  MaskSettingsLogic Logic() {
    // The callback counts how often the page is told to follow the grid.
    return MaskSettingsLogic(grid_, data_.str(), [this] { ++follows_; });
  }

  test_support::ScratchFolder data_;
  MaskGridSettings grid_;
  int follows_ = 0;
};

TEST_F(MaskSettingsTest, ValuesGoIntoTheGridAndThePageFollowsOnlyAnEnabledGrid) {
  MaskSettingsLogic logic = Logic();
  logic.SetField(MaskSettingsLogic::kColumns, 3);
  logic.SetField(MaskSettingsLogic::kFirstLeft, -20);
  EXPECT_EQ(grid_.columns, 3);
  EXPECT_EQ(grid_.left, -20);
  EXPECT_FALSE(grid_.enabled) << "the values leave the switch alone";
  // While the grid is off, changing a value does not make the page follow.
  EXPECT_EQ(follows_, 0);

  logic.SetEnabled(true);
  EXPECT_EQ(follows_, 1);
  logic.SetField(MaskSettingsLogic::kRows, 51);
  EXPECT_EQ(grid_.rows, 50) << "held to what a preset may hold";
  logic.SetField(MaskSettingsLogic::kCellWidth, -1);
  EXPECT_EQ(grid_.cellWidth, 0);
  // Enabling the grid, plus two value changes while it is on, gives three calls.
  EXPECT_EQ(follows_, 3);
  // field reads back from the grid: the flatbed width is the grid's totalWidth, and the vertical
  // distance is its verticalSpacing.
  EXPECT_EQ(logic.field(MaskSettingsLogic::kFlatbedWidth), grid_.totalWidth);
  EXPECT_EQ(logic.field(MaskSettingsLogic::kVerticalDistance), grid_.verticalSpacing);
}

TEST_F(MaskSettingsTest, TheTypedWordUnlocks) {
  struct Case {
    const char* typed;  // '#' stands for backspace
    bool unlocked;
  };
  const Case cases[] = {
      {"tursk", true},
      {"turs", false},
      {"TURSK", false},
      {"xtursk", false},        // the word must start what is typed
      {"x#tursk", true},        // backspace forgets what was typed
      {"abcdefghtursk", true},  // forgotten after the eighth character
      {"abcdefgtursk", false},  // the eighth is "t": forgotten with it
      {"turskabc", true},       // stays unlocked
  };
  for (const Case& c : cases) {
    MaskSettingsLogic logic = Logic();
    // '#' is sent as a backspace character with the backspace flag set. Every other character goes
    // as a one-byte string.
    for (const char* at = c.typed; *at != '\0'; ++at)
      logic.KeyTyped(*at == '#' ? std::string_view("\b") : std::string_view(at, 1), *at == '#');
    EXPECT_EQ(logic.unlocked(), c.unlocked) << c.typed;
  }
}

TEST_F(MaskSettingsTest, PresetsAreListedSavedChosenAndRefused) {
  MaskSettingsLogic logic = Logic();
  EXPECT_FALSE(logic.Save(""));
  // An empty name and a 32-character name are both refused.
  EXPECT_FALSE(logic.Save(std::string(32, 'n')));
  grid_.columns = 4;
  grid_.enabled = false;
  ASSERT_TRUE(logic.Save("Flatbed off"));
  EXPECT_EQ(grid_.name, "Flatbed off");
  // A preset file whose content is all 0xFF bytes. It is listed but cannot be chosen.
  data_.writeFile("guidelines/Hostile.msk", std::string(108, '\xFF'));
  // A name starting with a dot is not listed.
  data_.writeFile("guidelines/.hidden.msk", std::string(108, '\0'));
  EXPECT_EQ(logic.presets(), (std::vector<std::string>{"Flatbed off"})) << "listed at the next refresh";
  logic.RefreshPresets();
  EXPECT_EQ(logic.presets(), (std::vector<std::string>{"Flatbed off", "Hostile"}));
  // Index 0 matches the grid's name, which the save set.
  EXPECT_EQ(logic.currentPreset(), 0);

  // A preset saved switched off switches the grid off, and the page follows.
  grid_.enabled = true;
  grid_.columns = 9;
  ASSERT_TRUE(logic.ChoosePreset("Flatbed off"));
  EXPECT_FALSE(grid_.enabled);
  EXPECT_EQ(grid_.columns, 4);
  EXPECT_EQ(follows_, 1);

  const MaskGridSettings before = grid_;
  // Choosing the unreadable preset fails and changes neither the grid nor the follow count.
  EXPECT_FALSE(logic.ChoosePreset("Hostile"));
  EXPECT_EQ(grid_.columns, before.columns);
  EXPECT_EQ(grid_.name, before.name);
  EXPECT_EQ(follows_, 1);

  // Delete removes the file and refreshes the list at once.
  ASSERT_TRUE(logic.Delete("Hostile"));
  EXPECT_EQ(logic.presets(), (std::vector<std::string>{"Flatbed off"}));
}

TEST(GridReplicatorTicks, HeadersTickTheirColumnOrRowAndAllTicksEverything) {
  // Three columns by two rows.
  GridReplicatorLogic logic(3, 2);
  // Column 2 ticks (2, 0) and (2, 1). Row 0 ticks and then unticks (0, 0), (1, 0) and (2, 0). The
  // single cell adds (0, 1), which leaves (0, 1) and (2, 1).
  logic.SetColumn(2, true);
  logic.SetRow(0, true);
  logic.SetRow(0, false);
  logic.SetCell(0, 1, true);
  // Column by column, down each column.
  const std::vector<MaskCell> ticked = logic.TickedCells();
  ASSERT_EQ(ticked.size(), 2u);
  EXPECT_EQ(ticked[0].column, 0);
  EXPECT_EQ(ticked[0].row, 1);
  EXPECT_EQ(ticked[1].column, 2);
  EXPECT_EQ(ticked[1].row, 1) << "the row header cleared (2, 0)";
  EXPECT_TRUE(logic.columnTicked(2)) << "a header keeps its own state";

  logic.SetAll(true);
  // 3 x 2 gives 6 cells, and the headers follow SetAll too.
  EXPECT_EQ(logic.TickedCells().size(), 6u);
  EXPECT_TRUE(logic.rowTicked(1));
  logic.SetAll(false);
  EXPECT_TRUE(logic.TickedCells().empty());
  EXPECT_FALSE(logic.columnTicked(2));

  // 80 columns are held to 50. A negative row count gives no rows, and so no ticked cells.
  EXPECT_EQ(GridReplicatorLogic(80, -1).columns(), 50);
  EXPECT_TRUE(GridReplicatorLogic(80, -1).TickedCells().empty()) << "no rows, no cells";
}

}  // namespace
