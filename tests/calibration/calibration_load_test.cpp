// Loading calibration folders: channels from the inks, the density test and what it
// measures, profiles, extra black, the version-700 additions, the spot and engraving
// classes, and damaged folders, which are refused and left as they were.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "calibration/factory/calibration_factory.h"
#include "calibration/factory/job_calibration_texts.h"
#include "calibration/object/klt_variants.h"
#include "calibration/colorimetry/reflectance_helpers.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/queue_text_match.h"

namespace {

namespace fs = std::filesystem;
using calibration_test::CalibrationFolder;
using calibration_test::PlanChannels;
using calibration_test::ReadBytes;
using calibration_test::SyntheticCalibration;
using calibration_test::WriteBytes;
using calibration_test::WriteText;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Each test writes a synthetic folder named "Load" and opens it; most tests close the object
// themselves.
class CalibrationLoad : public calibration_test::CalibrationFolderTest {
 protected:
  // Version 681 unless given; callers change the other options before writing.
  static SyntheticCalibration::Options options(std::vector<std::string> inks, std::int32_t version = 681) {
    SyntheticCalibration::Options o;
    o.name = "Load";
    o.version = version;
    o.inks = std::move(inks);
    return o;
  }

  // Opens the folder in normal mode as the object of its family.
  template <class Class = KLT_CLASS_V600>
  static std::unique_ptr<Class> open(const SyntheticCalibration::Options& o, int mode = 4) {
    // Writes the folder first, so each call opens freshly written files.
    SyntheticCalibration::Write(o);
    std::unique_ptr<KLT_CLASS> opened = OpenCalibration(o.name, mode);
    EXPECT_NE(opened, nullptr) << GetCalibrationError();
    // The cast checks the object's family; on a mismatch the opened object is deleted by its
    // unique_ptr without CloseCalibration.
    auto* typed = dynamic_cast<Class*>(opened.get());
    EXPECT_NE(typed, nullptr);
    if (typed == nullptr) return nullptr;
    // Releasing before re-wrapping hands ownership to the typed pointer, so the object is not
    // deleted twice.
    opened.release();
    return std::unique_ptr<Class>(typed);
  }

  // Only the first channelCount entries of channels are in use.
  static std::vector<std::string> channelNames(const KLT_CLASS& calibration) {
    std::vector<std::string> names;
    for (int c = 0; c < calibration.channelCount; ++c)
      names.push_back(calibration.channels[static_cast<std::size_t>(c)].name);
    return names;
  }

