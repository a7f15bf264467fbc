/*
 * Tests the advanced settings model without widgets. A FakeHost supplies the current calibration,
 * the reload after OK and the print requests, while RecordingDialogServices keeps every message
 * shown. AdvancedSettingsTest lends an in-memory calibration through the host, so Open("Current")
 * works on it, lent() is true and saving only counts. AdvancedSettingsFolder writes calibrations
 * to disk, which Open loads itself, so Accept's results can be checked by reopening. Each test
 * calls Open first, then types into fields or sets them, then calls Accept, PrintResult or
 * PrintSamples.
 */
#include "caltools/advanced_settings/advanced_settings.h"

#include <gtest/gtest.h>

#include "calibration/object/klt_class.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/recording_dialog_services.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace advanced_settings;

// The application's current calibration: saving counts, nothing reaches a folder.
struct CurrentCalibration : KLT_CLASS {
  // Counts the RunStep calls with step 6, which the tests read as saves of the calibration.
  int saves = 0;
  CurrentCalibration() {
    name = "Current";
    version = 681;
    channelCount = 6;
    processChannelCount = 6;
    // Six named channels. Field index i shows ink i, whose density lives at extraBlackDensities[i
    // - 1]; ink 0 has none.
    const char* names[] = {"Black", "Cyan", "Magenta", "Yellow", "Light Cyan", "Light Magenta"};
    for (int c = 0; c < channelCount; ++c) channels[c].name = names[c];
    renderingMethodNames = {"Paint", "Photo"};
    colourModeNames = {"RGB", "Spectrum"};
  }
  // Every step reports 1 and writes nothing, so no call reaches a folder.
  int RunStep(int step, std::uint8_t) override {
    if (step == 6) ++saves;
    return 1;
  }
};

// The host returns the lent calibration and counts reloads, handing back `reloaded`. It keeps the
// densities sent to the extra-black test print and answers both prints with printOk.
struct FakeHost : SettingsHost {
  KLT_CLASS* current = nullptr;
  KLT_CLASS* reloaded = nullptr;
  std::string programFolder;
  int reloads = 0;
  std::vector<int> testDensities;
  bool printOk = true;
  KLT_CLASS* CurrentCalibration() override { return current; }
  KLT_CLASS* ReloadCurrentCalibration(const std::string&) override {
    ++reloads;
    return reloaded;
  }
  bool PrintExtraBlackTest(const std::string&, int, const std::vector<int>& densities,
                           const std::vector<std::string>&) override {
    testDensities = densities;
    return printOk;
  }
  bool PrintExtraBlackSamples(const std::string&, const std::vector<short>&, const std::vector<std::string>&,
                              int) override {
    return printOk;
  }
  std::string ProgramFolder() override { return programFolder; }
};

// The host lends `calibration` and points its program folder at a scratch folder, so any curve
// lists come only from files the test writes there.
struct AdvancedSettingsTest : ::testing::Test {
  CurrentCalibration calibration;
  FakeHost host;
  caltools::RecordingDialogServices services;
  test_support::ScratchFolder program;
  AdvancedSettingsTest() {
    host.current = &calibration;
    host.programFolder = program.str();
  }
};

// Gamma moves 0.2 per step upward and 0.05 per step downward from 1.00: 19 gives 1 + 19 × 0.2 =
// 4.80, and −19 gives 1 − 19 × 0.05 = 0.05. Signed text always carries its sign, including "+0".
// Limit index 0 is a limit of 0; from index 1 on, each index takes 10 off 300, so 1 is 290, 5 is
// 250 and 10 is 200.
TEST(AdvancedSettingsTexts, GammaToneAndInkLimit) {
  const std::pair<int, const char*> gammas[] = {{-19, "0.05"}, {0, "1.00"}, {19, "4.80"}, {1, "1.20"}, {-1, "0.95"}};
  for (auto [position, text] : gammas) EXPECT_EQ(GammaText(position), text) << position;
  EXPECT_EQ(SignedText(3), "+3");
  EXPECT_EQ(SignedText(0), "+0");
  EXPECT_EQ(SignedText(-10), "-10");

  const std::pair<int, int> limits[] = {{250, 5}, {0, 0}, {200, 10}, {290, 1}};
  for (auto [limit, index] : limits) {
    EXPECT_EQ(InkLimitIndex(limit), index) << limit;
    EXPECT_EQ(InkLimitOfIndex(index), limit) << index;
  }
  EXPECT_EQ(InkLimitItems()[5], "250 %");
  EXPECT_EQ(InkLimitItems().size(), 11u);
}

