/*
 * Tests the ink-set helpers: ink-selection rules and how their refusals are shown, filling combo
 * boxes with ink names and filtered calibration entries, exact-name calibration lookup, reading
 * plug-in model tables, and spotting legacy calibration files in a folder. The two fakes stand in
 * for the message and combo-box targets and record every call for the assertions to inspect.
 * Calibration entries are built by entryFor, which writes a settings head through DevmodeView, so
 * every filter reads its values the same way production data is read.
 */
#include "foundation/inks/ink_set_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "tests/support/scratch_folder.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The name must exist in the ink table: value() is called without a check.
std::uint8_t id(const char* inkName) { return FindInkId(inkName).value(); }

// ---- Ink selection -------------------------------------------------------------------

TEST(InkSelection, RulesAsATableOfCases) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> ids;
    // Compared against the returned value as a string_view, so the expected texts are the
    // library's own constants rather than copies.
    std::optional<std::string_view> problem;
  };
  const std::vector<Case> cases = {
      {"CMYK with Light Cyan", {id("Cyan"), id("Magenta"), id("Yellow"), id("Black"), id("Light Cyan")}, std::nullopt},
      {"Light Cyan without Cyan", {id("Magenta"), id("Yellow"), id("Black"), id("Light Cyan")},
       kLightInkWithoutDarkText},
      {"Light Cyan with another hue only", {id("Light Cyan"), id("Blue")}, kLightInkWithoutDarkText},
      {"Light Cyan with Light Cyan", {id("Light Cyan"), id("Light Cyan")}, kLightInkWithoutDarkText},
      {"nothing selected", {0, 0, 0, 0}, kNoInkSelectedText},
      {"no positions", {}, kNoInkSelectedText},
      // Grey is itself a light ink (75 %): Light Grey finds its partner, Grey does not.
      {"Light Grey with Grey only", {id("Light Grey"), id("Grey")}, kLightInkWithoutDarkText},
      {"Light Grey, Grey and Black", {id("Light Grey"), id("Grey"), id("Black")}, std::nullopt},
      {"Grey with Black", {id("Grey"), id("Black")}, std::nullopt},
      {"Grey alone", {id("Grey")}, kLightInkWithoutDarkText},
      {"Light Grey with Black", {0, id("Light Grey"), 0, id("Black")}, std::nullopt},
      {"unused positions between inks", {0, id("Light Magenta"), 0, id("Magenta")}, std::nullopt},
      {"spot, white, engraving and glossy inks need no partner",
       {id("Spot3"), id("White"), id("Engraving"), id("Glossy"), id("Transparent")},
       std::nullopt},
      {"an id outside the table is no light ink", {200, id("Cyan")}, std::nullopt},
  };
  // Each case lists every position in order, so the rules are checked with gaps, duplicates and
  // unknown ids mixed in; a duplicated Light Cyan does not count as its own partner, and id 200
  // lies outside the ink table.
  for (const Case& c : cases) EXPECT_EQ(InkSelectionProblem(c.ids), c.problem) << c.what;
}

struct RecordedMessage {
  std::string caption, text;
};

class FakeOwner : public MessageTarget {
 public:
  // Every call is appended, so a test can check how many refusals were shown and in what order.
  void showError(std::string_view caption, std::string_view text) override {
    shown.push_back({std::string(caption), std::string(text)});
  }
  std::vector<RecordedMessage> shown;
};

// CheckInkSelection returns 1 and shows nothing for an accepted selection; for a refused one it
// returns 0 and shows the problem text once under the fixed caption. The same owner is reused, so
// the messages pile up and the second refusal is checked at index 1.
TEST(InkSelection, CheckShowsTheRefusalUnderItsCaption) {
  FakeOwner owner;
  std::vector<std::uint8_t> valid = {id("Cyan"), id("Light Cyan")};
  EXPECT_EQ(CheckInkSelection(owner, valid), 1);
  EXPECT_THAT(owner.shown, IsEmpty());

  std::vector<std::uint8_t> lightOnly = {id("Light Cyan")};
  EXPECT_EQ(CheckInkSelection(owner, lightOnly), 0);
  ASSERT_EQ(owner.shown.size(), 1u);
  EXPECT_EQ(owner.shown[0].caption, "Ink selection error");
  EXPECT_EQ(owner.shown[0].text, "There is a light color without his dark!");

  std::vector<std::uint8_t> none(4, 0);
  EXPECT_EQ(CheckInkSelection(owner, none), 0);
  ASSERT_EQ(owner.shown.size(), 2u);
  EXPECT_EQ(owner.shown[1].text, "At least one color must be selected!");
}