  // Only the first headCount entries of heads are in use; toneInks below follows the same rule
  // with toneInkCount.
  static std::vector<int> heads(const InkChannel& channel) {
    return std::vector<int>(channel.heads.begin(), channel.heads.begin() + channel.headCount);
  }
  static std::vector<int> toneInks(const InkChannel& channel) {
    return std::vector<int>(channel.toneInks.begin(), channel.toneInks.begin() + channel.toneInkCount);
  }
};

// ---- Channels --------------------------------------------------------------------------

TEST_F(CalibrationLoad, ChannelsComeFromTheInksInTheSystemsOrder) {
  // process, spot640 and spot630 are the process and spot channel counts (spot counted as at
  // versions 640 and 630), followed by the white and transparent counts.
  struct Case {
    std::vector<std::string> inks;
    std::vector<std::string> channels;
    int process, spot640, spot630, white, transparent;
  };
  // The first case drops Light Magenta, which has no Magenta; the second shows Spot1 twice making
  // one channel; the third shows Light Red joining Red while Spot3 stays before Spot2, as in the
  // ink list.
  const Case cases[] = {
      // Light inks join their dark ink; one without its dark ink is not used.
      {{"Cyan", "Light Magenta", "Yellow", "Black"}, {"Black", "Yellow", "Cyan"}, 3, 0, 0, 0, 0},
      {{"Magenta", "Spot1", "Black", "Spot1", "White", "Transparent", "Yellow", "Glossy"},
       {"Black", "Yellow", "Magenta", "Spot1", "Transparent", "White", "Glossy"},
       3,
       2,
       4,
       1,
       1},
      {{"Spot3", "Red", "Spot2", "Black", "Light Red"}, {"Black", "Red", "Spot3", "Spot2"}, 2, 2, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels.front() + "... " + std::to_string(c.inks.size()) + " inks");
    // Each case loads at 630 and at 640, which agree on channels and differ only in the spot count
    // (4 against 2 in the second case).
    for (std::int32_t version : {630, 640}) {
      auto calibration = open(options(c.inks, version));
      ASSERT_NE(calibration, nullptr);
      EXPECT_THAT(channelNames(*calibration), ElementsAreArray(c.channels));
      EXPECT_EQ(calibration->processChannelCount, c.process);
      EXPECT_EQ(calibration->spotChannelCount, version >= 640 ? c.spot640 : c.spot630);
      EXPECT_EQ(calibration->whiteChannelCount, c.white);
      EXPECT_EQ(calibration->transparentChannelCount, c.transparent);
      // The support library plans the same channels.
      std::vector<std::string> planned;
      // PlanChannels from the test support must give the same channels, so the support's plan and
      // the loader agree.
      for (const auto& channel : PlanChannels(calibration_test::InkIdsOf(c.inks))) planned.push_back(channel.name);
      EXPECT_THAT(planned, ElementsAreArray(c.channels));
      // The typed unique_ptr converts to the base pointer CloseCalibration takes.
      CloseCalibration(std::move(calibration));
    }
  }
}

TEST_F(CalibrationLoad, ChannelsKnowTheirHeadsToneInksAndKinds) {
  // Ink positions: Black 0, Grey 1, Cyan 2, Spot1 3, Light Grey 4, Spot1 5, White 6, Transparent
  // 7.
  auto calibration = open(options({"Black", "Grey", "Cyan", "Spot1", "Light Grey", "Spot1", "White", "Transparent"}));
  ASSERT_NE(calibration, nullptr);
  const auto& ch = calibration->channels;
  EXPECT_EQ(ch[0].name, "Black");
  // Tone inks are ink positions, darkest first.
  EXPECT_THAT(toneInks(ch[0]), ElementsAre(0, 1, 4));  // Black, then Grey and Light Grey
  EXPECT_THAT(heads(ch[0]), ElementsAre(0));
  EXPECT_EQ(ch[0].group, -1);
  EXPECT_THAT(heads(ch[1]), ElementsAre(2));
  // Cyan's group is 210, the same value used for its hue when unmeasured.
  EXPECT_EQ(ch[1].group, 210);
  EXPECT_EQ(ch[1].displayColour, (std::array<std::uint8_t, 3>{0, 255, 255}));
  // Two inks of one spot name share a channel.
  EXPECT_EQ(ch[2].name, "Spot1");
  // The channel lists both heads of the shared spot name, 3 and 5.
  EXPECT_THAT(heads(ch[2]), ElementsAre(3, 5));
  EXPECT_EQ(ch[2].spot, 1);
  EXPECT_EQ(ch[3].name, "Transparent");
  EXPECT_EQ(ch[3].transparent, 1);
  EXPECT_THAT(heads(ch[3]), ElementsAre(7));
  // The transparency rule points at the Transparent channel, index 3.
  EXPECT_EQ(calibration->transparent.transparentChannel, 3);
  EXPECT_EQ(ch[4].name, "White");
  EXPECT_EQ(ch[4].kind, InkKind::White);
  EXPECT_THAT(heads(ch[4]), ElementsAre(6));
  // Only one white channel exists, at index 4; the next entry of whiteChannels stays 0.
  EXPECT_EQ(calibration->whiteChannels[0], 4);
  EXPECT_EQ(calibration->whiteChannels[1], 0);
}

// ---- The density test ------------------------------------------------------------------

TEST_F(CalibrationLoad, AMeasuredDensityTestCharacterisesTheChannels) {
  SyntheticCalibration::Options o = options({"Cyan", "Black", "Spot4", "Yellow"});
  // The Spot4 channel is shown under the given spot name.
  o.spotNames = {"Pantone 300"};
  auto calibration = open(o);
  ASSERT_NE(calibration, nullptr);
  // The measured density test the writer made is loaded unchanged.
  EXPECT_EQ(calibration->densityTest, SyntheticCalibration::MeasuredDensityTest(o));
  EXPECT_THAT(channelNames(*calibration), ElementsAre("Black", "Yellow", "Cyan", "Pantone 300"));

  const InkChannel& black = calibration->channels[0];
  EXPECT_EQ(black.measured, 1);
  EXPECT_EQ(black.hue, -1);  // achromatic
  EXPECT_EQ(black.maxChromaLevel, 0);
  const InkChannel& cyan = calibration->channels[2];
  EXPECT_EQ(cyan.measured, 1);
  float L = 0, a = 0, b = 0, lightness = 0, chroma = 0, hue = 0;
  // The expected hue is found by converting the cyan channel's most chromatic spectrum to Lab,
  // then to LCh, and cutting the hue to an int.
  PatchSpectrumToLab(cyan.maxChromaSpectrum, L, a, b);
  LabToLCh(L, a, b, lightness, chroma, hue);
  EXPECT_EQ(cyan.hue, static_cast<int>(hue));
  EXPECT_GT(chroma, 10);
  EXPECT_GT(cyan.maxChromaLevel, 0);
  // A spot ink shows the colour measured for it.
  const PatchRecord& spotHeader = *calibration->densityTest.record(4, 0);
  EXPECT_EQ(calibration->channels[3].displayColour, spotHeader.spotDisplayColour());
  // The paper spectrum is the printing model's paper for the same inks.
  EXPECT_EQ(calibration->paperSpectrum, simulation::PrintingModel(calibration_test::InkIdsOf(o.inks)).Paper());
}

TEST_F(CalibrationLoad, WithoutADensityTestANewOneIsBuilt) {
  SyntheticCalibration::Options o = options({"Cyan", "Magenta", "Yellow", "Black"});
  // With no density test written and state 1, loading builds a new unmeasured one.
  o.writeDensityTest = false;
  o.state = 1;
  auto calibration = open(o);
  ASSERT_NE(calibration, nullptr);
  const DensityTest& test = calibration->densityTest;
  // 125 records are 5 rows of 25: row 0 holds the paper and step labels, then one row per channel.
  ASSERT_EQ(test.records.size(), 125u);
  EXPECT_EQ(test.records[0].kind(), kPatchPaper);
  EXPECT_EQ(test.records[1].label(), "100%");
  EXPECT_EQ(test.records[24].label(), "1%");
  EXPECT_EQ(test.records[25].kind(), kPatchInkHeader);  // the first ink's header
  EXPECT_EQ(test.records[25].inkName(), "Black");
  // Record 25 starts row 1, the header of Black at an ink limit of 100.
  EXPECT_EQ(test.records[25].inkLimit(), 100);
  // Cyan is channel 2: its 7 % patch is step 20 of row 3.
  const PatchRecord& seven = *test.record(3, 20);
  EXPECT_EQ(seven.kind(), kPatchColour);
  // 7 % of 255 is 17.85, stored as 17 for cyan, and no black is printed.
  EXPECT_EQ(seven.inkValue(2), 17);
  EXPECT_EQ(seven.inkValue(0), 0);
  // The patch's display colour is 237 red, full green and blue, a light cyan.
  EXPECT_EQ(seven.rgb(), (std::array<std::uint8_t, 3>{237, 255, 255}));
  EXPECT_EQ(seven.bytes()[2], 1);
  EXPECT_FALSE(seven.measured());
  // Nothing of the new test is measured, so the channel is not characterised.
  EXPECT_EQ(calibration->channels[2].measured, 0);
}

TEST_F(CalibrationLoad, DensityIndexIsTheFirstStepTheHeadersPercentageReaches) {
  auto calibration = open(options({"Black", "Cyan"}));
  ASSERT_NE(calibration, nullptr);
  auto setPercent = [&](int row, std::int32_t percent) {
    // Writes the header's percentage as a 32-bit little-endian value at byte 4 of the row's header
    // record.
    platform::storeLE(std::span<std::uint8_t>(calibration->densityTest.record(row, 0)->mutableBytes()), 4, percent);
  };
  // 95 and 96 both give 1; 8 and 7 both give 19, the 7 % step, which is record step 20 of the row;
  // 1 gives 23, the last step; 0 gives 0.
  const std::pair<std::int32_t, int> cases[] = {{100, 0}, {95, 1}, {96, 1}, {8, 19}, {7, 19}, {1, 23}, {0, 0}};
  for (auto [percent, index] : cases) {
    setPercent(2, percent);
    EXPECT_EQ(calibration->GetDensityIndex(2), index) << percent << "%";
  }
  // Two channels make rows 0 to 2, so row 3 and -1 fall back to 0.
  EXPECT_EQ(calibration->GetDensityIndex(3), 0);  // no such row
  EXPECT_EQ(calibration->GetDensityIndex(-1), 0);
}

TEST_F(CalibrationLoad, AnUnmeasuredStepLeavesTheChannelUncharacterised) {
  SyntheticCalibration::Options o = options({"Black", "Cyan"});
  SyntheticCalibration::Write(o);
  DensityTest test = SyntheticCalibration::MeasuredDensityTest(o);
  // Row 2 is cyan's row; one unmeasured step is enough to leave the channel uncharacterised.
  test.record(2, 12)->setMeasured(false);
  WriteBytes(CalibrationFolder(o.name) / "density_test", EncodeDensityTest(test));
  std::unique_ptr<KLT_CLASS> opened = OpenCalibration(o.name, 4);
  ASSERT_NE(opened, nullptr);
  const InkChannel& cyan = opened->channels[1];
  auto expectUncharacterised = [&] {
    EXPECT_EQ(cyan.measured, 0);
    EXPECT_EQ(cyan.hue, 210);  // its ink's hue
    // An uncharacterised channel keeps 255 as its level and an empty spectrum.
    EXPECT_EQ(cyan.maxChromaLevel, 255);
    EXPECT_EQ(cyan.maxChromaSpectrum, Spectrum{});
  };
  expectUncharacterised();
  // Black's row is complete, so it stays measured.
  EXPECT_EQ(opened->channels[0].measured, 1);

  // A channel taken as complete loses its measurement at the first unmeasured step.
  auto& v600 = dynamic_cast<KLT_CLASS_V600&>(*opened);
  // Marks cyan measured with hue 0 by hand, so GetChannelDensity must undo both on meeting the
  // unmeasured step.
  v600.channels[1].measured = 1;
  v600.channels[1].hue = 0;
  v600.GetChannelDensity(1);
  // The hand-set hue 0 is replaced by the ink's 210 again.
  expectUncharacterised();
  CloseCalibration(std::move(opened));
}

// ---- Profiles, names, extra black ------------------------------------------------------

TEST_F(CalibrationLoad, TheFolderProfileGivesItsTransforms) {
  SyntheticCalibration::Options o = options({"Black", "Cyan", "Magenta", "Yellow"});
  // State 4 without a profile.
  o.state = 4;
  auto none = open(o);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->parms.iccProfile, 0);
  // With no profile there is only the Paint rendering method, while RGB and Spectrum colour modes
  // are offered.
  EXPECT_THAT(none->renderingMethodNames, ElementsAre("Paint"));
  EXPECT_THAT(none->colourModeNames, ElementsAre("RGB", "Spectrum"));
  // The sRGB and Lab transforms exist even without a profile.
  EXPECT_TRUE(none->profiles.srgbToLab && none->profiles.labToSrgb);
  CloseCalibration(std::move(none));

