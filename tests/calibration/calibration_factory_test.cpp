// The calibration factory: which class a version and mode give, its refusals, job
// records, new calibrations and closing.

#include "calibration/factory/calibration_factory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <optional>
#include <typeinfo>

#include "calibration/object/gamut_link.h"
#include "calibration/object/klt_variants.h"
#include "foundation/gamut/gamut_handles.h"
#include "foundation/gamut/gamut_mapping.h"
#include "foundation/system/system_folders.h"
#include "tests/support/calibration/calibration_fixture.h"

namespace {

namespace fs = std::filesystem;
using calibration_test::CalibrationFolder;
using calibration_test::ReadBytes;
using calibration_test::SyntheticCalibration;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using enum CalibrationClass;

// Adds nothing to the calibration-folder fixture; the tests below share its per-test calibration
// folders.
class CalibrationFactory : public calibration_test::CalibrationFolderTest {};

// Names the options "v" plus the version, so 700 gives the folder "v700" that the refusal test
// opens by that name; the default inks are the four process inks.
SyntheticCalibration::Options calibrationOf(std::int32_t version,
                                            std::vector<std::string> inks = {"Black", "Cyan", "Magenta", "Yellow"}) {
  SyntheticCalibration::Options options;
  options.name = "v" + std::to_string(version);
  options.version = version;
  options.inks = std::move(inks);
  return options;
}

// The whole choice of the factory: one row per version, the class for modes -1, 4, 5
// and 6; a pair without a class is refused, in mode 6 with the CHANNELS text, otherwise
// with the newer-version text.
TEST_F(CalibrationFactory, ChoosesTheClassByVersionAndMode) {
  using Choice = std::optional<CalibrationClass>;
  // classes[m] is the class expected for kModes[m]; an empty optional marks a version and mode
  // pair that must be refused.
  struct Row {
    std::int32_t version;
    Choice classes[4];
  };
  // The order here is the column order of Row::classes, so index m pairs a mode with its expected
  // class.
  constexpr std::array<int, 4> kModes = {-1, 4, 5, 6};
  // clang-format off
  const Row rows[] = {
      {500, {V100_SPOT, V100, {}, {}}},
      {600, {V600_SPOT, V600, V600_ENGRAVE, {}}},
      {610, {V600_SPOT, V610, V600_ENGRAVE, {}}},
      {620, {V600_SPOT, V620, V600_ENGRAVE, {}}},
      {624, {V600_SPOT, V620, V600_ENGRAVE, {}}},
      {630, {V600_SPOT, V630, V600_ENGRAVE, V630_CHANNEL}},
      {640, {V600_SPOT, V640, V600_ENGRAVE, V630_CHANNEL}},
      {650, {V600_SPOT, V650, V600_ENGRAVE, V630_CHANNEL}},
      {680, {V600_SPOT, V680, V600_ENGRAVE, V630_CHANNEL}},
      {681, {V600_SPOT, V681, V600_ENGRAVE, V630_CHANNEL}},
      {700, {V600_SPOT, V700, V600_ENGRAVE, {}}},
      {625, {{}, {}, {}, {}}},
      {710, {{}, {}, {}, {}}},
  };
  // clang-format on
  for (const Row& row : rows) {
    // One settings record per version serves all four modes, since the choice is made from the
    // record and the mode alone.
    SyntheticCalibration::Options options = calibrationOf(row.version);
    std::vector<std::uint8_t> record = SyntheticCalibration::SettingsRecord(options);
    for (std::size_t m = 0; m < kModes.size(); ++m) {
      SCOPED_TRACE("version " + std::to_string(row.version) + " mode " + std::to_string(kModes[m]));
      // The choice reads only the record bytes and touches no folder; the folder is written only
      // further down.
      platform::Result<CalibrationClass> chosen = ChooseCalibrationClass(record, kModes[m]);
      // A refusal's text depends on the mode alone: 700 in mode 6 gets the CHANNELS text, while
      // 625 or 710 in mode 4 gets the newer-version text.
      if (!row.classes[m]) {
        ASSERT_FALSE(chosen);
        EXPECT_EQ(chosen.error(), kModes[m] == 6 ? kNoChannelsModeText : kNewerVersionText);
        continue;
      }
      ASSERT_TRUE(chosen) << chosen.error();
      EXPECT_EQ(*chosen, *row.classes[m]);
      // Versions under 600 are only checked for their class here; no folder is opened for them.
      if (row.version < 600) continue;  // legacy folders load elsewhere

      // The factory opens the folder with an object of that very class.
      SyntheticCalibration::Write(options);
      // The folder is written again for each mode and then opened in that mode, so each pass
      // starts from the same files.
      std::unique_ptr<KLT_CLASS> opened = OpenCalibration(options.name, kModes[m]);
      ASSERT_NE(opened, nullptr) << GetCalibrationError();
      std::unique_ptr<KLT_CLASS> expected = NewCalibrationObject(*row.classes[m]);
      // Comparing typeid of the dereferenced pointers checks the exact dynamic class, so a
      // subclass of the expected class would fail.
      EXPECT_EQ(typeid(*opened), typeid(*expected));
      EXPECT_TRUE(opened->loaded);
      // CloseCalibration returns 1 for an object it closes; the worker test shows it returns 0 for
      // nullptr.
      EXPECT_EQ(CloseCalibration(std::move(opened)), 1);
    }
    // Modes the system does not know.
    for (int mode : {0, 3, 7}) EXPECT_EQ(ChooseCalibrationClass(record, mode).error(), kNewerVersionText);
  }
}

// Exact texts are checked here; the named constants used elsewhere stand for these two strings.
TEST_F(CalibrationFactory, RefusalsLeaveTheirFixedTexts) {
  SyntheticCalibration::Write(calibrationOf(700));
  EXPECT_EQ(OpenCalibration("v700", 6), nullptr);
  EXPECT_EQ(GetCalibrationError(), "This calibration does not support CHANNELS mode.");
  SyntheticCalibration::Write(calibrationOf(710));
  EXPECT_EQ(OpenCalibration("v710", 4), nullptr);
  EXPECT_EQ(GetCalibrationError(), "The selected calibration has been created with\na newer version of Tessaro.");
  // A newer calibration may use inks this version does not know; it is still a newer
  // calibration, not a damaged one.
  std::vector<std::uint8_t> newer = ReadBytes(CalibrationFolder("v710") / "cfg");
  // Puts 40 into an ink byte of the record; the damaged-folder test reports 40 as an unknown ink
  // id at the neighbouring byte.
  newer[108 + 1] = 40;
  calibration_test::WriteBytes(CalibrationFolder("v710") / "cfg", newer);
  // Clearing first makes the last check see the text set by this open, not the one left from the
  // open of v710 above.
  ClearCalibrationError();
  EXPECT_EQ(OpenCalibration("v710", 4), nullptr);
  EXPECT_EQ(GetCalibrationError(), kNewerVersionText);
}

// The Engraving ink decides the class: modes -1, 4 and 5 all open as the engraving class.
TEST_F(CalibrationFactory, AnEngravingInkOpensInEngravingModeWhateverWasAsked) {
  SyntheticCalibration::Options options = calibrationOf(650, {"Black", "Engraving", "Cyan"});
  SyntheticCalibration::Write(options);
  for (int mode : {-1, 4, 5}) {
    std::unique_ptr<KLT_CLASS> opened = OpenCalibration(options.name, mode);
    ASSERT_NE(opened, nullptr) << GetCalibrationError();
    // Mode -1 would give the spot class and mode 4 the V650 class for an ordinary version 650
    // record.
    EXPECT_EQ(typeid(*opened), typeid(KLT_CLASS_V600_ENGRAVE)) << "mode " << mode;
    CloseCalibration(std::move(opened));
  }
  // Legacy calibrations know no engraving class.
  options.version = 500;
  // The inks still include Engraving; at version 500 mode 4 still yields V100.
  EXPECT_EQ(*ChooseCalibrationClass(SyntheticCalibration::SettingsRecord(options), 4), V100);
}

// The empty name and a name with a parent step are refused by their name, before any folder is
// looked up.
TEST_F(CalibrationFactory, OpeningRefusesMissingAndUnsafeNames) {
  // Each refusal replaces the stored text: after the open of "Nowhere" the error is exactly the
  // cfg text, with no earlier text left in front.
  EXPECT_EQ(OpenCalibration("", 4), nullptr);
  EXPECT_EQ(GetCalibrationError(), "Calibration not found!");
  ClearCalibrationError();
  EXPECT_EQ(OpenCalibration("../Klt", 4), nullptr);
  EXPECT_EQ(GetCalibrationError(), "Calibration not found!");
  // "Nowhere" passes the name check but has no folder, so the refusal is about the missing cfg
  // file.
  EXPECT_EQ(OpenCalibration("Nowhere", 4), nullptr);
  EXPECT_EQ(GetCalibrationError(), "File 'cfg' not found!");
}

// The first open copies cfg to cfg_initial when that file is absent.
TEST_F(CalibrationFactory, AnOpenedCalibrationHasItsInitialRecordAndNameAndFolder) {
  std::string name = SyntheticCalibration::Write(calibrationOf(681));
  fs::path initial = CalibrationFolder(name) / "cfg_initial";
  // The synthetic writer never makes cfg_initial, so any copy found later comes from the open.
  ASSERT_FALSE(fs::exists(initial));
  std::unique_ptr<KLT_CLASS> opened = OpenCalibration(name, 4);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->name, name);
  EXPECT_EQ(opened->folder, CalibrationFolder(name).string());
  EXPECT_EQ(opened->version, 681);
  // The copy is byte for byte the cfg as written.
  EXPECT_EQ(ReadBytes(initial), ReadBytes(CalibrationFolder(name) / "cfg"));
  CloseCalibration(std::move(opened));

