/*
 * Exercises the calibration store against real folders under the process's data folder. It covers
 * listing calibrations, reading and writing their settings records, raising their version,
 * deleting them, and refusing names that would leave the root. settingsRecord builds records whose
 * driver part is a counting byte pattern, so a test can tell whether the store kept it. versionOf
 * and nameOf read the head fields back. The fixture empties the root and clears the shared error
 * text before and after every test, so no test depends on another having run first.
 */
#include "calibration/store/calibration_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "foundation/records/driver_devmode.h"
#include "foundation/system/system_folders.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Default record length; tests also use 200 and 300 bytes to show that records of other lengths
// are kept at their own size.
constexpr std::size_t kRecordLength = 252;

// A driver settings record with a recognisable driver part, as a plug-in would make it.
std::vector<std::uint8_t> settingsRecord(std::int32_t version, int inkCount, std::string_view storedName = "stale",
                                         std::size_t length = kRecordLength) {
  // Zero-filled, so head fields the setters below leave alone read as zero.
  std::vector<std::uint8_t> bytes(length);
  // Driver bytes count 1, 2, 3 … as uint8_t and wrap to 0 after 255; a listing test checks that
  // the first driver byte reads back as 1.
  std::iota(bytes.begin() + devmode::kHeadLength, bytes.end(), std::uint8_t{1});
  // The setters must write through to bytes for the returned record to carry these head fields,
  // which the tests then read back with nameOf and versionOf.
  DevmodeView head(bytes);
  head.setModelName("Test model");
  head.setCalibrationVersion(version);
  head.setChannelCount(static_cast<std::int8_t>(inkCount));
  head.setCalibrationMode(devmode::kModeNormal);
  // Defaults to a name no test folder uses, so a read that shows the folder name proves the store
  // stamped it.
  head.setCalibrationName(storedName);
  return bytes;
}

// Copies every byte, zeros included, because writeFile writes the string by its size rather than
// up to a terminator.
std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads to the end of the file; a missing file yields an empty vector, because the stream fails
  // before the first byte.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::int32_t versionOf(const std::vector<std::uint8_t>& record) {
  return ConstDevmodeView(std::span<const std::uint8_t>(record)).calibrationVersion();
}

std::string nameOf(const std::vector<std::uint8_t>& record) {
  return ConstDevmodeView(std::span<const std::uint8_t>(record)).calibrationName();
}

// Every file below a folder with its content, to tell that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  // Keys are paths relative to folder, and folders map to a fixed marker, so two snapshots are
  // equal only when the same entries exist with the same bytes.
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    std::string key = fs::relative(entry.path(), folder).string();
    files[key] = entry.is_directory() ? "<folder>" : asText(readBytes(entry.path()));
  }
  return files;
}

// Calibration folders are made under the process's data folder, which belongs to this
// test process alone; the root is emptied around every test.
class CalibrationStore : public ::testing::Test {
 protected:
  // Removing the root first keeps files left by an aborted run out of this test; the error text is
  // state the store keeps between calls, so it is reset too.
  void SetUp() override {
    fs::remove_all(root());
    ClearCalibrationError();
  }
  void TearDown() override {
    fs::remove_all(root());
    ClearCalibrationError();
  }

  // Must agree with GetCalibrationRoot, which the first listing test compares as text.
  static fs::path root() { return fs::path(GetMakerFolder()) / "Klt"; }

  static fs::path folder(std::string_view name) { return root() / name; }

