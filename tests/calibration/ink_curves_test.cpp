// Ink curves: the relative density of each step, the smoothing of each class, the
// measured linearisation curve and the spectra it leaves at every level, which curve a
// load puts in force, the samples the curve dialogs draw, and the two curve files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/folder/curve_records.h"
#include "calibration/object/klt_v600.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/colour_values.h"

namespace {

using calibration_test::CalibrationFolder;
using calibration_test::InkIdsOf;
using calibration_test::PlanChannels;
using simulation::PrintingModel;
using calibration_test::ReadBytes;
using calibration_test::SyntheticCalibration;
using calibration_test::WriteBytes;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Each;
using ::testing::FloatNear;
using ::testing::HasSubstr;

const std::vector<std::string> kFourInks = {"Black", "Cyan", "Magenta", "Yellow"};

float lightnessOf(SpectrumView spectrum) {
  float L = 0, a = 0, b = 0;
  PatchSpectrumToLab(spectrum, L, a, b);
  return L;
}

bool isIdentity(std::span<const float> curve) {
  for (std::size_t i = 0; i < curve.size(); ++i)
    if (std::abs(curve[i] - static_cast<float>(i) * 100.0F / 255.0F) > 1e-3F) return false;
  return true;
}

std::vector<std::uint8_t> curveRecords(const std::vector<std::pair<std::uint8_t, CurveValues>>& records) {
  std::vector<std::uint8_t> bytes(records.size() * kCurveRecordLength);
  for (std::size_t k = 0; k < records.size(); ++k) {
    bytes[k * kCurveRecordLength] = records[k].first;
    for (std::size_t i = 0; i < kCurveRecordLevels; ++i)
      platform::storeLE(std::span(bytes), k * kCurveRecordLength + kCurveRecordCurveOffset + 4 * i,
                        records[k].second[i]);
  }
  return bytes;
}

CurveValues constantCurve(float value) {
  CurveValues curve;
  curve.fill(value);
  return curve;
}

class InkCurves : public calibration_test::CalibrationFolderTest {
 protected:
  static SyntheticCalibration::Options options(std::vector<std::string> inks = kFourInks, std::int32_t version = 681,
                                               std::int32_t state = 2) {
    SyntheticCalibration::Options o;
    o.name = "Curves";
    o.version = version;
    o.inks = std::move(inks);
    o.state = state;
    return o;
  }

  static std::unique_ptr<KLT_CLASS_V600> reopen(const std::string& name = "Curves") {
    std::unique_ptr<KLT_CLASS> opened = OpenCalibration(name, 4);
    EXPECT_NE(opened, nullptr) << GetCalibrationError();
    auto* typed = dynamic_cast<KLT_CLASS_V600*>(opened.get());
    if (typed == nullptr) return nullptr;
    opened.release();
    return std::unique_ptr<KLT_CLASS_V600>(typed);
  }

  static std::unique_ptr<KLT_CLASS_V600> open(const SyntheticCalibration::Options& o) {
    SyntheticCalibration::Write(o);
    return reopen(o.name);
  }

  // Gives channel k a grey ink measured as flat spectra: reflectance[i] for the step
  // P[i], the paper at 80 %.
  static void measureGrey(KLT_CLASS_V600& calibration, int k, const std::array<float, 24>& reflectance) {
    calibration.densityTest.record(0, 0)->setSpectrum(test_support::FlatSpectrum(80));
    calibration.paperSpectrum = test_support::FlatSpectrum(80);
    for (int i = 0; i < 24; ++i) {
      PatchRecord& patch = *calibration.densityTest.record(k + 1, i + 1);
      patch.setSpectrum(test_support::FlatSpectrum(reflectance[static_cast<std::size_t>(i)]));
      patch.setMeasured(true);
    }
    calibration.channels[static_cast<std::size_t>(k)].measured = 1;
  }