  o.profile = calibration_test::ProfileKind::kRgb;
  auto rgb = open(o);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->parms.iccProfile, 1);
  // An RGB profile adds the ICC method and the profile transforms, but no device transform.
  EXPECT_THAT(rgb->renderingMethodNames, ElementsAre("Paint", "ICC"));
  EXPECT_TRUE(rgb->profiles.srgbToProfile && rgb->profiles.profileToSrgb);
  EXPECT_FALSE(rgb->profiles.srgbToDevice);
  CloseCalibration(std::move(rgb));

  o.profile = calibration_test::ProfileKind::kCmyk;
  // The CMYK folder is at state 2, where only the RGB colour mode is offered.
  o.state = 2;
  auto cmyk = open(o);
  ASSERT_NE(cmyk, nullptr);
  EXPECT_EQ(cmyk->profiles.deviceChannelCount, 4);
  EXPECT_TRUE(cmyk->profiles.srgbToDevice);
  EXPECT_FALSE(cmyk->profiles.srgbToProfile);
  EXPECT_THAT(cmyk->colourModeNames, ElementsAre("RGB"));
  std::array<std::uint8_t, 3> red = {255, 0, 0};
  std::array<std::uint8_t, 4> inks{};
  // Runs the device transform on one red pixel, 3 bytes in and 4 ink bytes out; the output is not
  // checked.
  cmsDoTransform(cmyk->profiles.srgbToDevice.get(), red.data(), inks.data(), 1);
  CloseCalibration(std::move(cmyk));

  // A file Little CMS cannot open counts as no profile.
  o.profile = calibration_test::ProfileKind::kNone;
  SyntheticCalibration::Write(o);
  // A file that is not a profile is written where the profile goes.
  WriteText(CalibrationFolder(o.name) / "profile.icc", "not a profile");
  std::unique_ptr<KLT_CLASS> broken = OpenCalibration(o.name, 4);
  ASSERT_NE(broken, nullptr);
  // The open still succeeds, as though no profile were there.
  EXPECT_EQ(broken->parms.iccProfile, 0);
  EXPECT_THAT(broken->renderingMethodNames, ElementsAre("Paint"));
  CloseCalibration(std::move(broken));
}

