// The calibration steps on synthetic measured folders: what each step writes, the states
// it records, its refusals, and files that cannot be written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_variants.h"
#include "platform/settings_store.h"
#include "tests/support/calibration/calibration_fixture.h"

namespace {

namespace fs = std::filesystem;
using calibration_test::CalibrationFolder;
using calibration_test::ReadBytes;
using calibration_test::SnapshotFolder;
using calibration_test::SyntheticCalibration;
using ::testing::HasSubstr;

class CalibrationSteps : public calibration_test::CalibrationFolderTest {
 protected:
  void TearDown() override {
    if (calibration) CloseCalibration(std::move(calibration));
    static_cast<void>(
        platform::SettingsStore::fromEnvironment().deleteValue("SOFTWARE\\QVR\\Tessaro II", "LightCrossPoint"));
    CalibrationFolderTest::TearDown();
  }

  // Opens a synthetic calibration; `state` 2 has a measured density test, 4 and up a
  // measured calibration page of `grid`.
  KLT_CLASS& Open(std::int32_t version, std::int32_t state, std::vector<std::string> inks = {"Black", "Cyan", "Magenta", "Yellow"},
                  int grid = 3) {
    SyntheticCalibration::Options options;
    options.name = "Steps" + std::to_string(version);
    options.version = version;
    options.state = state;
    options.inks = std::move(inks);
    options.calibrationPageGrid = state >= 3 ? grid : 0;
    name = SyntheticCalibration::Write(options);
    calibration = OpenCalibration(name, 4);
    if (!calibration) ADD_FAILURE() << GetCalibrationError();
    return *calibration;
  }

  CalibrationParms StoredParms() const {
    std::vector<std::uint8_t> bytes = ReadBytes(CalibrationFolder(name) / "parms");
    return ReadCalibrationParmsFile(bytes).value();
  }

  std::string StoredText(std::string_view file) const {
    std::vector<std::uint8_t> bytes = ReadBytes(CalibrationFolder(name) / file);
    return {bytes.begin(), bytes.end()};
  }

  // The first patch of the density-test row of a channel.
  PatchRecord& FirstStepOfChannel(int channel) { return *calibration->densityTest.record(channel + 1, 1); }