  // An existing initial record is never touched.
  calibration_test::WriteText(initial, "kept");
  // With cfg_initial present, a later open leaves its contents alone, even when they are not a
  // settings record.
  CloseCalibration(OpenCalibration(name, 4));
  EXPECT_EQ(ReadBytes(initial), std::vector<std::uint8_t>({'k', 'e', 'p', 't'}));
}

// A 3 by 4 chart with two patches is written as chart.xcd; on opening, its layout is replaced by
// one column of 10 rows on a 20 by 200 page with spacing 1.
TEST_F(CalibrationFactory, TheSpotChartIsLaidOutAsASpotList) {
  std::string name = SyntheticCalibration::Write(calibrationOf(681));
  ColorChartRecord record;
  record.setColumns(3);
  record.setRows(4);
  record.setFlags(0x10 | 0x5);
  ColorPatchRecord patch;
  patch.setName("Red");
  patch.setPresent(true);
  // value() throws if fromParts refuses the record and patches, which ends the test with an
  // exception.
  ColorChartFile chart = ColorChartFile::fromParts(record, {patch, patch}).value();
  ASSERT_TRUE(WriteColorChart((CalibrationFolder(name) / "chart.xcd").string(), chart));

  std::unique_ptr<KLT_CLASS> opened = OpenCalibration(name, 4);
  ASSERT_NE(opened, nullptr) << GetCalibrationError();
  ASSERT_TRUE(opened->spotChart.has_value());
  const ColorChartRecord& laidOut = opened->spotChart->record();
  // The layout written, 3 columns by 4 rows, is not kept; only the patches carry over (two of
  // them, below).
  EXPECT_EQ(laidOut.columns(), 1);
  EXPECT_EQ(laidOut.rows(), 10);
  EXPECT_EQ(laidOut.pageWidth(), 20);
  EXPECT_EQ(laidOut.pageHeight(), 200);
  EXPECT_EQ(laidOut.spacing(), 1);
  // The system-chart flag is set whatever flags were written.
  EXPECT_NE(laidOut.flags() & colour_chart::kSystemChartFlag, 0u);
  EXPECT_EQ(opened->spotChart->patchCount(), 2u);
  CloseCalibration(std::move(opened));
}