TEST_F(CalibrationLoad, ManualSettingsReplaceTheExtraBlackOfParms) {
  SyntheticCalibration::Options o = options({"Black", "Cyan", "Magenta", "Yellow"});
  SyntheticCalibration::Write(o);
  // The first number is the level count, 3; the next give the top row of the table.
  WriteText(CalibrationFolder(o.name) / "manual_settings", "3 30 60 90 0 0 0 0 0 0 0 0 0\r\n");
  std::unique_ptr<KLT_CLASS> opened = OpenCalibration(o.name, 4);
  ASSERT_NE(opened, nullptr) << GetCalibrationError();
  EXPECT_TRUE(opened->manualExtraBlack);
  EXPECT_EQ(opened->parms.extraBlackLevels, 3);
  const auto& table = opened->ExtraBlackTable;
  // Rows 255, 254 and 253 scale the top values by 3/3, 2/3 and 1/3: 30 60 90, then 20 40 60, then
  // 10 20 30.
  EXPECT_THAT(std::vector<int>(table[255].begin(), table[255].begin() + 4), ElementsAre(30, 60, 90, 0));
  EXPECT_THAT(std::vector<int>(table[254].begin(), table[254].begin() + 4), ElementsAre(20, 40, 60, 0));
  EXPECT_THAT(std::vector<int>(table[253].begin(), table[253].begin() + 4), ElementsAre(10, 20, 30, 0));
  // Every row below 253 stays all zero.
  for (std::size_t row = 0; row < 253; ++row)
    for (std::uint8_t value : table[row]) ASSERT_EQ(value, 0) << "row " << row;
  CloseCalibration(std::move(opened));

  // Without the file the parms count of 0 applies and the manual flag is off.
  fs::remove(CalibrationFolder(o.name) / "manual_settings");
  opened = OpenCalibration(o.name, 4);
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(opened->manualExtraBlack);
  EXPECT_EQ(opened->parms.extraBlackLevels, 0);
  CloseCalibration(std::move(opened));
}

