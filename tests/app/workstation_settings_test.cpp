// The workstation's settings table, the editions and the page width at start-up: what a
// start reads, what an exit writes back, and that the two meet.

#include "app/startup/workstation_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/startup/editions.h"
#include "layout/layout_view.h"
#include "tests/support/scratch_folder.h"

namespace {

// Each test gets a fresh scratch folder, with the store's user and machine halves in two folders
// under it. scratch must stay declared before store, because members are built in declaration
// order and store's initializer reads scratch.path().
class WorkstationSettingsTest : public testing::Test {
 protected:
  test_support::ScratchFolder scratch;
  platform::SettingsStore store{scratch.path() / "user", scratch.path() / "machine"};

  // ASSERT_TRUE returns from the function it sits in, so it fits only a void helper like this one;
  // a failed write ends this helper, and gtest records the failure against the test.
  void setDword(std::string_view section, std::string_view name, std::uint32_t value) {
    ASSERT_TRUE(store.setDword(WorkstationSettingsKey(section), name, value).ok());
  }
  std::optional<std::uint32_t> dword(std::string_view section, std::string_view name) const {
    return store.readDword(WorkstationSettingsKey(section), name);
  }
};

TEST_F(WorkstationSettingsTest, AnEmptyStoreGivesTheDefaults) {
  // The second argument is the fallback folder for new jobs: with no Paths/NewJobs entry stored,
  // it comes back unchanged as newJobsFolder.
  const WorkstationSettings s = ReadWorkstationSettings(store, "/data");
  EXPECT_EQ(s.options, 16u);
  EXPECT_EQ(s.blockWidth, 30);
  EXPECT_EQ(s.blockHeight, 15);
  EXPECT_EQ(s.fontSize, 3);
  EXPECT_EQ(s.bandSizeTop, 20);
  EXPECT_EQ(s.bandSpaceRight, 5);
  EXPECT_EQ(s.bandLevel, 100);
  EXPECT_EQ(s.logoDistance, 10);
  EXPECT_EQ(s.unit, 0);
  EXPECT_EQ(s.newJobsFolder, "/data");
  // A PaperWidth that was never stored stays empty rather than zero; FitPageWidth later turns an
  // empty width into the media width.
  EXPECT_EQ(s.paperWidth, std::nullopt);
  EXPECT_EQ(s.printerName, "");
  EXPECT_FALSE(s.zoomed);
}

// Every stored value must reach the store again after the whole start-to-exit path, including
// values that pass through the page. The set mixes extremes (0, 1, 99999) with lengths such as
// 2533 and 1875, which must come back to the hundredth.
TEST_F(WorkstationSettingsTest, AStartAndAnExitKeepEveryValue) {
  // Stored as a previous exit would have left them, lengths in hundredths.
  const std::vector<std::pair<std::string, std::uint32_t>> stored = {
      {"Options", 0x8093},       {"Block_x", 2533},         {"Block_y", 1201},        {"Fontsize", 6},
      {"Repeat", 1},             {"OogNoSigned", 1},        {"Layernum", 1},          {"Band_size_top", 1233},
      {"Band_size_left", 99999}, {"Band_size_right", 1},    {"Band_space_top", 0},    {"Band_space_left", 701},
      {"Band_space_right", 250}, {"Band_level", 55},        {"Ruler", 1},             {"LogoDist", 1875},
      {"Unit", 2},               {"MaskEnable", 1},         {"PaperWidth", 1250},
  };
  for (const auto& [name, value] : stored) setDword("Settings", name, value);
  const std::vector<std::tuple<std::string, std::string, std::string>> texts = {
      {"Settings", "Remarks", "#5 Lot 7, é"},   {"Paths", "Logo", "/logos/a b.png"},
      {"Settings", "LastGuideLine", "Banner"}, {"Settings", "MaskLastName", "Grid 4x4"},
      {"Paths", "NewJobs", "/srv/new jobs"},
  };
  // The strings carry spaces, punctuation and a non-ASCII letter, so text is checked to come back
  // byte for byte.
  for (const auto& [section, name, value] : texts)
    ASSERT_TRUE(store.setString(WorkstationSettingsKey(section), name, value).ok());

  // A start puts the page's share into the page; the exit takes it back from there.
  LayoutView page;
  WorkstationSettings read = ReadWorkstationSettings(store, "/data");
  ApplySettingsToPage(read, page);
  // The stored 1250 lies between 1 and the media width of 1600, so FitPageWidth keeps it and the
  // exit writes 1250 back; a stored 0 or 1601 would come back as 1600.
  page.PageWidth = FitPageWidth(read.paperWidth, 1600);
  // The exit starts from a copy of what was read, so values that never go to the page still reach
  // the write; TakeSettingsFromPage replaces only the page's share.
  WorkstationSettings exit = read;
  TakeSettingsFromPage(page, exit);
  ASSERT_TRUE(WriteWorkstationSettings(store, exit).ok());

  for (const auto& [name, value] : stored) EXPECT_EQ(dword("Settings", name), value) << name;
  for (const auto& [section, name, value] : texts)
    EXPECT_EQ(store.readString(WorkstationSettingsKey(section), name), value) << name;
}

TEST_F(WorkstationSettingsTest, ValuesOutOfTheirRangeTakeTheirDefaults) {
  // 9 and 4 are rejected on read and replaced by the defaults 3 and 0; the 7 and 3 below are kept.
  setDword("Settings", "Fontsize", 9);
  setDword("Settings", "Unit", 4);
  WorkstationSettings s = ReadWorkstationSettings(store, "/data");
  EXPECT_EQ(s.fontSize, 3);
  EXPECT_EQ(s.unit, 0);
  setDword("Settings", "Fontsize", 7);
  setDword("Settings", "Unit", 3);
  s = ReadWorkstationSettings(store, "/data");
  EXPECT_EQ(s.fontSize, 7);
  EXPECT_EQ(s.unit, 3);
}

// RepeatPadding, PrinterName and the MainFrame zoomed flag are taken at start, but a write leaves
// their stored values alone, so changing them before an exit has no effect on the next start.
TEST_F(WorkstationSettingsTest, TheStartUpOnlyValuesAreReadButNotWritten) {
  setDword("Settings", "RepeatPadding", 1);
  ASSERT_TRUE(store.setString(WorkstationSettingsKey("Settings"), "PrinterName", "Test JV-A").ok());
  setDword("MainFrame", "zoomed", 1);
  const WorkstationSettings s = ReadWorkstationSettings(store, "/data");
  EXPECT_EQ(s.repeatPadding, 1);
  EXPECT_EQ(s.printerName, "Test JV-A");
  EXPECT_TRUE(s.zoomed);

  WorkstationSettings changed = s;
  changed.repeatPadding = 0;
  changed.printerName = "Other";
  changed.zoomed = false;
  ASSERT_TRUE(WriteWorkstationSettings(store, changed).ok());
  EXPECT_EQ(ReadWorkstationSettings(store, "/data").repeatPadding, 1);
  EXPECT_EQ(ReadWorkstationSettings(store, "/data").printerName, "Test JV-A");
  EXPECT_TRUE(ReadWorkstationSettings(store, "/data").zoomed);
}

// Lengths go out as whole hundredths with the fraction dropped: 12.3456 gives 1234 (not 1235) and
// 0.019 gives 1 (not 2); 1000.01 is expected as 100001.
TEST_F(WorkstationSettingsTest, LengthsAreWrittenInWholeHundredthsTruncated) {
  WorkstationSettings s;
  s.blockWidth = 12.3456;
  s.bandSizeTop = 0.019;
  s.logoDistance = 1000.01;
  ASSERT_TRUE(WriteWorkstationSettings(store, s).ok());
  EXPECT_EQ(dword("Settings", "Block_x"), 1234u);
  EXPECT_EQ(dword("Settings", "Band_size_top"), 1u);
  EXPECT_EQ(dword("Settings", "LogoDist"), 100001u);
}

TEST(FitPageWidth, TakesTheMediaWidthForMissingZeroNegativeOrTooWideValues) {
  struct Case {
    std::optional<std::int32_t> stored;
    double expected;
  };
  // An empty width, 0, -5 and 1601 all give the media width 1600; 1600 itself, 1 and 900 are kept.
  for (const Case& c : std::vector<Case>{{std::nullopt, 1600}, {0, 1600}, {-5, 1600}, {1601, 1600}, {1600, 1600},
                                         {1, 1}, {900, 900}}) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "none");
    EXPECT_EQ(FitPageWidth(c.stored, 1600), c.expected);
  }
}