  // Reflectance falling evenly with the ink: 80 % at no ink, 10 % at full ink.
  static std::array<float, 24> evenGrey() {
    std::array<float, 24> r{};
    for (std::size_t i = 0; i < 24; ++i) r[i] = 80.0F - 0.7F * static_cast<float>(kDensityStepPercentages[i]);
    return r;
  }
};

// ---- Smoothing -----------------------------------------------------------------------------

TEST_F(InkCurves, SmoothingOfEachClass) {
  using Series = std::vector<float>;
  struct Case {
    std::int32_t version;
    Series in;
    Series out;
  };
  const std::vector<Case> cases = {
      // A running maximum that leaves the last value as it is.
      {610, {10, 12, 11, 13, 5}, {10, 12, 12, 13, 5}},
      {700, {10, 12, 11, 13, 5}, {10, 12, 12, 13, 5}},
      // Three averaging passes, the second and third only inside the series.
      {600, {0, 0, 0, 12}, {0, 0, 2.0625F, 6}},
      // A value below 0 after a point does not enter its mean.
      {600, {0, 4, -1}, {2, 8.0F / 3, 8.0F / 3}},
      {600, {7, 7, 7, 7, 7}, {7, 7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::unique_ptr<KLT_CLASS_V600> calibration = open(options(kFourInks, c.version, 1));
    ASSERT_NE(calibration, nullptr);
    Series values = c.in;
    calibration->SmoothValues(values);
    EXPECT_THAT(values, ElementsAreArray(std::vector<::testing::Matcher<float>>(
                            {c.out.begin(), c.out.end()} /* exact within float */)))
        << ::testing::PrintToString(values);
    CloseCalibration(std::move(calibration));
    calibration_test::RemoveAllCalibrations();
  }
}

// ---- Relative density per step ---------------------------------------------------------------

TEST_F(InkCurves, InkCurveFindsTheSmallestStepAtFullDensity) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(options(kFourInks, 681));
  ASSERT_NE(calibration, nullptr);
  std::array<float, 24> grey = evenGrey();
  std::array<float, 25> values{};
  std::int32_t maxStep = 0;
  measureGrey(*calibration, 0, grey);
  ASSERT_EQ(calibration->GetInkCurve(1, values, &maxStep), 1);
  EXPECT_EQ(maxStep, 100);
  EXPECT_FLOAT_EQ(values[0], 100.0F);
  EXPECT_FLOAT_EQ(values[24], 0.0F);
  // Steps 100 % to 10 % all as dark as the ink gets: the last of them counts.
  for (std::size_t i = 0; i <= 18; ++i) grey[i] = 10;
  measureGrey(*calibration, 0, grey);
  ASSERT_EQ(calibration->GetInkCurve(1, values, &maxStep), 1);
  EXPECT_EQ(maxStep, 10);
  // maxStep alone may be asked for.
  maxStep = 0;
  EXPECT_EQ(calibration->GetInkCurve(1, {}, &maxStep), 1);
  EXPECT_EQ(maxStep, 10);
  // Ink numbers count from 1.
  for (int ink : {0, 5, -1}) EXPECT_EQ(calibration->GetInkCurve(ink, values, &maxStep), 0) << ink;
}

TEST_F(InkCurves, ColourInksAreReadByChromaOnlyInTheFirstTwoClasses) {
  // The synthetic cyan grows in chroma with its first steps and then darkens: read by
  // chroma its strongest step is not the 100 % one.
  for (auto [version, byChroma] : {std::pair{600, true}, std::pair{610, true}, std::pair{620, false},
                                   std::pair{700, false}}) {
    SCOPED_TRACE(version);
    std::unique_ptr<KLT_CLASS_V600> calibration = open(options(kFourInks, version));
    ASSERT_NE(calibration, nullptr);
    const int cyan = 3;  // channels: black, yellow, cyan, magenta
    ASSERT_EQ(calibration->channels[cyan - 1].name, "Cyan");
    std::array<float, 25> values{};
    ASSERT_EQ(calibration->GetInkCurve(cyan, values, nullptr), 1);
    float L = 0, a = 0, b = 0, C = 0, h = 0, bestChroma = 0, darkest = 1000;
    std::array<float, 24> lightness{}, chroma{};
    for (int i = 0; i < 24; ++i) {
      PatchSpectrumToLab(calibration->densityTest.record(cyan, i + 1)->spectrum(), L, a, b);
      LabToLCh(L, a, b, L, C, h);
      lightness[static_cast<std::size_t>(i)] = L;
      chroma[static_cast<std::size_t>(i)] = C;
      bestChroma = std::max(bestChroma, C);
      darkest = std::min(darkest, L);
    }
    const float paper = lightnessOf(calibration->densityTest.record(0, 0)->spectrum());
    for (std::size_t i : {0U, 10U, 23U}) {
      const float expected = byChroma ? chroma[i] * 100 / bestChroma : (paper - lightness[i]) * 100 / (paper - darkest);
      EXPECT_NEAR(values[i], expected, 1e-3) << i;
    }
    // Black has no chroma: every class reads it by lightness.
    ASSERT_EQ(calibration->GetInkCurve(1, values, nullptr), 1);
    EXPECT_NEAR(values[0], 100, 1e-3);
    CloseCalibration(std::move(calibration));
    calibration_test::RemoveAllCalibrations();
  }
}

// ---- The measured curve ----------------------------------------------------------------------

TEST_F(InkCurves, StepsOfEqualDensityLoseTheirInkOnlyWithoutCarry) {
  // 50 % and 45 % measure the same: their segment covers no level.
  std::array<float, 24> grey = evenGrey();
  grey[11] = grey[10];
  for (auto [version, top] : {std::pair{620, 95.0F}, std::pair{630, 100.0F}, std::pair{700, 100.0F}}) {
    SCOPED_TRACE(version);
    std::unique_ptr<KLT_CLASS_V600> calibration = open(options(kFourInks, version, 1));
    ASSERT_NE(calibration, nullptr);
    measureGrey(*calibration, 0, grey);
    CurveValues curve{};
    calibration->GetInkLabCurve(0, curve);
    EXPECT_FLOAT_EQ(curve[0], 0.0F);
    EXPECT_NEAR(curve[255], top, 1e-3);
    EXPECT_TRUE(std::is_sorted(curve.begin(), curve.end()));
    CloseCalibration(std::move(calibration));
    calibration_test::RemoveAllCalibrations();
  }
}

TEST_F(InkCurves, TheInkLimitEndsTheCurveAtItsStep) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(options(kFourInks, 700, 1));
  ASSERT_NE(calibration, nullptr);
  measureGrey(*calibration, 0, evenGrey());
  // A limit of 72 %: the first step it reaches is 70 %.
  calibration->densityTest.record(1, 0)->makeInkHeader(72, 1, "Black");
  CurveValues curve{};
  calibration->GetInkLabCurve(0, curve);
  EXPECT_NEAR(curve[255], 70.0F, 1e-3);
  EXPECT_TRUE(std::is_sorted(curve.begin(), curve.end()));
}

TEST_F(InkCurves, FlatOrIncompleteMeasurementsGiveNoMeasuredCurve) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(options(kFourInks, 700, 1));
  ASSERT_NE(calibration, nullptr);
  // Not measured: nothing is written.
  CurveValues curve = constantCurve(-1);
  calibration->GetInkLabCurve(0, curve);
  EXPECT_THAT(curve, Each(-1.0F));
  // An ink that prints as the paper: the identity, never a division by zero.
  std::array<float, 24> paper{};
  paper.fill(80);
  measureGrey(*calibration, 0, paper);
  calibration->GetInkLabCurve(0, curve);
  EXPECT_TRUE(isIdentity(curve));
  calibration->GetInkLabCurve(7, curve);  // no such channel
  calibration->GetInkLabCurve(-1, curve);
}