// ---- Version 700 -----------------------------------------------------------------------

TEST_F(CalibrationLoad, Version700ReadsMixingParametersOrMakesTheirDefaults) {
  // Ink positions index mixParms: Black 0, Cyan 1, Light Cyan 2, Magenta 3.
  SyntheticCalibration::Options o = options({"Black", "Cyan", "Light Cyan", "Magenta"}, 700);
  o.state = 4;
  o.calibrationPageGrid = 3;
  auto calibration = open<KLT_CLASS_V700>(o);
  ASSERT_NE(calibration, nullptr);
  // Without a mix_parms file each ink gets the defaults of its kind: Light Cyan those of a grey or
  // light ink, Cyan those of a colour.
  EXPECT_EQ(calibration->mixParms[2], MixParms::DefaultsFor(InkKind::GreyOrLight));
  EXPECT_FLOAT_EQ(calibration->mixParms[2].peakOutput, 66.6F);
  EXPECT_EQ(calibration->mixParms[1], MixParms::DefaultsFor(InkKind::Colour));
  // Position 4 has no ink and keeps default-constructed parameters.
  EXPECT_EQ(calibration->mixParms[4], MixParms{});
  // The paper's XYZ comes from the first unprinted patch of the page.
  float X = 0, Y = 0, Z = 0;
  // The expected paper XYZ is the D65 XYZ of the model's paper spectrum, matched to within 0.001.
  SpectrumToXyzD65(simulation::PrintingModel(calibration_test::InkIdsOf(o.inks)).Paper(), X, Y, Z);
  EXPECT_NEAR(calibration->paperXYZ[0], X, 1e-3);
  EXPECT_NEAR(calibration->paperXYZ[1], Y, 1e-3);
  EXPECT_NEAR(calibration->paperXYZ[2], Z, 1e-3);
  EXPECT_GT(Y, 80);
  // The measured calibration page is loaded unchanged.
  EXPECT_EQ(calibration->calibrationPage, SyntheticCalibration::MeasuredCalibrationPage(o));
  CloseCalibration(std::move(calibration));

  o.writeMixParms = true;
  calibration = open<KLT_CLASS_V700>(o);
  ASSERT_NE(calibration, nullptr);
  // A written mix_parms file replaces the default 66.6 with its own 71.6.
  EXPECT_FLOAT_EQ(calibration->mixParms[2].peakOutput, 71.6F);
  CloseCalibration(std::move(calibration));
}