  static void writeFile(std::string_view name, std::string_view file, std::string_view content) {
    // Creates the parents of nested names such as backup/cfg; with name "." the file lands in the
    // root itself, beside the calibration folders.
    fs::create_directories((folder(name) / file).parent_path());
    std::ofstream out(folder(name) / file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    ASSERT_TRUE(out.good());
  }

  // Version 681 with four inks is the current-version record most tests need; versions below 600
  // make the listing look at legacy files instead of parms.
  static void makeCalibration(std::string_view name, std::int32_t version = 681, int inkCount = 4) {
    writeFile(name, "cfg", asText(settingsRecord(version, inkCount)));
  }

  // The one listed calibration (an empty entry when there is not exactly one).
  static CalibrationListEntry only(std::vector<CalibrationListEntry> list) {
    // EXPECT rather than ASSERT, so the caller's own checks still run; the empty entry keeps later
    // field reads defined when the count is wrong.
    EXPECT_EQ(list.size(), 1u);
    return list.size() == 1 ? std::move(list.front()) : CalibrationListEntry{};
  }
};

// ---- Root and listing ------------------------------------------------------------------

TEST_F(CalibrationStore, RootIsTheMakerFoldersKltAndReadingCreatesNothing) {
  EXPECT_EQ(GetCalibrationRoot(), GetMakerFolder() + "/Klt");
  // None of these lookups may create the root; the exists check below fails if any of them does.
  EXPECT_THAT(ListCalibrations(), IsEmpty());
  EXPECT_FALSE(ReadCalibrationCfg("Silk"));
  EXPECT_FALSE(ReadInitialCalibrationCfg("Silk"));
  EXPECT_FALSE(fs::exists(root()));
}

TEST_F(CalibrationStore, ListsCalibrationFoldersByNameWithoutRegardToCase) {
  makeCalibration("beta");
  makeCalibration("Alpha");
  makeCalibration("gamma");
  // Of the folders set up here, only Alpha, beta and gamma qualify: the others lack cfg, have a
  // cfg shorter than the head, have cfg as a folder, or are not folders at all.
  fs::create_directories(folder("no cfg"));
  writeFile("only parms", "parms", "abcd");
  // A `cfg` shorter than the shared head is no settings record; the folder is left out.
  writeFile("short cfg", "cfg", std::string(devmode::kHeadLength - 1, '\0'));
  fs::create_directories(folder("cfg is a folder") / "cfg");
  writeFile(".", "stray file", "x");  // a plain file in the root

  std::vector<std::string> names;
  for (const CalibrationListEntry& entry : ListCalibrations()) names.push_back(nameOf(entry.settings));
  // Each listed name is read from the returned record's name field, so this also checks that the
  // listing stamps the folder name into it.
  EXPECT_THAT(names, ElementsAre("Alpha", "beta", "gamma"));
}

TEST_F(CalibrationStore, RootWithoutCalibrationsListsNothing) {
  fs::create_directories(folder("empty"));
  writeFile("no cfg", "heads", "Black\n");
  EXPECT_THAT(ListCalibrations(), IsEmpty());
}

TEST_F(CalibrationStore, EntryHoldsBothRecordsWithTheFolderNameAndTheCfgTime) {
  // Whole seconds; the bounds allow two seconds of rounding before and a minute of slack after for
  // the file time.
  auto before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  makeCalibration("Silk 720");
  // A different length and stored name than cfg, so the entry shows cfg_initial kept at 200 bytes
  // with the folder name stamped in it.
  std::vector<std::uint8_t> initial = settingsRecord(681, 4, "other", 200);
  writeFile("Silk 720", "cfg_initial", asText(initial));

  CalibrationListEntry entry = only(ListCalibrations());
  EXPECT_GE(entry.cfgTime, before - 2);
  EXPECT_LE(entry.cfgTime, before + 60);
  ASSERT_EQ(entry.settings.size(), kRecordLength);
  EXPECT_EQ(nameOf(entry.settings), "Silk 720");
  EXPECT_EQ(entry.settings[devmode::kHeadLength], 1);  // the driver's part as stored
  ASSERT_EQ(entry.initialSettings.size(), 200u);
  EXPECT_EQ(nameOf(entry.initialSettings), "Silk 720");
  // settingsLength follows the initial record, 200 here and 252 once cfg stands in for it.
  EXPECT_EQ(entry.settingsLength, 200);
  EXPECT_FALSE(entry.hasChart);
  EXPECT_EQ(entry.engravingFlag, 0);

  // Without `cfg_initial` the initial record is `cfg`.
  fs::remove(folder("Silk 720") / "cfg_initial");
  CalibrationListEntry again = only(ListCalibrations());
  EXPECT_EQ(again.initialSettings, again.settings);
  EXPECT_EQ(again.settingsLength, static_cast<std::int32_t>(kRecordLength));
}

TEST_F(CalibrationStore, HeadNamesFollowTheHeadsFile) {
  struct Case {
    const char* what;
    int inkCount;
    std::optional<std::string> heads;  // nothing: no `heads` file
    std::vector<std::string> firstNames;  // the rest are " ---"
  };
  const std::string longLine(40, 'n');
  // The cases pin these rules. A heads file names heads up to the ink count, with "Not used" for
  // inks past its lines and " ---" for empty lines. Without the file the heads are "Head n". No
  // more than 16 are named, and the slots past that stay " ---".
  const std::vector<Case> cases = {
      {"two lines for four inks", 4, "Black\nCyan\n", {"Black", "Cyan", "Not used", "Not used"}},
      {"CR LF lines and a last line without end", 3, "Black\r\nLight Cyan\r\nMagenta", {"Black", "Light Cyan", "Magenta"}},
      {"an empty line", 3, "Black\n\nYellow\n", {"Black", " ---", "Yellow"}},
      {"a line of only CR LF", 2, "\r\nCyan\r\n", {" ---", "Cyan"}},
      {"a long line is cut and does not spill into the next head", 2, longLine + "\nCyan\n",
       {std::string(31, 'n'), "Cyan"}},
      {"no heads file", 3, std::nullopt, {"Head 1", "Head 2", "Head 3"}},
      {"more lines than inks", 1, "Black\nCyan\n", {"Black"}},
      {"no inks", 0, "Black\n", {}},
      {"a negative ink count", -3, std::nullopt, {}},
      {"more than 16 inks", 20, std::nullopt, {"Head 1",  "Head 2",  "Head 3",  "Head 4",  "Head 5",  "Head 6",
                                               "Head 7",  "Head 8",  "Head 9",  "Head 10", "Head 11", "Head 12",
                                               "Head 13", "Head 14", "Head 15", "Head 16"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty root, so only has one calibration to find.
    fs::remove_all(root());
    makeCalibration("Silk", 681, c.inkCount);
    if (c.heads) writeFile("Silk", "heads", *c.heads);
    CalibrationListEntry entry = only(ListCalibrations());
    std::vector<std::string> expected = c.firstNames;
    // Pads the expectation to kCalibrationHeadCount, since the entry always holds that many names.
    expected.resize(kCalibrationHeadCount, " ---");
    EXPECT_EQ(std::vector<std::string>(entry.headNames.begin(), entry.headNames.end()), expected);
  }
}

TEST_F(CalibrationStore, StateComesFromParmsOrTheLegacyFiles) {
  struct Case {
    const char* what;
    std::int32_t version;
    std::vector<std::pair<const char*, std::string>> files;
    std::int32_t state;
    std::int32_t listedVersion;
  };
  // Only the first byte is set; the cases expect parms to read as state 3 and this klt to supply
  // version 120.
  std::string parms3(4, '\0');
  parms3[0] = 3;
  std::string klt120(8, '\0');
  klt120[0] = 120;
  // From version 600 the state is parms's first word, or 1 without a full word. Below 600 it comes
  // from legacy files: 1 with none, 3 with density, 4 with data2 (with or without density), 5 with
  // klt. A klt long enough to hold a version also replaces the listed version.
  const std::vector<Case> cases = {
      {"parms begins with 3", 681, {{"parms", parms3 + "rest"}}, 3, 681},
      {"no parms", 681, {}, 1, 681},
      {"parms too short for its first word", 681, {{"parms", "\3\0"}}, 1, 681},
      {"parms begins with 0: listed with state 0", 600, {{"parms", std::string(4, '\0')}}, 0, 600},
      {"legacy without files", 500, {}, 1, 500},
      {"legacy with density", 500, {{"density", "x"}}, 3, 500},
      {"legacy with density and data2", 500, {{"density", "x"}, {"data2", "x"}}, 4, 500},
      {"legacy with data2 only", 599, {{"data2", "x"}}, 4, 599},
      {"legacy with klt: its version is listed", 500, {{"density", "x"}, {"klt", klt120}}, 5, 120},
      {"legacy klt too short for a version", 500, {{"klt", "ab"}}, 5, 500},
      {"legacy files do not count from version 600", 600, {{"klt", klt120}, {"density", "x"}}, 1, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root());
    makeCalibration("Silk", c.version);
    for (const auto& [file, content] : c.files) writeFile("Silk", file, content);
    CalibrationListEntry entry = only(ListCalibrations());
    EXPECT_EQ(entry.state, c.state);
    EXPECT_EQ(versionOf(entry.settings), c.listedVersion);
    // The listing only reports; the file keeps its version.
    EXPECT_EQ(versionOf(readBytes(folder("Silk") / "cfg")), c.version);
  }
}

TEST_F(CalibrationStore, ChartAndEngravingFlags) {
  makeCalibration("Chart");
  // Only the presence of chart.xcd is checked for hasChart, not its content.
  writeFile("Chart", "chart.xcd", "WMXF");
  makeCalibration("Engraved", 681, 3);
  writeFile("Engraved", "heads", "Black\nEngraving\nCyan\n");
  makeCalibration("Engraving only in name", 681, 2);
  writeFile("Engraving only in name", "heads", "Engraving ink\nengraving\n");

  // Listed in name order: Chart, Engraved, Engraving only in name. Only a head line equal to
  // "Engraving" sets the flag; "Engraving ink" and "engraving" do not.
  std::vector<CalibrationListEntry> list = ListCalibrations();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_TRUE(list[0].hasChart);
  EXPECT_EQ(list[0].engravingFlag, 0);
  EXPECT_FALSE(list[1].hasChart);
  EXPECT_EQ(list[1].engravingFlag, kEngravingCalibration);
  EXPECT_EQ(list[2].engravingFlag, 0);
}

// ---- Records ---------------------------------------------------------------------------

TEST_F(CalibrationStore, ReadStampsTheNameAtOffset66) {
  std::vector<std::uint8_t> stored = settingsRecord(700, 6, "a much older name of the calibration");
  writeFile("Cotton", "cfg", asText(stored));
  platform::Result<std::vector<std::uint8_t>> read = ReadCalibrationCfg("Cotton");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), stored.size());
  // The name field spans bytes 66 to 107; after the six bytes of "Cotton" the rest is zero-filled,
  // which clears the 36-byte older name.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->data() + 66)), "Cotton");
  for (std::size_t i = 66 + 6; i < 108; ++i) EXPECT_EQ((*read)[i], 0) << i;
  // Everything outside the name field is as stored.
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (i >= 66 && i < 108) continue;
    ASSERT_EQ((*read)[i], stored[i]) << i;
  }