// A measured calibration prints through its measured curves: at every level the ink
// prints the density that level asks for. Versions below 700 measure every ink without a
// stored curve; version 700 those whose `curves` record asks for the measured curve.
TEST_F(InkCurves, MeasuredCalibrationsPrintLinearised) {
  for (std::int32_t version : {681, 700}) {
    SCOPED_TRACE(version);
    SyntheticCalibration::Options o = options(kFourInks, version);
    SyntheticCalibration::Write(o);
    if (version == 700)
      WriteBytes(CalibrationFolder(o.name) / "curves",
                 curveRecords({{0, {}}, {0, {}}, {0, {}}, {0, {}}}));
    std::unique_ptr<KLT_CLASS_V600> calibration = reopen();
    ASSERT_NE(calibration, nullptr);
    const std::vector<std::uint8_t> ids = InkIdsOf(o.inks);
    const PrintingModel model(ids);
    const auto plan = PlanChannels(ids);
    const float paper = lightnessOf(model.Paper());
    for (int k = 0; k < calibration->channelCount; ++k) {
      SCOPED_TRACE(k);
      const InkChannel& channel = calibration->channels[static_cast<std::size_t>(k)];
      EXPECT_EQ(channel.curveState, 0);
      EXPECT_FALSE(isIdentity(channel.curve));
      EXPECT_FLOAT_EQ(channel.curve[0], 0.0F);
      EXPECT_NEAR(channel.curve[255], 100.0F, 1e-3);
      const int position = plan[static_cast<std::size_t>(k)].inkPositions.front();
      const float full = lightnessOf(model.PrintInk(position, 255));
      for (int level : {32, 128, 200}) {
        const auto amount = static_cast<std::uint8_t>(channel.curve[static_cast<std::size_t>(level)] * 255 / 100 + 0.5F);
        const float density = (paper - lightnessOf(model.PrintInk(position, amount))) / (paper - full);
        // Between two measured steps the curve is straight in ink, so a little off.
        EXPECT_NEAR(density, level / 255.0F, 0.05F) << level;
        // The spectrum the level prints, as the mixing reads it, has that density too.
        const auto& spectrum = calibration->levelSpectra[static_cast<std::size_t>(k)][static_cast<std::size_t>(level)];
        EXPECT_NEAR((paper - lightnessOf(spectrum)) / (paper - full), level / 255.0F, 0.05F) << level;
      }
      // The top level prints the full patch, level 0 the paper.
      EXPECT_THAT(calibration->levelSpectra[static_cast<std::size_t>(k)][255],
                  ElementsAreArray(calibration->densityTest.record(k + 1, 1)->spectrum()));
      EXPECT_THAT(calibration->levelSpectra[static_cast<std::size_t>(k)][0], Each(FloatNear(80, 30)));
    }
    // The mixing sees the measured levels: half black is darker than the paper and
    // lighter than full black.
    Spectrum half{}, full{};
    calibration->InksToSpectrum(std::array<std::uint8_t, 4>{128, 0, 0, 0}, half);
    calibration->InksToSpectrum(std::array<std::uint8_t, 4>{255, 0, 0, 0}, full);
    EXPECT_LT(lightnessOf(half), paper - 10);
    EXPECT_GT(lightnessOf(half), lightnessOf(full) + 10);
    CloseCalibration(std::move(calibration));
    calibration_test::RemoveAllCalibrations();
  }
}