// ---- Combo boxes -----------------------------------------------------------------------

class FakeCombo : public ComboBoxTarget {
 public:
  // Counting clears lets a test prove a fill starts from an empty box instead of appending.
  void clearItems() override {
    items.clear();
    ++clears;
  }
  void addItem(std::string_view text) override { items.emplace_back(text); }
  void selectItem(int index) override { selected = index; }

  // These starting values are stale on purpose: if a fill skipped clearing or selecting, the
  // "stale" item or index 7 would remain and the checks would fail.
  std::vector<std::string> items = {"stale"};
  int selected = 7;
  int clears = 0;
};

// After one clear, every ink appears in table order, so a combo index maps straight back to an ink
// id; index 0 is the selected entry.
TEST(InkCombo, ItemIndexIsTheInkIdAndNotUsedIsSelected) {
  FakeCombo box;
  FillInkCombo(box);
  EXPECT_EQ(box.clears, 1);
  ASSERT_EQ(box.items.size(), kInkCount);
  for (std::size_t i = 0; i < kInkCount; ++i) EXPECT_EQ(box.items[i], InkTable()[i].name);
  EXPECT_EQ(box.selected, 0);
}

// The defaults (version 681, state 5, four inks, group 0, not engraving) get past every filter
// used below, so each entry differs from plain only in the field its name mentions.
struct EntryFields {
  std::string name;
  std::int32_t version = 681;
  std::int32_t state = 5;
  int inkCount = 4;
  std::int32_t modelGroup = 0;
  bool engraving = false;
};

// Builds an entry whose 252 zeroed settings bytes carry a head written through DevmodeView.
// initialSettings is copied only after the head is filled, so both buffers hold the same name,
// version, channel count and model group.
CalibrationListEntry entryFor(const EntryFields& fields) {
  CalibrationListEntry entry;
  entry.settings.assign(252, 0);
  DevmodeView head(entry.settings);
  head.setCalibrationName(fields.name);
  head.setCalibrationVersion(fields.version);
  head.setChannelCount(static_cast<std::int8_t>(fields.inkCount));
  head.setModelGroup(fields.modelGroup);
  entry.state = fields.state;
  // An engraving entry carries the kEngravingCalibration flag and any other entry carries 0, so
  // the skip can only rest on this flag.
  entry.engravingFlag = fields.engraving ? kEngravingCalibration : 0;
  entry.initialSettings = entry.settings;
  entry.settingsLength = 252;
  return entry;
}

// Model tables as plug-ins export them: entries ended by group 0.
const PrinterListEntry kGroups7And9[] = {{7, {"Model A", "Model B"}}, {9, {"Model C"}}, {0, {}}};
// Only the closing group-0 entry, which by the cases below admits no calibration at all.
const PrinterListEntry kEmptyTable[] = {{0, {}}};
// Groups 40, 43 and 50 each waive the ink-count filter, while group 44 keeps it; all four tables
// also keep the listed groups 7, 9 and 12 out.
const PrinterListEntry kGroup40[] = {{40, {"Any channels"}}, {0, {}}};
const PrinterListEntry kGroup43[] = {{43, {"Any channels"}}, {0, {}}};
const PrinterListEntry kGroup50[] = {{50, {"Any channels"}}, {0, {}}};
const PrinterListEntry kGroup44[] = {{44, {"Fixed channels"}}, {0, {}}};