  std::string name;
  std::unique_ptr<KLT_CLASS> calibration;
};

TEST_F(CalibrationSteps, CreatingACalibrationSavesItsEmptyDensityTestAndStepOne) {
  struct Case {
    std::int32_t version;
    std::vector<std::string> inks;
    bool transparentFiles;
  };
  const Case cases[] = {
      {600, {"Black", "Cyan", "Magenta", "Yellow"}, false},
      {681, {"Black", "Cyan", "Magenta", "Yellow", "Transparent"}, true},
      {700, {"Black", "Cyan", "Light Cyan", "Yellow"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SyntheticCalibration::Options options;
    options.name = "New" + std::to_string(c.version);
    options.inks = c.inks;
    std::unique_ptr<KLT_CLASS> created = CreateCalibration(SyntheticCalibration::SettingsRecord(options), c.version);
    ASSERT_NE(created, nullptr) << GetCalibrationError();
    const int channels = created->channelCount;
    CloseCalibration(std::move(created));

    fs::path folder = CalibrationFolder(options.name);
    CalibrationParms parms = ReadCalibrationParmsFile(ReadBytes(folder / "parms")).value();
    EXPECT_EQ(parms.state, 1);
    EXPECT_EQ(parms.defaultColourMode, 1);
    EXPECT_EQ(parms.defaultRenderingMethod, 0);
    DensityTest test = DecodeDensityTest(ReadBytes(folder / "density_test")).value();
    EXPECT_EQ(test.header.rows, channels + 1);
    EXPECT_EQ(fs::exists(folder / "transparent"), c.transparentFiles);
    EXPECT_EQ(fs::exists(folder / "transparent_info"), c.transparentFiles);
    if (c.transparentFiles) {
      EXPECT_EQ(fs::file_size(folder / "transparent"), 3180u);
    }
    EXPECT_EQ(fs::exists(folder / "mix_parms"), c.version == 700);
  }
}

TEST_F(CalibrationSteps, StepTwoRefusesAnUnmeasuredDensityTestUnlessForced) {
  for (std::int32_t version : {600, 681, 700}) {
    SCOPED_TRACE(version);
    KLT_CLASS& object = Open(version, 2);
    FirstStepOfChannel(0).setMeasured(false);
    auto before = SnapshotFolder(CalibrationFolder(name));
    EXPECT_EQ(object.RunStep(2, 0), -2);
    EXPECT_EQ(SnapshotFolder(CalibrationFolder(name)), before);

    EXPECT_EQ(object.RunStep(2, 1), 1);
    EXPECT_EQ(StoredParms().state, 2);
    EXPECT_EQ(StoredText("heads"), "Black\r\nCyan\r\nMagenta\r\nYellow\r\n");
    CloseCalibration(std::move(calibration));
  }
}

// Spot, white and transparent inks are not measured on the density test; spot inks are
// named after their measured spot channel in `heads`.
TEST_F(CalibrationSteps, StepTwoIgnoresInksThatAreNotMeasured) {
  KLT_CLASS& object = Open(681, 2, {"Black", "Cyan", "Spot1", "White", "Transparent"});
  for (int channel = 0; channel < object.channelCount; ++channel) {
    InkKind kind = object.channels[channel].kind;
    if (kind == InkKind::Spot || kind == InkKind::White || kind == InkKind::Transparent)
      FirstStepOfChannel(channel).setMeasured(false);
  }
  object.channels[object.processChannelCount].SetName("Brand red");
  EXPECT_EQ(object.RunStep(2, 0), 1) << GetCalibrationError();
  EXPECT_EQ(StoredText("heads"), "Black\r\nCyan\r\nBrand red\r\nWhite\r\nTransparent\r\n");

  FirstStepOfChannel(1).setMeasured(false);  // Cyan
  EXPECT_EQ(object.RunStep(2, 0), -2);
}

TEST_F(CalibrationSteps, EachStepRecordsTheStateItReaches) {
  struct Case {
    std::int32_t version;
    std::int32_t stateBefore;
    int step;
    std::int32_t stateAfter;
  };
  const Case cases[] = {
      {600, 1, 1, 1},  {600, 5, 1, 5},  // a finished calibration keeps its state
      {600, 2, 3, 3},  {600, 3, 4, 3},  {700, 3, 4, 4},
      // A density test measured again makes the gamut of a finished calibration stale.
      {600, 5, 2, 2},  {681, 5, 2, 2},  {700, 5, 2, 2},
      {600, 4, 9, 4},  {681, 4, 6, 4},  {700, 4, 7, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " step " << c.step << " from " << c.stateBefore);
    KLT_CLASS& object = Open(c.version, c.stateBefore);
    object.parms.defaultColourMode = 0;
    object.parms.defaultRenderingMethod = 2;
    EXPECT_EQ(object.RunStep(c.step, 0), 1) << GetCalibrationError();
    EXPECT_EQ(object.parms.state, c.stateAfter);
    CalibrationParms stored = StoredParms();
    EXPECT_EQ(stored, object.parms);
    // Only step 1 of a calibration still being measured sets the defaults.
    bool defaults = c.step == 1 && c.stateBefore < 2;
    EXPECT_EQ(stored.defaultColourMode, defaults ? 1 : 0);
    EXPECT_EQ(stored.defaultRenderingMethod, defaults ? 0 : 2);
    CloseCalibration(std::move(calibration));
  }
}

TEST_F(CalibrationSteps, AnUnknownStepOnlySavesParms) {
  KLT_CLASS& object = Open(600, 4);
  auto before = SnapshotFolder(CalibrationFolder(name));
  object.parms.gammaStep = 3;
  EXPECT_EQ(object.RunStep(9, 0), 1);
  auto after = SnapshotFolder(CalibrationFolder(name));
  EXPECT_EQ(StoredParms().gammaStep, 3);
  after.erase("parms");
  before.erase("parms");
  EXPECT_EQ(after, before);
}

TEST_F(CalibrationSteps, StepsThreeAndFourBuildAndSaveTheCalibrationPage) {
  KLT_CLASS& object = Open(600, 2);
  object.parms.gridSize = 5;
  ASSERT_EQ(object.RunStep(3, 0), 1) << GetCalibrationError();
  ASSERT_EQ(object.RunStep(4, 0), 1);
  CalibrationPage saved = DecodeCalibrationPage(ReadBytes(CalibrationFolder(name) / "calibration_page")).value();
  EXPECT_EQ(saved, object.calibrationPage);
  int patches = 0;
  for (const PatchRecord& record : saved.records) patches += record.kind() == kPatchColour ? 1 : 0;
  EXPECT_GE(patches, 125);
}

TEST_F(CalibrationSteps, StepSixSavesTheProfileAndChartAndStepSevenTheSpotList) {
  KLT_CLASS& object = Open(600, 4);
  fs::path folder = CalibrationFolder(name);
  calibration_test::WriteText(folder / "chart.xcd", "old chart");
  calibration_test::WriteRgbProfile(folder.parent_path() / "import.icc");
  object.SetProfileToImport((folder.parent_path() / "import.icc").string());
  ASSERT_EQ(object.RunStep(6, 0), 1) << GetCalibrationError();
  EXPECT_EQ(ReadBytes(folder / "profile.icc"), ReadBytes(folder.parent_path() / "import.icc"));
  EXPECT_TRUE(object.profileToImport.empty());
  EXPECT_FALSE(fs::exists(folder / "chart.xcd"));

  object.spotChartList.entries.resize(2);
  object.spotChartList.entries[1][0] = 7;
  ASSERT_EQ(object.RunStep(7, 0), 1);
  EXPECT_EQ(DecodeSpotChartList(ReadBytes(folder / "spot_chart_list")).value(), object.spotChartList);
  object.spotChartList.entries.clear();
  ASSERT_EQ(object.RunStep(7, 0), 1);
  EXPECT_FALSE(fs::exists(folder / "spot_chart_list"));
}

TEST_F(CalibrationSteps, AFileThatCannotBeWrittenFailsTheStep) {
  KLT_CLASS& object = Open(681, 3);
  fs::path folder = CalibrationFolder(name);
  // A folder in the way of the file: it cannot be replaced.
  fs::remove(folder / "calibration_page");
  fs::create_directories(folder / "calibration_page" / "in the way");
  CalibrationParms before = StoredParms();
  EXPECT_EQ(object.RunStep(4, 0), -1);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("calibration_page"));
  EXPECT_EQ(StoredParms(), before);

  object.profileToImport = (folder / "no such profile.icc").string();
  EXPECT_EQ(object.RunStep(6, 0), -1);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("profile.icc"));
}

TEST_F(CalibrationSteps, VersionSixEightyOneTakesTheLightCrossPointOfANewCalibration) {
  KLT_CLASS& object = Open(681, 1);
  object.parms.lightCrossPoint = 0;
  ASSERT_EQ(object.RunStep(1, 0), 1);
  EXPECT_EQ(StoredParms().lightCrossPoint, 170);

  ASSERT_TRUE(platform::SettingsStore::fromEnvironment().setDword("SOFTWARE\\QVR\\Tessaro II", "LightCrossPoint", 0x1234));
  ASSERT_EQ(object.RunStep(1, 0), 1);
  EXPECT_EQ(StoredParms().lightCrossPoint, 0x34);

  // A measured calibration keeps its own.
  object.parms.state = 2;
  object.parms.lightCrossPoint = 99;
  ASSERT_EQ(object.RunStep(1, 0), 1);
  EXPECT_EQ(StoredParms().lightCrossPoint, 99);
}

TEST_F(CalibrationSteps, FromVersionSixTwentyEveryStepSearchesByRayTracing) {
  for (std::int32_t version : {600, 620, 700}) {
    SCOPED_TRACE(version);
    KLT_CLASS& object = Open(version, 2);
    object.parms.outOfGamutSearchMode = 0;
    ASSERT_EQ(object.RunStep(9, 0), 1);
    EXPECT_EQ(StoredParms().outOfGamutSearchMode, version >= 620 && version < 700 ? 1 : 0);
    CloseCalibration(std::move(calibration));
  }
}

}  // namespace