// ---- Which curve is in force ------------------------------------------------------------------

TEST_F(InkCurves, StoredCurvesWinAndUnmeasuredInksKeepTheIdentity) {
  // Records: black stored, cyan's flag clear, yellow stored at 104 % (held at 100).
  struct Case {
    std::int32_t version;
    std::int32_t state;  // 1 unmeasured, 2 measured
    std::vector<std::uint8_t> states;
  };
  for (const Case& c : {Case{681, 2, {2, 0, 2, 0}}, Case{681, 1, {2, 1, 2, 1}}, Case{700, 2, {2, 0, 2, 0}},
                        Case{700, 1, {2, 1, 2, 1}}}) {
    SCOPED_TRACE(::testing::Message() << c.version << " state " << c.state);
    SyntheticCalibration::Options o = options(kFourInks, c.version, c.state);
    SyntheticCalibration::Write(o);
    WriteBytes(CalibrationFolder(o.name) / "curves",
               curveRecords({{2, constantCurve(40)}, {0, constantCurve(60)}, {2, constantCurve(104)}}));
    std::unique_ptr<KLT_CLASS_V600> calibration = reopen();
    ASSERT_NE(calibration, nullptr);
    std::vector<std::uint8_t> states;
    for (int k = 0; k < 4; ++k) states.push_back(calibration->channels[static_cast<std::size_t>(k)].curveState);
    EXPECT_EQ(states, c.states);
    EXPECT_THAT(calibration->channels[0].curve, Each(40.0F));
    // Held at 100 % by the common load; version 700 sets its curves again unheld.
    EXPECT_THAT(calibration->channels[2].curve, Each(c.version < 700 ? 100.0F : 104.0F));
    // The unmeasured ink keeps its identity; its level spectra were never made.
    if (c.state == 1) {
      EXPECT_TRUE(isIdentity(calibration->channels[1].curve));
      EXPECT_THAT(calibration->levelSpectra[0][128], Each(0.0F));
    } else {
      EXPECT_FALSE(isIdentity(calibration->channels[1].curve));
      // A stored curve still leaves the measured spectra behind.
      EXPECT_GT(calibration->levelSpectra[0][128][0], 0.0F);
    }
    CloseCalibration(std::move(calibration));
    calibration_test::RemoveAllCalibrations();
  }
}

TEST_F(InkCurves, Version700WithoutACurvesFilePrintsThroughIdentityCurves) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(options(kFourInks, 700));
  ASSERT_NE(calibration, nullptr);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(calibration->channels[static_cast<std::size_t>(k)].curveState, 1) << k;
    EXPECT_TRUE(isIdentity(calibration->channels[static_cast<std::size_t>(k)].curve)) << k;
  }
}