// ---- Spot, engraving and channel classes ------------------------------------------------

TEST_F(CalibrationLoad, SpotCalibrationsTakeTheirSpotCurves) {
  SyntheticCalibration::Options o = options({"Spot1", "Spot2", "Spot3"});
  SyntheticCalibration::Write(o);
  // Records for the first two inks only: the third keeps the identity.
  std::vector<std::uint8_t> curves(2 * 1280);
  for (std::size_t level = 0; level < 256; ++level)
    platform::storeLE(std::span<std::uint8_t>(curves), 1280 + 4 + 4 * level, 50.0F);
  WriteBytes(CalibrationFolder(o.name) / "spot_curves", curves);

  // Spot calibrations open in mode -1.
  std::unique_ptr<KLT_CLASS> spot = OpenCalibration(o.name, -1);
  ASSERT_NE(spot, nullptr) << GetCalibrationError();
  EXPECT_EQ(spot->channelCount, 3);
  EXPECT_EQ(ConstDevmodeView(std::span<const std::uint8_t>(spot->settingsHead)).calibrationMode(), -1);
  // The all-zero first record gives 0 even at level 255.
  EXPECT_FLOAT_EQ(spot->spotInkCurves[0][255], 0.0F);
  EXPECT_FLOAT_EQ(spot->spotInkCurves[1][128], 50.0F);
  // The third ink has no record and keeps the identity, level/255 × 100: 255 gives 100 and 51
  // gives 20.
  EXPECT_FLOAT_EQ(spot->spotInkCurves[2][255], 100.0F);
  EXPECT_FLOAT_EQ(spot->spotInkCurves[2][51], 20.0F);
  CloseCalibration(std::move(spot));
}