// A job record with no calibration name is turned into a spot calibration straight from the record
// bytes.
TEST_F(CalibrationFactory, AJobRecordWithoutCalibrationIsASpotCalibrationMadeWithoutTheDisk) {
  SyntheticCalibration::Options options = calibrationOf(681, {"Spot1", "Spot2", "Spot3"});
  // An empty name means there is no folder to read.
  options.name = "";
  std::vector<std::uint8_t> job = SyntheticCalibration::SettingsRecord(options);
  std::unique_ptr<KLT_CLASS> spot = OpenJobCalibration(job);
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(typeid(*spot), typeid(KLT_CLASS_V600_SPOT));
  EXPECT_TRUE(spot->loaded);
  EXPECT_EQ(spot->name, "");
  EXPECT_EQ(spot->folder, "");
  EXPECT_EQ(spot->channelCount, 3);
  // The object's settings head is a copy of the leading bytes of the job record.
  EXPECT_TRUE(std::equal(spot->settingsHead.begin(), spot->settingsHead.end(), job.begin()));
  // Load returns 1 at once because the object is already marked loaded.
  EXPECT_EQ(spot->Load(), 1);  // loaded from the start: nothing to read
  // No calibration root exists afterwards, so nothing was created on disk.
  EXPECT_FALSE(fs::exists(calibration_test::CalibrationRoot()));
  CloseCalibration(std::move(spot));

  // A record of 17 inks makes no calibration.
  DevmodeView(job).setChannelCount(17);
  // A count of 17 inks is refused, and the error names the count.
  EXPECT_EQ(OpenJobCalibration(job), nullptr);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("17 inks"));
  // A record cut to 100 bytes is refused too; the load test shows 100 bytes is shorter than the
  // head of a cfg record.
  EXPECT_EQ(OpenJobCalibration(std::span(job).first(100)), nullptr);
}