// A whole argument after the program name that matches a switch decides the edition. Without one,
// a program name like /usr/bin/TessaroGN or tessarogn.exe picks GN, and anything else gives the
// standard edition. Among several switches the one earlier in the edition table wins, whatever the
// argument order: -rb beats -hvn and -pj, and -wz beats -gn.
TEST(Editions, TheFirstSwitchInTableOrderWinsOverTheProgramName) {
  struct Case {
    std::vector<std::string> arguments;
    int edition;
  };
  const std::vector<Case> cases = {
      {{"Tessaro"}, kEditionStandard},
      {{"/opt/tessaro/Tessaro", "-wz"}, kEditionWz},
      {{"Tessaro", "-rb"}, kEditionRb},
      {{"Tessaro", "-pj"}, kEditionPj},
      {{"Tessaro", "-gn"}, kEditionGn},
      {{"Tessaro", "-hvn"}, kEditionHvn},
      {{"/usr/bin/TessaroGN"}, kEditionGn},
      {{"tessarogn.exe"}, kEditionGn},
      {{"TessaroGN", "-wz"}, kEditionWz},
      {{"Tessaro", "-hvn", "-pj", "-rb"}, kEditionRb},
      {{"Tessaro", "-gn", "-wz"}, kEditionWz},
      // Only whole arguments are switches; argv[0] is never one.
      {{"Tessaro", "/jobs/my-wz.ldf"}, kEditionStandard},
      {{"-wz"}, kEditionStandard},
      {{}, kEditionStandard},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(SelectEdition(c.arguments), c.edition);
  }
  // Each edition maps to its own properties form template, fixed here for the standard, HVN and GN
  // editions.
  EXPECT_EQ(PropertiesFormTemplate(kEditionStandard), 257);
  EXPECT_EQ(PropertiesFormTemplate(kEditionHvn), 236);
  EXPECT_EQ(PropertiesFormTemplate(kEditionGn), 278);
}

}  // namespace