  // `cfg_initial` is read the same way, and `cfg` stands in for it when it is missing.
  platform::Result<std::vector<std::uint8_t>> initial = ReadInitialCalibrationCfg("Cotton");
  ASSERT_TRUE(initial);
  EXPECT_EQ(initial.value(), read.value());
  // Version 640, 300 bytes and name "x" set it apart from cfg, so the read below must come from
  // cfg_initial and still carry the folder name.
  writeFile("Cotton", "cfg_initial", asText(settingsRecord(640, 6, "x", 300)));
  initial = ReadInitialCalibrationCfg("Cotton");
  ASSERT_TRUE(initial);
  EXPECT_EQ(initial->size(), 300u);
  EXPECT_EQ(versionOf(initial.value()), 640);
  EXPECT_EQ(nameOf(initial.value()), "Cotton");
}

TEST_F(CalibrationStore, ReadCutsALongNameAtFortyBytes) {
  // Forty-five bytes; the stamped name keeps only the first forty.
  std::string longName(45, 'c');
  makeCalibration(longName);
  platform::Result<std::vector<std::uint8_t>> read = ReadCalibrationCfg(longName);
  ASSERT_TRUE(read);
  EXPECT_EQ(nameOf(read.value()), std::string(40, 'c'));
}

TEST_F(CalibrationStore, ReadRefusesFilesThatAreNoSettingsRecord) {
  writeFile("Short", "cfg", std::string(devmode::kHeadLength - 1, 'x'));
  writeFile("Long", "cfg", std::string(devmode::kMaxLength + 1, 'x'));
  writeFile("Head only", "cfg", std::string(devmode::kHeadLength, 'x'));
  // Wrong-length and missing files fail without setting any error text, while a record of exactly
  // the head length is accepted.
  EXPECT_FALSE(ReadCalibrationCfg("Short"));
  EXPECT_FALSE(ReadCalibrationCfg("Long"));
  EXPECT_FALSE(ReadCalibrationCfg("Missing"));
  EXPECT_TRUE(ReadCalibrationCfg("Head only"));
  EXPECT_EQ(GetCalibrationError(), "");
}