// The mode comes from the job record, not from a caller: channels mode on a 681 record gives the
// V630 channel class, as in the choice table.
TEST_F(CalibrationFactory, AJobRecordNamingACalibrationOpensItInTheRecordsMode) {
  SyntheticCalibration::Options options = calibrationOf(681);
  SyntheticCalibration::Write(options);
  std::vector<std::uint8_t> job = SyntheticCalibration::SettingsRecord(options);
  DevmodeView(job).setCalibrationMode(devmode::kModeChannels);
  std::unique_ptr<KLT_CLASS> opened = OpenJobCalibration(job);
  ASSERT_NE(opened, nullptr) << GetCalibrationError();
  EXPECT_EQ(typeid(*opened), typeid(KLT_CLASS_V630_CHANNEL));
  CloseCalibration(std::move(opened));

  // The name becomes a folder name only as one path component.
  DevmodeView(job).setCalibrationName("../v681");
  // "../v681" would reach the folder v681 through its parent, but a name with more than one path
  // component is refused.
  EXPECT_EQ(OpenJobCalibration(job), nullptr);
  EXPECT_EQ(GetCalibrationError(), "Calibration not found!");
}

// The record's version is 0 here; the second argument of CreateCalibration sets the version
// written and the class opened.
TEST_F(CalibrationFactory, CreateCalibrationWritesTheFolderAndOpensIt) {
  SyntheticCalibration::Options options = calibrationOf(0, {"Black", "Cyan", "Light Cyan", "Yellow"});
  options.name = "Fresh";
  std::vector<std::uint8_t> record = SyntheticCalibration::SettingsRecord(options);
  DevmodeView(record).setFlags(0x0C);

  // Version 700 gives KLT_CLASS_V700, the mode 4 column of the choice table.
  std::unique_ptr<KLT_CLASS> created = CreateCalibration(record, 700);
  ASSERT_NE(created, nullptr) << GetCalibrationError();
  EXPECT_EQ(typeid(*created), typeid(KLT_CLASS_V700));
  // Four inks make three channels: Light Cyan joins Cyan, leaving Black, Cyan and Yellow.
  EXPECT_EQ(created->channelCount, 3);
  CloseCalibration(std::move(created));

  // cfg keeps the record's full length.
  std::vector<std::uint8_t> cfg = ReadBytes(CalibrationFolder("Fresh") / "cfg");
  ASSERT_EQ(cfg.size(), record.size());
  ConstDevmodeView head{std::span<const std::uint8_t>(cfg)};
  // The stored head has its flags cleared from 0x0C to 0 and its version set to 700; every byte
  // after the head is copied unchanged.
  EXPECT_EQ(head.flags(), 0);
  EXPECT_EQ(head.calibrationVersion(), 700);
  EXPECT_TRUE(std::equal(cfg.begin() + devmode::kHeadLength, cfg.end(), record.begin() + devmode::kHeadLength));
  std::vector<std::uint8_t> heads = ReadBytes(CalibrationFolder("Fresh") / "heads");
  // The heads file lists every ink of the record in order, Light Cyan included though it has no
  // channel of its own, each line ended with CR LF.
  EXPECT_EQ(std::string(heads.begin(), heads.end()), "Black\r\nCyan\r\nLight Cyan\r\nYellow\r\n");

  DevmodeView(record).setCalibrationName("..");
  // ".." can make no cfg file, so the refusal is the creation text, not "Calibration not found!".
  EXPECT_EQ(CreateCalibration(record, 700), nullptr);
  EXPECT_EQ(GetCalibrationError(), "Canot create 'cfg' file!");
}