TEST_F(CalibrationLoad, EngravingCalibrationsHaveOneChannelOfTheirEngravingInks) {
  // Opened in mode 4 with two Engraving inks at positions 1 and 3.
  std::unique_ptr<KLT_CLASS> engrave = open<KLT_CLASS>(options({"Black", "Engraving", "Cyan", "Engraving"}, 681), 4);
  ASSERT_NE(engrave, nullptr);
  EXPECT_EQ(typeid(*engrave), typeid(KLT_CLASS_V600_ENGRAVE));
  // Black and Cyan get no channel; the engraving inks share the only one.
  EXPECT_EQ(engrave->channelCount, 1);
  EXPECT_EQ(engrave->engravingInkCount, 2);
  EXPECT_EQ(engrave->channels[0].kind, InkKind::Engraving);
  EXPECT_THAT(heads(engrave->channels[0]), ElementsAre(1, 3));
  // The stored head holds mode 5 though mode 4 was asked.
  EXPECT_EQ(ConstDevmodeView(std::span<const std::uint8_t>(engrave->settingsHead)).calibrationMode(), 5);
  CloseCalibration(std::move(engrave));
}

TEST_F(CalibrationLoad, ChannelModeLoadsAsTheFamilyWithTheSpotModeByte) {
  auto channel = open<KLT_CLASS_V630_CHANNEL>(options({"Black", "Cyan", "Magenta", "Yellow", "White"}), 6);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->channelCount, 5);
  EXPECT_EQ(channel->spotChannelCount, 1);  // counted as in version 630
  // Mode 6 stores -1, the spot mode, in the settings head.
  EXPECT_EQ(ConstDevmodeView(std::span<const std::uint8_t>(channel->settingsHead)).calibrationMode(), -1);
  CloseCalibration(std::move(channel));
}

// ---- Damaged folders -------------------------------------------------------------------