// Each case filters the same twelve entries. With a model table, entries of group 0 or of a listed
// group remain, so kGroups7And9 drops only group 12. A minimum of 5 keeps states of 5 and above.
// The negative minimums drop entries by version together with state, exactly as the two lists
// show. An empty selection text selects nothing, so selected stays -1.
TEST(InkSetCalibrationCombo, SkipRulesAsATableOfCases) {
  const std::vector<CalibrationListEntry> list = {
      entryFor({.name = "plain"}),
      entryFor({.name = "engraved", .engraving = true}),
      entryFor({.name = "six inks", .inkCount = 6}),
      entryFor({.name = "v560 state 4", .version = 560, .state = 4}),
      entryFor({.name = "v560 state 5", .version = 560, .state = 5}),
      entryFor({.name = "v562 state 2", .version = 562, .state = 2}),
      entryFor({.name = "v599 state 4", .version = 599, .state = 4}),
      entryFor({.name = "v600 state 2", .version = 600, .state = 2}),
      entryFor({.name = "v600 state 1", .version = 600, .state = 1}),
      entryFor({.name = "group 7", .modelGroup = 7}),
      entryFor({.name = "group 9", .modelGroup = 9}),
      entryFor({.name = "group 12", .modelGroup = 12}),
  };
  struct Case {
    const char* what;
    const PrinterListEntry* models;
    int minimumVersion, minimumState, inkCount;
    bool skipEngraving;
    std::vector<std::string> listed;
  };
  const std::vector<std::string> everything = {"plain", "engraved", "six inks", "v560 state 4", "v560 state 5",
                                               "v562 state 2", "v599 state 4", "v600 state 2", "v600 state 1",
                                               "group 7", "group 9", "group 12"};
  // Builds the expected names as everything minus the given ones, keeping the original order that
  // ElementsAreArray requires.
  auto without = [&](std::initializer_list<const char*> names) {
    std::vector<std::string> kept;
    for (const std::string& name : everything)
      if (std::find(names.begin(), names.end(), name) == names.end()) kept.push_back(name);
    return kept;
  };
  const std::vector<Case> cases = {
      {"no filter", nullptr, 0, 0, 0, false, everything},
      {"engraving skipped", nullptr, 0, 0, 0, true, without({"engraved"})},
      {"ink count", nullptr, 0, 0, 4, false, without({"six inks"})},
      {"ink count of another table", kGroup44, 0, 0, 6, false, {"six inks"}},
      {"ink count waived for group 40", kGroup40, 0, 0, 6, false, without({"group 7", "group 9", "group 12"})},
      {"ink count waived for group 43", kGroup43, 0, 0, 4, false, without({"group 7", "group 9", "group 12"})},
      {"ink count waived for group 50", kGroup50, 0, 0, 9, false, without({"group 7", "group 9", "group 12"})},
      {"minimum version", nullptr, 600, 0, 0, false,
       without({"v560 state 4", "v560 state 5", "v562 state 2", "v599 state 4"})},
      {"minimum state -1", nullptr, 0, -1, 0, false, without({"v560 state 4", "v600 state 1"})},
      {"minimum state -2", nullptr, 0, -2, 0, false,
       without({"v560 state 4", "v562 state 2", "v599 state 4", "v600 state 1"})},
      {"minimum state as given", nullptr, 0, 5, 0, false,
       {"plain", "engraved", "six inks", "v560 state 5", "group 7", "group 9", "group 12"}},
      {"model groups", kGroups7And9, 0, 0, 0, false, without({"group 12"})},
      {"empty model table admits nothing", kEmptyTable, 0, 0, 0, false, {}},
  };
  for (const Case& c : cases) {
    ComboItems items =
        CalibrationComboItems(list, c.models, "", c.minimumVersion, c.minimumState, c.inkCount, c.skipEngraving);
    EXPECT_THAT(items.names, ElementsAreArray(c.listed)) << c.what;
    EXPECT_EQ(items.selected, -1) << c.what;
  }
}

// FillCalibrationCombo returns the index it selects. Matching ignores case but needs the whole
// name, so "silk 720" selects index 1 rather than "Silk". Cotton has six inks and the filter asks
// for four, so it is never listed and its name selects -1. Each call refills the same box.
TEST(InkSetCalibrationCombo, SelectsTheWholeNameWithoutRegardToCase) {
  const std::vector<CalibrationListEntry> list = {entryFor({.name = "Silk"}), entryFor({.name = "Silk 720"}),
                                                  entryFor({.name = "Cotton", .inkCount = 6})};
  FakeCombo box;
  EXPECT_EQ(FillCalibrationCombo(box, list, nullptr, "silk 720", 0, 0, 4, false), 1);
  EXPECT_EQ(box.clears, 1);
  EXPECT_THAT(box.items, ElementsAre("Silk", "Silk 720"));
  EXPECT_EQ(box.selected, 1);

  // A name that is filtered out, or only a prefix of a listed one, selects nothing.
  EXPECT_EQ(FillCalibrationCombo(box, list, nullptr, "Cotton", 0, 0, 4, false), -1);
  EXPECT_EQ(box.selected, -1);
  EXPECT_EQ(FillCalibrationCombo(box, list, nullptr, "Sil", 0, 0, 4, false), -1);
  EXPECT_THAT(box.items, ElementsAre("Silk", "Silk 720"));
}