// A gamut engine that hands out handles and remembers what was opened and closed.
class RecordingGamutLink : public GamutLink {
 public:
  // A path with a slash must exist, or 0 is returned and nothing recorded; names without a slash,
  // such as the built-in gamut, always succeed, and handles count up from 1 in opening order.
  int OpenProfileGamut(const std::string& path) override {
    if (path.find('/') != std::string::npos && !fs::exists(path)) return 0;
    opened.push_back(path);
    return nextHandle++;
  }
  // Keeps each option call with its handle, in call order.
  void SetGamutOption(int handle, unsigned char value) override { options.emplace_back(handle, value); }
  // Keeps each closed handle in closing order, so a test can see exactly which handles a close
  // gave back.
  void CloseGamut(int handle) override { closed.push_back(handle); }

  // The first handle handed out is 1.
  int nextHandle = 1;
  std::vector<std::string> opened;
  std::vector<std::pair<int, unsigned char>> options;
  std::vector<int> closed;
};

// Installs the recording link for each test and removes it before the base tear-down, so no
// calibration reaches the link after it is destroyed.
class CalibrationGamuts : public CalibrationFactory {
 protected:
  void SetUp() override {
    CalibrationFactory::SetUp();
    SetGamutLink(&link);
  }
  void TearDown() override {
    SetGamutLink(nullptr);
    CalibrationFactory::TearDown();
  }
  RecordingGamutLink link;
};

TEST_F(CalibrationGamuts, ClosingReleasesOnlyTheGamutsTheCalibrationOpened) {
  // The test's own open comes first and gets handle 1; it is also the first entry of link.opened
  // below.
  int workstationDefault = link.OpenProfileGamut(kBuiltInRgbGamut);
  std::string plain = SyntheticCalibration::Write(calibrationOf(681));
  SyntheticCalibration::Options withGamut = calibrationOf(650);
  // State 5 is the state the gamut step stores, so this calibration has a gamut file of its own.
  withGamut.state = 5;
  SyntheticCalibration::Write(withGamut);
  calibration_test::WriteText(CalibrationFolder(withGamut.name) / "gamut", "!gamut");

  std::unique_ptr<KLT_CLASS> first = OpenCalibration(plain, 4);
  std::unique_ptr<KLT_CLASS> second = OpenCalibration(withGamut.name, 4);
  ASSERT_TRUE(first && second);
  // Without a gamut file the calibration falls back to the built-in sRGB gamut; a gamut
  // file gets the out-of-gamut search mode of the calibration.
  EXPECT_THAT(link.opened,
              ElementsAre(kBuiltInRgbGamut, kBuiltInRgbGamut, (CalibrationFolder(withGamut.name) / "gamut").string()));
  // gamutHandle is reached through KLT_CLASS_V600; with handle 1 taken above, first gets 2 and
  // second gets 3.
  int firstHandle = static_cast<KLT_CLASS_V600&>(*first).gamutHandle;
  int secondHandle = static_cast<KLT_CLASS_V600&>(*second).gamutHandle;
  // Only the calibration with a gamut file sets an option, value 0, and only on its own handle.
  EXPECT_THAT(link.options, ElementsAre(std::make_pair(secondHandle, std::uint8_t{0})));

  CloseCalibration(std::move(first));
  // Closing the first gives back handle 2 alone, leaving handle 1 open.
  EXPECT_THAT(link.closed, ElementsAre(firstHandle));
  CloseCalibration(std::move(second));
  EXPECT_THAT(link.closed, ElementsAre(firstHandle, secondHandle));
  // Though both opened the same built-in name, the calibration got a handle of its own.
  EXPECT_NE(workstationDefault, firstHandle);
}

