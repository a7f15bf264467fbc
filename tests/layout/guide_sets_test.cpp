// Guide sets: the set file written and read back, the reader's limits, saving and loading
// by name, the start and exit steps and clearing a set.

#include "layout/guide_sets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layout/layout_view.h"
#include "layout/object_mouse.h"
#include "layout/preset_folder.h"
#include "platform/byte_order.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

// This is the settings key under which the test plants the old binary GuideLines value for
// StartGuideSet to convert.
constexpr std::string_view kSettingsKey = "SOFTWARE\\QVR\\Tessaro II\\Settings";

// Parent folders are created first, and binary mode writes the text's line ends unchanged.
void WriteFile(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// GuideLine fields are read back as x, y, type, snap and unit. This set has one snapping
// horizontal line at y 250.5 and one non-snapping vertical line at x 12.37 with unit 3.
GuideState FlatbedSet() {
  GuideState state;
  state.name = "Flatbed A";
  state.flags = GuideState::kShowLines;
  state.lines = {GuideLine{0, 250.5f, GuideType::kHorizontal, 1, 0}, GuideLine{12.37f, 0, GuideType::kVertical, 0, 3}};
  return state;
}

// The state is taken by value, so a caller can prefill fields and see which ones reading leaves
// alone.
GuideState ReadGuides(std::string_view text, GuideState state = {}) {
  std::istringstream in{std::string(text)};
  ReadGuideSet(in, state);
  return state;
}

// A block for a horizontal line at `y`.
std::string Block(int number, double y) {
  // Each block is a numbered header, a horizontal type with snapping on, and the "@@@" end marker.
  // Lines end in LF only.
  return "*" + std::to_string(number) + "\npos_x=0.00\npos_y=" + std::to_string(y) + "\ntype=1\nsnap=1\nunit=0\n@@@\n";
}

// Formatting must match the golden file byte for byte, and reading that same file must give the
// set back.
TEST(GuideSetFile, MatchesTheGoldenFileAndReadsItBack) {
  const std::string golden = test_support::FileContents(std::filesystem::path(LAYOUT_GOLDEN_DIR) / "guide_set.gui");
  EXPECT_EQ(FormatGuideSet(FlatbedSet()), golden);

  const GuideState read = ReadGuides(golden);
  EXPECT_EQ(read.name, "Flatbed A");
  EXPECT_EQ(read.flags, GuideState::kShowLines);
  ASSERT_EQ(read.count(), 2);
  EXPECT_FLOAT_EQ(read.lines[0].y, 250.5f);
  EXPECT_EQ(read.lines[0].type, GuideType::kHorizontal);
  EXPECT_EQ(read.lines[0].snap, 1);
  EXPECT_FLOAT_EQ(read.lines[1].x, 12.37f);
  EXPECT_EQ(read.lines[1].type, GuideType::kVertical);
  EXPECT_EQ(read.lines[1].unit, 3);
}

// The locale name is copied before the switch because the pointer setlocale returns may not
// outlive the next call. The locale is restored before any expectation runs. The written value
// must still use a dot and two decimals, ending in CR LF.
TEST(GuideSetFile, WritesTheCFormUnderADecimalCommaLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale installed";
  const std::string text = FormatGuideSet(FlatbedSet());
  const GuideState read = ReadGuides(text);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_NE(text.find("pos_y=250.50\r\n"), std::string::npos);
  EXPECT_FLOAT_EQ(read.lines[0].y, 250.5f);
}

// fiftyOne declares and holds 51 blocks. sixtyBlocks declares 50 but holds 60. Both must stop at
// 50 lines, the last at y 50.
TEST(GuideSetFile, ReaderStaysWithinTheTable) {
  std::string fiftyOne = "name=Many\nnum=51\n";
  for (int block = 1; block <= 51; ++block) fiftyOne += Block(block, block);
  std::string sixtyBlocks = "num=50\n";
  for (int block = 1; block <= 60; ++block) sixtyBlocks += Block(block, block);

  struct Case {
    const char* what;
    std::string text;
    std::string name;
    int count;
    float lastY;  // y of the last counted line
  };
  // num caps the count even when more blocks follow, and a negative num reads none. A name after
  // the blocks is still taken. The 30 'a' name drops the two-byte é whole. A block missing "@@@"
  // still counts.
  const std::vector<Case> cases = {
      {"num 2 with three blocks", "name=N\nnum=2\n" + Block(1, 10) + Block(2, 20) + Block(3, 30), "N", 2, 20},
      {"num above 50", fiftyOne, "Many", 50, 50},
      {"more than 50 blocks", sixtyBlocks, "", 50, 50},
      {"negative num", "num=-3\n" + Block(1, 10), "", 0, 0},
      {"CR LF lines", "name=Win\r\nnum=1\r\n*1\r\npos_y=7.25\r\n@@@\r\n", "Win", 1, 7.25f},
      {"LF lines", "name=Unix\nnum=1\n*1\npos_y=7.25\n@@@\n", "Unix", 1, 7.25f},
      {"name without line end", "num=1\n" + Block(1, 5) + "name=Last", "Last", 1, 5},
      {"long name cut at a character", "name=" + std::string(30, 'a') + "\xC3\xA9z\n", std::string(30, 'a'), 0, 0},
      {"block without its end", "num=1\n*1\npos_y=3.5\n", "", 1, 3.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GuideState read = ReadGuides(c.text);
    EXPECT_EQ(read.name, c.name);
    ASSERT_EQ(read.count(), c.count);
    if (c.count > 0) {
      EXPECT_FLOAT_EQ(read.lines.back().y, c.lastY);
    }
  }
}

// A file with only flags changes flags and keeps the given name, lines and snap distance.
TEST(GuideSetFile, FileWithoutLinesForASetKeepsTheOtherFields) {
  GuideState state = FlatbedSet();
  state.snapDistance = 4;
  const GuideState read = ReadGuides("flags=0\n", state);
  EXPECT_EQ(read.name, "Flatbed A");
  EXPECT_EQ(read.count(), 2);
  EXPECT_EQ(read.flags, 0);
  EXPECT_EQ(read.snapDistance, 4);
}

// The members initialise in declaration order, so scratch must come before data and folder, which
// are both built from its path.
class GuideSetFolder : public ::testing::Test {
 protected:
  test_support::ScratchFolder scratch;
  std::string data = scratch.path().string();
  std::filesystem::path folder = PresetFolder(data);
};

// An unnamed set is saved and renamed "Default". The file starts with the 14 bytes "name=Default"
// plus CR LF.
TEST_F(GuideSetFolder, SavesUnderDefaultWhenUnnamedAndLoadsByName) {
  GuideState state = FlatbedSet();
  state.name.clear();
  ASSERT_TRUE(SaveGuideLineSet(state, data));
  EXPECT_EQ(state.name, "Default");
  EXPECT_EQ(test_support::FileContents(folder / "Default.gui").substr(0, 14), "name=Default\r\n");

  GuideState loaded;
  LoadGuideLineSet(loaded, data, "Default");
  EXPECT_EQ(loaded.name, "Default");
  EXPECT_EQ(loaded.count(), 2);
}

// A set with no lines is refused, and so is a name that climbs out of the preset folder. In both
// cases no file is written.
TEST_F(GuideSetFolder, RefusesASetWithoutLinesOrWithAPathAsName) {
  GuideState empty;
  empty.name = "Empty";
  EXPECT_FALSE(SaveGuideLineSet(empty, data));
  EXPECT_FALSE(std::filesystem::exists(folder / "Empty.gui"));

  GuideState escaping = FlatbedSet();
  escaping.name = "../outside";
  EXPECT_FALSE(SaveGuideLineSet(escaping, data));
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "outside.gui"));
}