TEST_F(CalibrationLoad, DamagedFoldersAreRefusedAndLeftAsTheyWere) {
  struct Case {
    const char* what;
    std::int32_t version;
    std::function<void(const fs::path&)> damage;
    std::string text;
  };
  // Stores a 32-bit little-endian value at the given offset of a file.
  auto patchFile = [](const char* file, std::size_t offset, std::int32_t value) {
    return [=](const fs::path& folder) {
      std::vector<std::uint8_t> bytes = ReadBytes(folder / file);
      platform::storeLE(std::span<std::uint8_t>(bytes), offset, value);
      WriteBytes(folder / file, bytes);
    };
  };
  // Cuts a file to the given size.
  auto truncate = [](const char* file, std::size_t size) {
    return [=](const fs::path& folder) {
      std::vector<std::uint8_t> bytes = ReadBytes(folder / file);
      bytes.resize(size);
      WriteBytes(folder / file, bytes);
    };
  };
  auto write = [](const char* file, std::string text) {
    return [=](const fs::path& folder) { WriteText(folder / file, text); };
  };
  // A folder where the file should be: there, but it cannot be read.
  auto replaceByFolder = [](const char* file) {
    return [=](const fs::path& folder) {
      // Removes the file, then creates a directory under its name.
      fs::remove(folder / file);
      fs::create_directory(folder / file);
    };
  };
  auto setByte = [](const char* file, std::size_t offset, std::uint8_t value) {
    return [=](const fs::path& folder) {
      std::vector<std::uint8_t> bytes = ReadBytes(folder / file);
      bytes[offset] = value;
      WriteBytes(folder / file, bytes);
    };
  };
  // Five inks make five channels, so a link to channel 9 names one that does not exist.
  TransparentRule rule;
  rule.linkCount = 1;
  rule.transparentChannel = 4;
  rule.links[0].channel = 9;
  // Encode gives the rule's bytes, copied into a vector for WriteBytes.
  auto ruleBytes = rule.Encode();
  std::vector<std::uint8_t> badLink(ruleBytes.begin(), ruleBytes.end());

  // 0xFF at the ink count is read as -1; ink ids start at byte 108, one byte each, so byte 110 is
  // ink 3.
  const Case cases[] = {
      {"parms cut short", 681, truncate("parms", 100), "File 'parms' corrupted"},
      {"17 inks", 681, setByte("cfg", 64, 17), "File 'cfg' corrupted: it counts 17 inks"},
      {"negative ink count", 681, setByte("cfg", 64, 0xFF), "it counts -1 inks"},
      {"unknown ink id", 681, setByte("cfg", 108 + 2, 40), "ink 3 has the unknown ink id 40"},
      {"cfg shorter than its head", 681, truncate("cfg", 100), "File 'cfg' not found!"},
      {"density test cut short", 681, truncate("density_test", 3000), "Density file corrupted!"},
      {"density test without steps", 681, patchFile("density_test", 0, 0), "Density file corrupted!"},
      {"density test of 3 rows for 5 channels", 681, patchFile("density_test", 4, 3),
       "Number of channel does not match!"},
      {"calibration page beyond its file", 681, patchFile("calibration_page", 4, 400),
       "File 'calibration_page' corrupted"},
      {"calibration page of -3 columns", 681, patchFile("calibration_page", 0, -3),
       "File 'calibration_page' corrupted"},
      {"13 transparency links", 681,
       [&](const fs::path& folder) {
         // Link 1 names a real channel, so only the count of 13 is wrong.
         TransparentRule many = rule;
         many.linkCount = 13;
         many.links[0].channel = 1;
         auto bytes = many.Encode();
         WriteBytes(folder / "transparent", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
       },
       "File 'transparent' corrupted: it links 13 inks"},
      {"link to channel 9 of 5", 681, [&](const fs::path& folder) { WriteBytes(folder / "transparent", badLink); },
       "File 'transparent' corrupted: link 1 names channel 9"},
      {"spot chart list missing charts", 681, write("spot_chart_list", std::string("\x03\0\0\0\0\0\0\0", 8)),
       "File 'spot_chart_list' corrupted"},
      {"manual settings not numbers", 681, write("manual_settings", "3 30 sixty"), "File 'manual_settings' corrupted"},
      {"300 extra-black levels", 681, patchFile("parms", 20, 300), "File 'parms' corrupted: 300 extra-black levels"},
      {"extra-black density 999", 681, patchFile("parms", 28, 999), "extra-black density 999 of channel 2"},
      {"mix parms cut short", 700, write("mix_parms", "short"), "File 'mix_parms' corrupted"},
      {"chart that is no chart", 681, write("chart.xcd", "garbage garbage garbage"), "File 'chart.xcd' corrupted"},
      {"parms unreadable", 681, replaceByFolder("parms"), "Cannot read file 'parms': "},
      {"curves unreadable", 700, replaceByFolder("curves"), "Cannot read file 'curves': "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fifth ink, Transparent, gives the folder a transparent file to damage.
    SyntheticCalibration::Options o = options({"Black", "Cyan", "Magenta", "Yellow", "Transparent"}, c.version);
    o.state = 4;
    // State 4 with a grid of 3 makes the writer produce a calibration page, which some cases
    // damage.
    o.calibrationPageGrid = 3;
    SyntheticCalibration::Write(o);
    fs::path folder = CalibrationFolder(o.name);
    // Each case damages a freshly written folder, so no case sees another's damage.
    c.damage(folder);
    // The snapshot is taken after the damage; the equality below also proves no cfg_initial was
    // written, which a successful open would create.
    auto before = calibration_test::SnapshotFolder(folder);
    // Cleared so the text checked comes from this open alone.
    ClearCalibrationError();
    EXPECT_EQ(OpenCalibration(o.name, 4), nullptr);
    EXPECT_THAT(GetCalibrationError(), HasSubstr(c.text));
    // Every refusal text must also be one of the job calibration queue texts.
    EXPECT_TRUE(test_support::IsQueueTableText(GetCalibrationError(), {kJobCalibrationQueueTexts}));
    EXPECT_EQ(calibration_test::SnapshotFolder(folder), before);
  }
}

}  // namespace