TEST_F(CalibrationStore, WriteKeepsTheFirstRecordAsInitial) {
  std::vector<std::uint8_t> first = settingsRecord(681, 4, "Silk");
  writeFile("Silk", "cfg", asText(first));
  std::vector<std::uint8_t> second = settingsRecord(681, 4, "Silk", 300);
  // Distinct first driver bytes (0xAA, 0xBB) tell each written record apart from the one before
  // it.
  second[devmode::kHeadLength] = 0xAA;
  std::vector<std::uint8_t> third = settingsRecord(700, 4, "Silk");
  third[devmode::kHeadLength] = 0xBB;

  ASSERT_TRUE(WriteCalibrationCfg(second, "Silk"));
  EXPECT_EQ(readBytes(folder("Silk") / "cfg"), second);
  // cfg_initial is made from the cfg being replaced, and only while it does not exist, so the
  // third write leaves the first record there.
  EXPECT_EQ(readBytes(folder("Silk") / "cfg_initial"), first);
  ASSERT_TRUE(WriteCalibrationCfg(third, "Silk"));
  EXPECT_EQ(readBytes(folder("Silk") / "cfg"), third);
  EXPECT_EQ(readBytes(folder("Silk") / "cfg_initial"), first);

  // Nothing but the two records is left in the folder.
  std::vector<std::string> files;
  // No temporary or backup file may remain after cfg is replaced.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder("Silk")))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_THAT(files, ElementsAre("cfg", "cfg_initial"));
}