// Through the foundation's own gamut engine: the calibration gets a handle of its own and
// gives back only that one, so the workstation's "Generic sRGB" still converts.
TEST_F(CalibrationFactory, OpensItsGamutThroughTheFoundationEngine) {
  // Empties the foundation's gamut tables so the handles below start from a known state.
  gamut::resetGamutTablesForTesting();
  int workstationDefault = OpenProfileGamut(kBuiltInRgbGamut);
  // The foundation engine numbers its handles from 200 up.
  ASSERT_GE(workstationDefault, 200);

  std::unique_ptr<KLT_CLASS> opened = OpenCalibration(SyntheticCalibration::Write(calibrationOf(681)), 4);
  ASSERT_NE(opened, nullptr);
  int own = static_cast<KLT_CLASS_V600&>(*opened).gamutHandle;
  EXPECT_GE(own, 200);
  // Opening the same built-in gamut twice still yields two distinct handles.
  EXPECT_NE(own, workstationDefault);
  CloseCalibration(std::move(opened));

  int red = 0, green = 0, blue = 0;
  // Converting L 100, a 0, b 0 on the workstation handle still gives near-white RGB, so closing
  // the calibration left that handle working.
  GamutLabToDevice(workstationDefault, 100, 0, 0, red, green, blue);
  EXPECT_GT(red, 240);
  EXPECT_GT(green, 240);
  EXPECT_GT(blue, 240);
  // The calibration's own handle is free again: the next open takes it.
  EXPECT_EQ(OpenProfileGamut(kBuiltInRgbGamut), own);
  // Resets again so later tests do not inherit the handles opened here.
  gamut::resetGamutTablesForTesting();
}

TEST_F(CalibrationFactory, ClosingStopsAndJoinsARunningWorker) {
  // Closing nullptr does nothing and returns 0.
  EXPECT_EQ(CloseCalibration(nullptr), 0);
  std::unique_ptr<KLT_CLASS> opened = OpenCalibration(SyntheticCalibration::Write(calibrationOf(681)), 4);
  ASSERT_NE(opened, nullptr);
  std::atomic<bool> stop{false};
  std::atomic<bool> started{false};
  std::atomic<bool> ended{false};
  // The first function runs on the worker and spins until the stop flag is set; the second is the
  // stop request, which sets that flag.
  ASSERT_TRUE(opened->StartWorker(
      [&] {
        started = true;
        while (!stop) std::this_thread::yield();
        ended = true;
      },
      [&] { stop = true; }));
  while (!started) std::this_thread::yield();
  // The worker is running once it has set started.
  EXPECT_TRUE(opened->WorkerRunning());
  // A second start is refused while the first worker runs, and its functions are not run.
  EXPECT_FALSE(opened->StartWorker([] {}, [] {}));  // one worker at a time
  // Close calls the stop function and waits for the worker, so ended is already true when it
  // returns.
  EXPECT_EQ(CloseCalibration(std::move(opened)), 1);
  EXPECT_TRUE(ended);
}

}  // namespace