TEST_F(InkCurves, ReadCurvesGivesStoredCurvesInLevelUnits) {
  SyntheticCalibration::Options o = options({"Black", "Cyan", "Spot1"}, 700);
  std::unique_ptr<KLT_CLASS_V600> calibration = open(o);
  ASSERT_NE(calibration, nullptr);
  CurveValues curve{};
  // Without a file: the identity in levels.
  calibration->ReadCurves(1, curve);
  EXPECT_FLOAT_EQ(curve[200], 200.0F);
  // Version 700 stores the process inks only: the spot ink's record reads as zeros.
  WriteBytes(CalibrationFolder(o.name) / "curves", curveRecords({{2, constantCurve(40)}, {2, constantCurve(20)}}));
  calibration->ReadCurves(1, curve);
  EXPECT_THAT(curve, Each(51.0F));
  calibration->ReadCurves(2, curve);
  EXPECT_THAT(curve, Each(0.0F));
  // The load takes the missing record as not stored.
  calibration = reopen();
  ASSERT_NE(calibration, nullptr);
  EXPECT_EQ(calibration->channels[2].curveState, 0);
}

// ---- Curve files --------------------------------------------------------------------------------

TEST_F(InkCurves, WrittenCurvesAreInForceAtTheNextLoad) {
  for (std::int32_t version : {681, 700}) {
    SCOPED_TRACE(version);
    std::unique_ptr<KLT_CLASS_V600> calibration = open(options({"Black", "Cyan", "Magenta", "Spot1"}, version));
    ASSERT_NE(calibration, nullptr);
    ASSERT_EQ(calibration->processChannelCount, 3);
    // Cyan gets a stored curve, the others keep what they have.
    std::vector<std::pair<std::uint8_t, CurveValues>> records;
    for (int k = 0; k < calibration->channelCount; ++k)
      records.emplace_back(calibration->channels[static_cast<std::size_t>(k)].curveState,
                           calibration->channels[static_cast<std::size_t>(k)].curve);
    records[0].first = 0;
    records[1] = {2, constantCurve(33)};
    ASSERT_EQ(calibration->WriteCurves(curveRecords(records)), 1) << GetCalibrationError();
    EXPECT_EQ(calibration->channels[1].curveState, 2);

    const std::vector<std::uint8_t> file = ReadBytes(CalibrationFolder("Curves") / "curves");
    // All channels with a flag, or version 700's process inks with their state.
    const std::size_t count = version == 700 ? 3 : 4;
    ASSERT_EQ(file.size(), count * kCurveRecordLength);
    EXPECT_EQ(file[0], 0);
    EXPECT_EQ(file[kCurveRecordLength], version == 700 ? 2 : 1);
    EXPECT_EQ(platform::loadLE<float>(file, kCurveRecordLength + 4), 33.0F);

    calibration = reopen();
    ASSERT_NE(calibration, nullptr);
    EXPECT_EQ(calibration->channels[0].curveState, 0);
    EXPECT_EQ(calibration->channels[1].curveState, 2);
    EXPECT_THAT(calibration->channels[1].curve, Each(33.0F));
    // Without records the ink curves are written as they are.
    calibration->channels[2].curve = constantCurve(12);
    ASSERT_EQ(calibration->WriteCurves({}), 1);
    const std::vector<std::uint8_t> again = ReadBytes(CalibrationFolder("Curves") / "curves");
    ASSERT_EQ(again.size(), file.size());
    EXPECT_TRUE(std::equal(file.begin() + kCurveRecordLength, file.begin() + 2 * kCurveRecordLength,
                           again.begin() + kCurveRecordLength));
    EXPECT_EQ(platform::loadLE<float>(again, 2 * kCurveRecordLength + 4), 12.0F);
    CloseCalibration(std::move(calibration));
    calibration_test::RemoveAllCalibrations();
  }
}