TEST_F(GuideSetFolder, MissingFileLeavesTheSetAsItWas) {
  GuideState state = FlatbedSet();
  LoadGuideLineSet(state, data, "Nowhere");
  EXPECT_EQ(state.name, "Flatbed A");
  EXPECT_EQ(state.count(), 2);
}

// The set is named after the file's stem, Borders, not the name line inside it. Saving it
// afterwards puts Borders.gui in the preset folder.
TEST_F(GuideSetFolder, OpeningAFileElsewhereNamesTheSetAfterIt) {
  WriteFile(scratch.path() / "elsewhere" / "Borders.gui", "name=Inner\nnum=1\n" + Block(1, 42));
  GuideState state;
  ASSERT_TRUE(OpenGuideSetFile(state, (scratch.path() / "elsewhere" / "Borders.gui").string()));
  EXPECT_EQ(state.name, "Borders");
  ASSERT_EQ(state.count(), 1);
  EXPECT_FLOAT_EQ(state.lines[0].y, 42);

  ASSERT_TRUE(SaveGuideLineSet(state, data));
  EXPECT_TRUE(std::filesystem::exists(folder / "Borders.gui"));
}

// Only a lowercase ".gui" extension on a non-hidden name counts, so a bare ".gui", ".hidden.gui",
// "c.gui.bak" and "d.GUI" are left out. The result comes back sorted.
TEST_F(GuideSetFolder, ListsOnlyVisibleGuideFiles) {
  for (const char* file : {"b.gui", "a.gui", "x.msk", ".gui", ".hidden.gui", "c.gui.bak", "d.GUI"})
    WriteFile(folder / file, "num=0\n");
  EXPECT_EQ(ListPresets(folder.string(), "gui"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ListPresets(folder.string(), "msk"), std::vector<std::string>{"x"});
}

// Each old record is 12 bytes: x as a little-endian float at 0, y at 4, the type at 8, snap at 9
// and the unit at 10. Record 3 stays zero, so its type 0 ends the list before record 4.
TEST_F(GuideSetFolder, StartTakesTheOldBinaryValueOnceAndExitRemembersTheSet) {
  platform::SettingsStore settings{scratch.path() / "user", scratch.path() / "machine"};
  WriteFile(folder / "Last.gui", "name=Last\nnum=1\n" + Block(1, 99));

  // Three records, then a record of type 0 that ends the list, then one more.
  std::vector<std::uint8_t> old(5 * 12, 0);
  const auto record = [&](std::size_t index, float x, float y, std::uint8_t type, std::uint8_t snap) {
    platform::storeLE<float>(old, index * 12, x);
    platform::storeLE<float>(old, index * 12 + 4, y);
    old[index * 12 + 8] = type;
    old[index * 12 + 9] = snap;
    old[index * 12 + 10] = 2;
  };
  record(0, 10, 0, 2, 1);
  record(1, 0, 20, 1, 0);
  record(2, 30, 0, 2, 1);
  record(4, 0, 50, 1, 1);
  ASSERT_TRUE(settings.setBinary(kSettingsKey, "GuideLines", old).ok());

  GuideState state;
  state.selected = 3;
  // Start reads the old binary value over Last.gui's single line, giving three lines. It resets
  // the selection to -1, keeps the name and deletes the binary value.
  StartGuideSet(state, "Last", settings, data);
  ASSERT_EQ(state.count(), 3);
  EXPECT_FLOAT_EQ(state.lines[2].x, 30);
  EXPECT_EQ(state.lines[1].type, GuideType::kHorizontal);
  EXPECT_EQ(state.lines[0].unit, 2);
  EXPECT_EQ(state.selected, -1);
  EXPECT_EQ(state.name, "Last");
  EXPECT_FALSE(settings.readBinary(kSettingsKey, "GuideLines").has_value());

  // Finish returns the name to remember and saves the converted lines under it. After a clear it
  // returns an empty name.
  EXPECT_EQ(FinishGuideSet(state, data), "Last");
  GuideState next;
  StartGuideSet(next, "Last", settings, data);
  EXPECT_EQ(next.count(), 3) << "the converted lines replaced the old file at exit";

  ClearGuideSet(next);
  EXPECT_EQ(FinishGuideSet(next, data), "");
}

// Clearing empties the name and lines and drops the selection, but snapDistance stays 3.
TEST(GuideSetClear, KeepsTheSnapDistanceSoObjectsSnapToANewGuide) {
  LayoutView view;
  view.PageWidth = 1000;
  view.PageLength = 1000;
  view.SetClientSize(1000, 1000);
  view.Guides = FlatbedSet();
  view.Guides.snapDistance = 3;
  view.Guides.selected = 1;

  ClearGuideSet(view.Guides);
  EXPECT_TRUE(view.Guides.name.empty());
  EXPECT_EQ(view.Guides.count(), 0);
  EXPECT_EQ(view.Guides.selected, -1);

  // The operator draws a new snapping line and shows the lines again.
  view.Guides.lines = {GuideLine{100, 0, GuideType::kVertical, 1, 0}};
  view.Guides.flags = GuideState::kShowLines;
  LayoutObject object;
  object.width = 40;
  object.height = 30;
  double x = 98.5, y = 0;
  // The object's x of 98.5 is 1.5 from the vertical line at 100, within the kept snap distance of
  // 3, so it snaps to 100.
  EXPECT_TRUE(SnapToGuides(view, object, x, y).vertical.has_value());
  EXPECT_DOUBLE_EQ(x, 100);
}

}  // namespace