TEST_F(CalibrationStore, FirstWriteWithoutCfgMakesNoInitialRecord) {
  fs::create_directories(folder("New"));
  ASSERT_TRUE(WriteCalibrationCfg(settingsRecord(681, 4), "New"));
  EXPECT_TRUE(fs::exists(folder("New") / "cfg"));
  EXPECT_FALSE(fs::exists(folder("New") / "cfg_initial"));
}

TEST_F(CalibrationStore, FailedWritesAreReported) {
  std::vector<std::uint8_t> record = settingsRecord(681, 4);
  // No calibration folder: the store does not make one.
  EXPECT_FALSE(WriteCalibrationCfg(record, "Missing"));
  EXPECT_FALSE(fs::exists(folder("Missing")));
  // `cfg` cannot be replaced when a folder stands in its place.
  fs::create_directories(folder("Blocked") / "cfg");
  platform::Status blocked = WriteCalibrationCfg(record, "Blocked");
  EXPECT_FALSE(blocked);
  EXPECT_FALSE(blocked.error().empty());
  EXPECT_TRUE(fs::is_directory(folder("Blocked") / "cfg"));
  // A record shorter than the shared head, or longer than any driver's record (which the
  // store could not read back), is not stored.
  makeCalibration("Silk");
  std::vector<std::uint8_t> before = readBytes(folder("Silk") / "cfg");
  // Both refusals must leave the stored cfg byte for byte as it was and the calibration still
  // listed.
  EXPECT_FALSE(WriteCalibrationCfg(std::vector<std::uint8_t>(100), "Silk"));
  EXPECT_FALSE(WriteCalibrationCfg(settingsRecord(681, 4, "Silk", devmode::kMaxLength + 1), "Silk"));
  EXPECT_EQ(readBytes(folder("Silk") / "cfg"), before);
  EXPECT_EQ(ListCalibrations().size(), 1u);
}