// Opening fills the fields from the lent calibration. A limit of 250 becomes index 5, and the
// density stored at index 4 shows in field 5 under "Light Magenta". A light cross point of 128
// reads as 50%. The curve and layer lists hold only their first entry, because the program folder
// has no curve files.
TEST_F(AdvancedSettingsTest, OpeningShowsTheCalibrationsValues) {
  calibration.parms.rgbInkLimit = 250;
  calibration.parms.extraBlackLevels = 0;
  calibration.parms.extraBlackDensities[4] = 77;  // ink 5
  calibration.parms.lightCrossPoint = 128;
  calibration.parms.defaultRenderingMethod = 1;
  AdvancedSettings settings(host, services);
  ASSERT_TRUE(settings.Open("Current"));
  EXPECT_TRUE(settings.lent());
  EXPECT_EQ(settings.title(), "Advanced calibration settings: Current (version 681)");
  EXPECT_EQ(settings.fields.inkLimitIndex, 5);
  EXPECT_FALSE(settings.enabled().printResult);
  EXPECT_EQ(settings.enabled().densityFields, 5);
  EXPECT_EQ(settings.fields.inkLabels[5], "Light Magenta");
  EXPECT_EQ(settings.fields.densities[5], "77");
  EXPECT_TRUE(settings.enabled().lightCrossPoint);
  EXPECT_EQ(settings.lightCrossPointText(), "Light cross point 50%");
  EXPECT_EQ(settings.fields.renderingModeIndex, 1);
  EXPECT_TRUE(settings.enabled().renderingModes);
  EXPECT_EQ(settings.fields.ucrItems, (std::vector<std::string>{"Disable"}));
  EXPECT_EQ(settings.fields.layerItems, (std::vector<std::string>{"None"}));
}

// Importing an ICC profile and exporting measures are enabled from version 550 on. The search mode
// is enabled up to 550 and not at 620. The light cross point is enabled at 681 and not at 620.
TEST_F(AdvancedSettingsTest, VersionRules) {
  struct Case {
    int version;
    bool importIcc, searchMode, lightCrossPoint;
  };
  const Case cases[] = {{540, false, true, false}, {550, true, true, false}, {620, true, false, false}, {681, true, false, true}};
  for (const Case& c : cases) {
    calibration.version = c.version;
    AdvancedSettings settings(host, services);
    ASSERT_TRUE(settings.Open("Current"));
    EXPECT_EQ(settings.enabled().importIcc, c.importIcc) << c.version;
    EXPECT_EQ(settings.enabled().exportMeasures, c.importIcc) << c.version;
    EXPECT_EQ(settings.enabled().searchMode, c.searchMode) << c.version;
    EXPECT_EQ(settings.enabled().lightCrossPoint, c.lightCrossPoint) << c.version;
  }
}

// Levels and densities clamp to 255 and saturation to 0..100 as each text is typed. A levels value
// of 0 disables Print result.
TEST_F(AdvancedSettingsTest, FieldLimitsWhileTyping) {
  AdvancedSettings settings(host, services);
  ASSERT_TRUE(settings.Open("Current"));
  settings.LevelsTyped("300");
  EXPECT_EQ(settings.fields.levels, "255");
  EXPECT_TRUE(settings.enabled().printResult);
  settings.LevelsTyped("0");
  EXPECT_FALSE(settings.enabled().printResult);
  settings.DensityTyped(3, "999");
  EXPECT_EQ(settings.fields.densities[3], "255");
  settings.SaturationTyped("101");
  EXPECT_EQ(settings.fields.saturation, "100");
  settings.SaturationTyped("-4");
  EXPECT_EQ(settings.fields.saturation, "0");
  settings.SaturationTyped("42");
  EXPECT_EQ(settings.fields.saturation, "42");
}

// Sliders write straight into the calibration, clamped to their ranges, without saving: gamma 40
// becomes 19 and contrast −11 becomes −10.
TEST_F(AdvancedSettingsTest, SlidersActAtOnceWithinTheirRanges) {
  AdvancedSettings settings(host, services);
  ASSERT_TRUE(settings.Open("Current"));
  settings.SetSlider(Slider::kGamma, 40);
  settings.SetSlider(Slider::kContrast, -11);
  settings.SetSlider(Slider::kBrightness, 4);
  EXPECT_EQ(calibration.parms.gammaStep, 19);
  EXPECT_EQ(calibration.parms.contrast, -10);
  EXPECT_EQ(calibration.parms.brightness, 4);
  EXPECT_EQ(settings.sliderText(Slider::kGamma), "4.80");
  EXPECT_EQ(settings.sliderText(Slider::kBrightness), "+4");
  EXPECT_EQ(calibration.saves, 0);
}