// Truncating the settings to one byte short of devmode::kHeadLength drops the entry from both the
// combo items and the name lookup.
TEST(InkSetCalibrationCombo, EntriesWithoutAWholeSettingsHeadAreNeverOffered) {
  std::vector<CalibrationListEntry> list = {entryFor({.name = "whole"}), entryFor({.name = "cut"})};
  list[1].settings.resize(devmode::kHeadLength - 1);
  EXPECT_THAT(CalibrationComboItems(list, nullptr, "", 0, 0, 0, false).names, ElementsAre("whole"));
  EXPECT_EQ(FindCalibrationByText("cut", list), nullptr);
}

// Unlike combo selection, lookup is case-sensitive, rejects trailing spaces and an empty text, and
// returns the first of several equal names, here list[0] rather than list[2].
TEST(InkSetCalibrationLookup, FindsTheExactNameWithinFortyBytes) {
  const std::string longName(40, 'L');
  const std::vector<CalibrationListEntry> list = {entryFor({.name = "Silk"}), entryFor({.name = longName}),
                                                  entryFor({.name = "Silk"})};
  EXPECT_EQ(FindCalibrationByText("Silk", list), &list[0]);
  EXPECT_EQ(FindCalibrationByText("silk", list), nullptr);
  EXPECT_EQ(FindCalibrationByText("Silk ", list), nullptr);
  EXPECT_EQ(FindCalibrationByText("", list), nullptr);
  // A window text longer than a stored name is compared by its first 40 bytes.
  EXPECT_EQ(FindCalibrationByText(longName + "MORE", list), &list[1]);
  EXPECT_EQ(FindCalibrationByText("Silk", {}), nullptr);
}

// ---- Model tables ----------------------------------------------------------------------

TEST(InkSetPrinterList, NamesInTableOrderWithoutEmptyOnes) {
  // A null name ends an entry's names, so "never reached" is skipped. An empty name is skipped
  // without ending the entry. Group 0 ends the table, so its names are never read, and a null
  // table yields no names.
  const PrinterListEntry table[] = {
      {3, {"JV5-130", "JV5-160", nullptr, "never reached"}},
      {4, {"", "JV33-130"}},
      {0, {"after the end"}},
  };
  EXPECT_THAT(ParsePrinterList(table), ElementsAre("JV5-130", "JV5-160", "JV33-130"));
  EXPECT_THAT(ParsePrinterList(kEmptyTable), IsEmpty());
  EXPECT_THAT(ParsePrinterList(nullptr), IsEmpty());
}

// The names vector must outlive the table, since the table holds only c_str pointers into it.
TEST(InkSetPrinterList, KeepsAtMostFortyNineNamesAndStaysInsideEachEntry) {
  // Four entries of 16 names each: no entry holds the closing null, and 64 names in all.
  std::vector<std::string> names;
  for (int i = 0; i < 64; ++i) names.push_back("Model " + std::to_string(i));
  std::vector<PrinterListEntry> table(5, PrinterListEntry{0, {}});
  for (int e = 0; e < 4; ++e) {
    table[static_cast<std::size_t>(e)].modelGroup = e + 1;
    for (int k = 0; k < kPrinterListNameSlots; ++k)
      table[static_cast<std::size_t>(e)].modelNames[k] = names[static_cast<std::size_t>(e * 16 + k)].c_str();
  }
  std::vector<std::string> parsed = ParsePrinterList(table.data());
  ASSERT_EQ(parsed.size(), kMaxModelNames);
  EXPECT_EQ(parsed.front(), "Model 0");
  // Index 16 is the first name of the second entry, so every slot of the first entry was read. The
  // last kept name, Model 48, shows the list is cut at kMaxModelNames, which is 49.
  EXPECT_EQ(parsed[16], "Model 16");
  EXPECT_EQ(parsed.back(), "Model 48");
}

// A folder with a klt or a data1 file counts as legacy data. A folder holding only parms does not,
// and neither does a missing folder.
TEST(InkSetLegacyData, EitherLegacyFileMarksTheFolder) {
  test_support::ScratchFolder folder;
  folder.makeFolder("modern");
  folder.writeFile("modern/parms", "x");
  folder.writeFile("with klt/klt", "x");
  folder.writeFile("with data1/data1", "x");
  EXPECT_FALSE(HasLegacyCalibrationData((folder.path() / "modern").string()));
  EXPECT_FALSE(HasLegacyCalibrationData((folder.path() / "missing").string()));
  EXPECT_TRUE(HasLegacyCalibrationData((folder.path() / "with klt").string()));
  EXPECT_TRUE(HasLegacyCalibrationData((folder.path() / "with data1").string()));
}

}  // namespace