TEST_F(InkCurves, CurveFilesThatCannotBeWrittenAreReported) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(options());
  ASSERT_NE(calibration, nullptr);
  const std::vector<std::uint8_t> records =
      curveRecords({{2, constantCurve(10)}, {2, constantCurve(20)}, {2, constantCurve(30)}, {2, constantCurve(40)}});
  // Too few records change nothing.
  ClearCalibrationError();
  EXPECT_EQ(calibration->WriteCurves(std::span(records).first(3 * kCurveRecordLength)), 0);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("4 curves are needed, 3 were given"));
  EXPECT_EQ(calibration->channels[0].curveState, 0);
  EXPECT_FALSE(std::filesystem::exists(CalibrationFolder("Curves") / "curves"));
  // A folder that is gone: reported, and the curves taken stay in the object.
  calibration->folder = (CalibrationFolder("Curves") / "gone").string();
  ClearCalibrationError();
  EXPECT_EQ(calibration->WriteCurves(records), 0);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("Cannot write file 'curves'"));
  EXPECT_EQ(calibration->channels[3].curveState, 2);
  EXPECT_THAT(calibration->channels[3].curve, Each(40.0F));
  ClearCalibrationError();
  EXPECT_EQ(calibration->WriteSpotCurves(records), 0);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("Cannot write file 'spot_curves'"));
}

TEST_F(InkCurves, SpotCurvesAreWrittenPerDeviceInkAndLoaded) {
  // Five device inks in four channels.
  std::unique_ptr<KLT_CLASS_V600> calibration = open(options({"Black", "Cyan", "Magenta", "Yellow", "Light Cyan"}));
  ASSERT_NE(calibration, nullptr);
  std::vector<std::pair<std::uint8_t, CurveValues>> records;
  for (int j = 0; j < 5; ++j) records.emplace_back(0, constantCurve(10.0F * static_cast<float>(j + 1)));
  const std::vector<std::uint8_t> bytes = curveRecords(records);
  ClearCalibrationError();
  EXPECT_EQ(calibration->WriteSpotCurves(std::span(bytes).first(4 * kCurveRecordLength)), 0);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("5 curves are needed"));
  ASSERT_EQ(calibration->WriteSpotCurves(bytes), 1);
  EXPECT_EQ(ReadBytes(CalibrationFolder("Curves") / "spot_curves"), bytes);
  calibration = reopen();
  ASSERT_NE(calibration, nullptr);
  EXPECT_THAT(calibration->spotInkCurves[0], Each(10.0F));
  EXPECT_THAT(calibration->spotInkCurves[4], Each(50.0F));
}

// ---- What the curve dialogs draw ----------------------------------------------------------------

TEST_F(InkCurves, SamplesOfMeasuredAndInForceCurves) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(options(kFourInks, 681, 1));
  ASSERT_NE(calibration, nullptr);
  std::array<float, 5> xs{}, ys{};
  // Unmeasured: the identity.
  calibration->GetInkCurveSamples(0, 5, xs, ys);
  EXPECT_THAT(xs, ElementsAre(0, 63, 127, 191, 255));
  EXPECT_THAT(ys, ElementsAre(FloatNear(0, 1e-3), FloatNear(63, 1e-3), FloatNear(127, 1e-3), FloatNear(191, 1e-3),
                              FloatNear(255, 1e-3)));
  // Measured: the measured curve, whatever curve is in force.
  measureGrey(*calibration, 0, evenGrey());
  calibration->channels[0].curve = constantCurve(20);
  CurveValues measured{};
  calibration->GetInkLabCurve(0, measured);
  calibration->GetInkCurveSamples(0, 5, {}, ys);
  EXPECT_FLOAT_EQ(ys[2], 255 * measured[127] / 100);
  calibration->GetLinearCurveSamples(0, 3, xs, ys);
  EXPECT_THAT(std::span(ys).first(3), Each(51.0F));
  EXPECT_THAT(std::span(xs).first(3), ElementsAre(0, 127, 255));
}

TEST_F(InkCurves, DensityCurveOfMeasuredAndUnmeasuredInks) {
  std::unique_ptr<KLT_CLASS_V600> calibration = open(options(kFourInks, 681, 1));
  ASSERT_NE(calibration, nullptr);
  std::array<float, 25> xs{}, ys{};
  EXPECT_EQ(calibration->GetInkDensityCurve(0, xs, ys), 0);
  EXPECT_EQ(xs[0], 255);
  EXPECT_EQ(xs[1], 242);
  EXPECT_EQ(xs[19], 17);
  EXPECT_EQ(xs[24], 0);
  for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(ys[i], 255 - xs[i]) << i;
  // Measured: the lightness from the darkest patch (0) to the paper (255).
  measureGrey(*calibration, 0, evenGrey());
  EXPECT_EQ(calibration->GetInkDensityCurve(0, xs, ys), 25);
  EXPECT_FLOAT_EQ(ys[0], 0);
  EXPECT_FLOAT_EQ(ys[24], 255);
  EXPECT_TRUE(std::is_sorted(ys.begin(), ys.end()));
}

}  // namespace