// The curve file holds 256 little-endian floats in 1024 bytes, entry i being i / 255, so entry 255
// reads 1.0. Each case picks a limit index and a curve by name. The calibration's own curve name
// "Gone", missing from the folder, is offered after the folder's curves.
TEST_F(AdvancedSettingsTest, OkStoresLimitModesAndUcrAndReloadsTheLentCalibration) {
  // A curve whose entry i is i / 255, and a second name whose file is missing.
  std::string curve(1024, '\0');
  for (int i = 0; i < 256; ++i)
    platform::storeLE<float>(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(curve.data()), curve.size()), 4 * i,
                             static_cast<float>(i) / 255);
  program.writeFile("Curves/UCR/Soft", curve);
  program.writeFile("Curves/layers/Newsprint", "x");
  CurrentCalibration reloaded;
  host.reloaded = &reloaded;

  struct Case {
    int inkLimitIndex;
    std::string ucr;
    int expectedLimit, expectedChoice;
    float expectedCurve255;
  };
  const Case cases[] = {
      {0, "Disable", 0, 0x0300, 0},
      {10, "Soft", 200, 0x0301, 1.0f},
      {5, "Gone", 250, 0x0300, 0},  // missing file: no curve, the level byte kept
  };
  for (const Case& c : cases) {
    // The calibration's curve "Gone" is no longer in the folder: it is offered at the end.
    calibration.parms.ucrChoice = 0x0301;
    calibration.parms.ucrCurveName.fill(0);
    const std::string gone = "Gone";
    std::copy(gone.begin(), gone.end(), calibration.parms.ucrCurveName.begin());
    host.reloads = 0;
    AdvancedSettings settings(host, services);
    ASSERT_TRUE(settings.Open("Current"));
    EXPECT_EQ(settings.fields.ucrItems, (std::vector<std::string>{"Disable", "Soft", "Gone"}));
    settings.fields.inkLimitIndex = c.inkLimitIndex;
    // The case's curve is found by its text in the offered items, so the index follows the list's
    // order.
    settings.fields.ucrIndex = static_cast<int>(
        std::find(settings.fields.ucrItems.begin(), settings.fields.ucrItems.end(), c.ucr) - settings.fields.ucrItems.begin());
    settings.fields.layerIndex = 1;
    settings.fields.overlayModeIndex = 1;  // "Spectrum"
    settings.LevelsTyped("12");
    settings.DensityTyped(2, "300");  // shown as 255
    // Accept writes into the lent object before reloading, which is why the checks below read
    // `calibration` while settings now holds `reloaded`.
    ASSERT_TRUE(settings.Accept());
    EXPECT_EQ(calibration.parms.rgbInkLimit, c.expectedLimit) << c.ucr;
    EXPECT_EQ(calibration.parms.ucrChoice, c.expectedChoice) << c.ucr;
    EXPECT_FLOAT_EQ(calibration.parms.UcrCurve[255], c.expectedCurve255) << c.ucr;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(calibration.parms.ucrCurveName.data())), c.ucr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(calibration.parms.simulationCurveName.data())), "Newsprint");
    EXPECT_EQ(calibration.parms.defaultColourMode, 0);
    EXPECT_EQ(calibration.parms.extraBlackLevels, 12);
    // Field 2, typed as 300 and shown as 255, is stored at index 1.
    EXPECT_EQ(calibration.parms.extraBlackDensities[1], 255);
    EXPECT_EQ(host.reloads, 1);
    EXPECT_EQ(&settings.calibration(), &reloaded);  // the lent object is replaced
  }
}

// Print result with 0 levels is refused with kNoLevels before any save. With 8 levels it saves
// once, then sends densities clamped to 0..255: field 1 "−5" arrives as 0 and field 2 "400" as
// 255. The calibration keeps 400 as typed. A failing sample print reports kCannotPrintSamples.
TEST_F(AdvancedSettingsTest, PrintResultNeedsLevelsAndSavesFirst) {
  AdvancedSettings settings(host, services);
  ASSERT_TRUE(settings.Open("Current"));
  settings.LevelsTyped("0");
  EXPECT_FALSE(settings.PrintResult());
  EXPECT_EQ(services.messages.back().text, kNoLevels);
  EXPECT_EQ(calibration.saves, 0);

  settings.LevelsTyped("8");
  settings.fields.densities[1] = "-5";
  settings.fields.densities[2] = "400";
  EXPECT_TRUE(settings.PrintResult());
  EXPECT_EQ(calibration.saves, 1);
  EXPECT_EQ(host.testDensities[0], 0);
  EXPECT_EQ(host.testDensities[1], 255);
  EXPECT_EQ(calibration.parms.extraBlackDensities[1], 400);  // stored as typed

  host.printOk = false;
  EXPECT_FALSE(settings.PrintSamples());
  EXPECT_EQ(services.messages.back().text, kCannotPrintSamples);
}

class AdvancedSettingsFolder : public calibration_test::CalibrationFolderTest {};