TEST_F(CalibrationStore, SetCalibrationVersionReplacesBothRecords) {
  std::vector<std::uint8_t> first = settingsRecord(620, 4, "Silk");
  writeFile("Silk", "cfg", asText(first));
  writeFile("Silk", "cfg_initial", asText(settingsRecord(600, 4, "Silk", 200)));
  // Set beforehand to show that a successful call leaves the error text alone.
  SetCalibrationError("an earlier failure");

  // Returns 1 on success; 620 upgrades to 624.
  ASSERT_EQ(SetCalibrationVersion("Silk", UpgradeVersionFor(620)), 1);
  std::vector<std::uint8_t> cfg = readBytes(folder("Silk") / "cfg");
  ASSERT_EQ(cfg.size(), first.size());
  EXPECT_EQ(versionOf(cfg), 624);
  EXPECT_EQ(nameOf(cfg), "Silk");
  // Only head fields change; the driver part after the head is copied unchanged.
  EXPECT_TRUE(std::equal(cfg.begin() + devmode::kHeadLength, cfg.end(), first.begin() + devmode::kHeadLength));
  // cfg_initial is overwritten with the new cfg, so its former 200-byte record is gone.
  EXPECT_EQ(readBytes(folder("Silk") / "cfg_initial"), cfg);
  EXPECT_EQ(GetCalibrationError(), "an earlier failure");  // success leaves the text
}

TEST_F(CalibrationStore, SetCalibrationVersionFailuresSetTheErrorText) {
  // An empty name and a missing folder fail with different texts; neither creates a folder.
  EXPECT_EQ(SetCalibrationVersion("", 630), 0);
  EXPECT_EQ(GetCalibrationError(), "Calibration not found!");
  ClearCalibrationError();
  EXPECT_EQ(SetCalibrationVersion("Missing", 630), 0);
  EXPECT_EQ(GetCalibrationError(), "File 'cfg' not found!");
  EXPECT_FALSE(fs::exists(folder("Missing")));
}

TEST_F(CalibrationStore, UpgradeVersions) {
  struct Case {
    std::int32_t version, upgrade;
  };
  // Only 620, 624, 630, 640 and 650 have an upgrade, each to the next in the chain ending at 680;
  // every other version gives 0.
  for (Case c : {Case{620, 624}, Case{624, 630}, Case{630, 640}, Case{640, 650}, Case{650, 680}, Case{600, 0},
                 Case{610, 0}, Case{680, 0}, Case{681, 0}, Case{700, 0}, Case{100, 0}, Case{0, 0}})
    EXPECT_EQ(UpgradeVersionFor(c.version), c.upgrade) << c.version;
}

TEST_F(CalibrationStore, NormalizeJobSettingsNormalisesOnlyTheDotSetting) {
  struct Case {
    std::uint8_t stored, normalized;
  };
  // Among these cases only 0 (to 1) and 24 (to 3) are rewritten; 1, 2 and 25 stay as stored.
  for (Case c : {Case{0, 1}, Case{24, 3}, Case{2, 2}, Case{25, 25}, Case{1, 1}}) {
    std::vector<std::uint8_t> record = settingsRecord(681, 4);
    record[devmode::kDotSettingOffset] = c.stored;
    std::vector<std::uint8_t> expected = record;
    expected[devmode::kDotSettingOffset] = c.normalized;
    std::span<std::uint8_t> result = NormalizeJobSettings(record);
    // Normalises in place and returns a span over the caller's own buffer.
    EXPECT_EQ(result.data(), record.data());
    EXPECT_EQ(record, expected) << int(c.stored);
  }
}

// ---- Deletion --------------------------------------------------------------------------

TEST_F(CalibrationStore, DeleteRemovesTheFilesAndTheFolder) {
  makeCalibration("Silk");
  writeFile("Silk", "heads", "Black\n");
  writeFile("Silk", ".hidden", "x");
  makeCalibration("Cotton");

  // The folder to delete is named by the record's name field; the result is 0 or an errno value.
  EXPECT_EQ(DeleteCalibration(settingsRecord(681, 4, "Silk")), 0);
  EXPECT_FALSE(fs::exists(folder("Silk")));
  EXPECT_TRUE(fs::exists(folder("Cotton") / "cfg"));
  // A second delete of the same name reports ENOENT.
  EXPECT_EQ(DeleteCalibration(settingsRecord(681, 4, "Silk")), ENOENT);
}

TEST_F(CalibrationStore, DeleteDoesNotEnterSubFolders) {
  makeCalibration("Silk");
  writeFile("Silk", "backup/cfg", "x");
  // Files directly in the folder are removed, but a subfolder keeps the folder from going, giving
  // ENOTEMPTY.
  EXPECT_EQ(DeleteCalibration(settingsRecord(681, 4, "Silk")), ENOTEMPTY);
  EXPECT_FALSE(fs::exists(folder("Silk") / "cfg"));
  EXPECT_TRUE(fs::exists(folder("Silk") / "backup" / "cfg"));
}

TEST_F(CalibrationStore, DeleteDoesNotFollowALinkedFolder) {
  fs::path outside = fs::path(GetMakerFolder()) / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep") << "x";
  fs::create_directories(root());
  // The calibration folder is a symlink to a folder outside the root; the delete must fail and
  // leave the target's file.
  fs::create_directory_symlink(outside, folder("Linked"));
  EXPECT_NE(DeleteCalibration(settingsRecord(681, 4, "Linked")), 0);
  EXPECT_TRUE(fs::exists(outside / "keep"));
  fs::remove_all(outside);
}

// ---- Hostile names ---------------------------------------------------------------------

TEST_F(CalibrationStore, HostileNamesAreRefusedWithoutTouchingAnything) {
  makeCalibration("Silk");
  writeFile("x", "cfg", asText(settingsRecord(681, 4)));
  fs::path data = GetMakerFolder();
  // Decoys named like a record and a calibration, beside the root, so that an escaping path would
  // change the snapshot.
  std::ofstream(data / "cfg") << "outside the root";
  std::ofstream(data / "x") << "beside the root";
  const std::map<std::string, std::string> before = snapshot(data);
  const std::vector<std::uint8_t> record = settingsRecord(681, 4);

  // Empty, dot, parent, separator, absolute and backslash names, and one that climbs back out of
  // Silk.
  for (std::string name : {"", ".", "..", "../x", "a/b", "/etc", "a\\b", "Silk/.."}) {
    SCOPED_TRACE("name '" + name + "'");
    EXPECT_EQ(DeleteCalibration(settingsRecord(681, 4, name)), EINVAL);
    EXPECT_FALSE(ReadCalibrationCfg(name));
    EXPECT_FALSE(ReadInitialCalibrationCfg(name));
    EXPECT_FALSE(WriteCalibrationCfg(record, name));
    ClearCalibrationError();
    // Every refused name gives the same text as an empty one.
    EXPECT_EQ(SetCalibrationVersion(name, 700), 0);
    EXPECT_EQ(GetCalibrationError(), "Calibration not found!");
  }
  EXPECT_EQ(snapshot(data), before);
  fs::remove(data / "cfg");
  fs::remove(data / "x");
}

TEST_F(CalibrationStore, DeleteRefusesARecordTooShortToNameACalibration) {
  makeCalibration("Silk");
  // A 100-byte record is too short to hold the name field at 66 to 107, so no folder can be named.
  EXPECT_EQ(DeleteCalibration(std::vector<std::uint8_t>(100)), EINVAL);
  EXPECT_TRUE(fs::exists(folder("Silk") / "cfg"));
}

}  // namespace