// A name with no calibration on disk is refused with kInvalidCalibration. A version 600
// calibration written to disk opens as its own, not lent. ICC import refuses a missing file and a
// FIFO, with the system's reason, and accepts a real RGB profile. OK then copies profile.icc into
// the calibration's folder next to the new ink limit.
TEST_F(AdvancedSettingsFolder, OpensAndClosesItsOwnCalibrationAndRefusesAMissingOne) {
  FakeHost host;
  caltools::RecordingDialogServices services;
  test_support::ScratchFolder program;
  host.programFolder = program.str();
  {
    AdvancedSettings settings(host, services);
    EXPECT_FALSE(settings.Open("Missing"));
    EXPECT_EQ(services.messages.back().text, kInvalidCalibration);
  }
  calibration_test::SyntheticCalibration::Options options;
  options.name = "Own";
  options.version = 600;
  calibration_test::SyntheticCalibration::Write(options);
  {
    AdvancedSettings settings(host, services);
    ASSERT_TRUE(settings.Open("Own"));
    EXPECT_FALSE(settings.lent());
    // A missing profile, and a FIFO that would hold the dialog: refused with the reason.
    const std::filesystem::path fifo = test_support::MakeFifo(program.path() / "pipe.icc");
    const std::pair<std::filesystem::path, std::string> refused[] = {
        {program.path() / "none.icc", "No such file or directory"},
        {fifo, fifo.string() + " is not a regular file"},
    };
    for (const auto& [path, reason] : refused) {
      // A guard is set up for each path, so a read that waits on the FIFO is noticed in either
      // case.
      test_support::FifoGuard guard(fifo);
      EXPECT_FALSE(settings.ImportIccProfile(path.string()));
      EXPECT_FALSE(guard.stopAndTellIfReleased()) << path << " was waited for";
      // rfind with position 0 tests that the message starts with kInvalidProfile.
      EXPECT_EQ(services.messages.back().text.rfind(kInvalidProfile, 0), 0u) << services.messages.back().text;
      EXPECT_NE(services.messages.back().text.find(reason), std::string::npos) << services.messages.back().text;
    }
    calibration_test::WriteRgbProfile(program.path() / "srgb.icc");
    EXPECT_TRUE(settings.ImportIccProfile((program.path() / "srgb.icc").string()));
    EXPECT_TRUE(settings.enabled().renderingIntent);
    settings.fields.inkLimitIndex = 3;
    ASSERT_TRUE(settings.Accept());
  }
  AdvancedSettings reopened(host, services);
  ASSERT_TRUE(reopened.Open("Own"));
  EXPECT_EQ(reopened.fields.inkLimitIndex, 3);
  EXPECT_TRUE(std::filesystem::exists(calibration_test::CalibrationFolder("Own") / "profile.icc"));
}

// The imported profile is deleted before OK, so the save fails with an error message naming
// profile.icc. Print result, which saves first, fails the same way with exactly one message and
// sends nothing to print. Reopening shows that neither the changed ink limit nor the profile was
// stored.
TEST_F(AdvancedSettingsFolder, AFailedSaveShowsTheCalibrationsReasonAndStoresNothing) {
  FakeHost host;
  caltools::RecordingDialogServices services;
  test_support::ScratchFolder program;
  host.programFolder = program.str();
  calibration_test::SyntheticCalibration::Options options;
  options.name = "Own";
  options.version = 600;
  calibration_test::SyntheticCalibration::Write(options);
  int storedLimit = 0;
  {
    AdvancedSettings settings(host, services);
    ASSERT_TRUE(settings.Open("Own"));
    storedLimit = settings.fields.inkLimitIndex;
    // The chosen profile vanishes before OK: the save cannot copy it.
    calibration_test::WriteRgbProfile(program.path() / "srgb.icc");
    ASSERT_TRUE(settings.ImportIccProfile((program.path() / "srgb.icc").string()));
    std::filesystem::remove(program.path() / "srgb.icc");
    // Picks an index other than the stored one, so a partial save would show on reopening.
    settings.fields.inkLimitIndex = storedLimit == 3 ? 2 : 3;
    settings.LevelsTyped("6");
    EXPECT_FALSE(settings.Accept());
    ASSERT_FALSE(services.messages.empty());
    EXPECT_NE(services.messages.back().text.find("profile.icc"), std::string::npos) << services.messages.back().text;
    EXPECT_EQ(services.messages.back().icon, caltools::MessageIcon::kError);
    // Print result saves first, and does not print when that fails.
    services.messages.clear();
    EXPECT_FALSE(settings.PrintResult());
    EXPECT_TRUE(host.testDensities.empty());
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_NE(services.messages.back().text.find("profile.icc"), std::string::npos);
  }
  AdvancedSettings reopened(host, services);
  ASSERT_TRUE(reopened.Open("Own"));
  EXPECT_EQ(reopened.fields.inkLimitIndex, storedLimit);
  EXPECT_FALSE(std::filesystem::exists(calibration_test::CalibrationFolder("Own") / "profile.icc"));
}

}  // namespace
