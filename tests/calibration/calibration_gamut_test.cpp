// The calibration's gamut on synthetic measured folders: written at once by versions 600
// and 610, computed on the worker thread from version 620 on with progress, stop, close
// and a refusal while one runs; the hybrid gamut table; recomputing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_variants.h"
#include "foundation/gamut/calibration_progress.h"
#include "foundation/gamut/gamut_file.h"
#include "foundation/inks/ink_table.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using calibration_test::CalibrationFolder;
using calibration_test::ReadBytes;
using calibration_test::SnapshotFolder;
using calibration_test::SyntheticCalibration;
using ::testing::HasSubstr;
using ::testing::Not;

class CalibrationGamut : public calibration_test::CalibrationFolderTest {
 protected:
  void SetUp() override {
    CalibrationFolderTest::SetUp();
    ResetCalibrationProgress();
  }
  void TearDown() override {
    for (auto& object : objects) CloseCalibration(std::move(object));
    CalibrationFolderTest::TearDown();
  }

  // A synthetic calibration at `state` (4: the page of `grid` measured) under `name`.
  KLT_CLASS& Open(std::int32_t version, std::int32_t state, int grid, std::string name = "Gamut",
                  std::vector<std::string> inks = {"Black", "Cyan", "Magenta", "Yellow"}) {
    SyntheticCalibration::Options options;
    options.name = name;
    options.version = version;
    options.state = state;
    options.inks = std::move(inks);
    options.calibrationPageGrid = grid;
    SyntheticCalibration::Write(options);
    objects.push_back(OpenCalibration(name, 4));
    if (!objects.back()) throw std::runtime_error(GetCalibrationError());
    return *objects.back();
  }

  // Polls the progress as the dialogs do until the computation has ended; a full
  // computation under the sanitizers takes longer than the usual deadline.
  static int WaitForEnd(KLT_CLASS& object) {
    int percent = 0;
    int status = kProgressBusy;
    test_support::WaitFor([&] { return (status = object.GetProgress(percent)) != kProgressBusy; },
                          std::chrono::minutes(3));
    return status;
  }

  static CalibrationParms StoredParms(const std::string& name) {
    return ReadCalibrationParmsFile(ReadBytes(CalibrationFolder(name) / "parms")).value();
  }

  std::vector<std::unique_ptr<KLT_CLASS>> objects;
};

TEST_F(CalibrationGamut, VersionsSixHundredAndSixTenWriteTheMeasuredSamplesAtOnce) {
  for (std::int32_t version : {600, 610}) {
    SCOPED_TRACE(version);
    KLT_CLASS& object = Open(version, 4, 4, "V" + std::to_string(version));
    ASSERT_EQ(object.RunStep(5, 0), 1) << GetCalibrationError();
    EXPECT_EQ(StoredParms(object.name).state, 5);
    platform::Result<GamutRecord> gamut = ReadGamutFile((CalibrationFolder(object.name) / "gamut").string());
    ASSERT_TRUE(gamut) << gamut.error();
    EXPECT_EQ(gamut->samplesPerSide, 4);
    EXPECT_EQ(gamut->sampleCount, 64);
    EXPECT_TRUE(gamut->grid.empty());
    // The white corner is the paper: light and nearly neutral.
    const GamutSample& white = gamut->samples.back();
    EXPECT_GT(white.L, 85.0F);
  }
}

TEST_F(CalibrationGamut, AnIncompletePageIsRefusedAndNothingIsWritten) {
  struct Case {
    std::int32_t version;
    const char* fault;
    int expected;
  };
  const Case cases[] = {
      {600, "unmeasured", -3}, {681, "unmeasured", -3}, {700, "unmeasured", -3},
      {600, "missing colour", -4}, {681, "missing colour", -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.fault);
    KLT_CLASS& object = Open(c.version, 4, 3, "Page" + std::to_string(c.version) + c.fault);
    for (PatchRecord& record : object.calibrationPage.records) {
      if (record.kind() != kPatchColour) continue;
      if (std::string(c.fault) == "unmeasured") record.setMeasured(false);
      else record.setRgb(1, 2, 3);
      break;
    }
    auto before = SnapshotFolder(CalibrationFolder(object.name));
    EXPECT_EQ(object.RunStep(5, 0), c.expected);
    EXPECT_EQ(SnapshotFolder(CalibrationFolder(object.name)), before);
    EXPECT_LT(object.parms.state, 5);
  }
}

TEST_F(CalibrationGamut, TheBackgroundStepComputesWritesAndStoresStateFive) {
  KLT_CLASS& object = Open(681, 4, 3);
  ASSERT_EQ(object.RunStep(5, 0), 0) << GetCalibrationError();
  ASSERT_EQ(WaitForEnd(object), kProgressDone) << GetCalibrationError();
  int percent = 0;
  object.GetProgress(percent);
  EXPECT_EQ(percent, 100);
  EXPECT_EQ(StoredParms(object.name).state, 5);
  EXPECT_EQ(StoredParms(object.name).outOfGamutSearchMode, 1);
  platform::Result<GamutRecord> gamut = ReadGamutFile((CalibrationFolder(object.name) / "gamut").string());
  ASSERT_TRUE(gamut) << gamut.error();
  EXPECT_EQ(gamut->kind, kComputedGamut);
  EXPECT_FALSE(gamut->grid.empty());
}

TEST_F(CalibrationGamut, AMixingCalibrationComputesItsChannelGamut) {
  KLT_CLASS& object = Open(700, 4, 3, "Mixing", {"Black", "Cyan", "Magenta"});
  ASSERT_EQ(object.channelCount, 3);
  ASSERT_EQ(object.RunStep(5, 0), 0) << GetCalibrationError();
  ASSERT_EQ(WaitForEnd(object), kProgressDone) << GetCalibrationError();
  EXPECT_EQ(StoredParms(object.name).state, 5);
  EXPECT_TRUE(fs::exists(CalibrationFolder(object.name) / "mix_parms"));
  platform::Result<GamutRecord> gamut = ReadGamutFile((CalibrationFolder(object.name) / "gamut").string());
  ASSERT_TRUE(gamut) << gamut.error();
  EXPECT_EQ(gamut->kind, kChannelGamut);
  EXPECT_EQ(gamut->sampleCount, 2 * 27);
}

// A chart of four levels per ink holds no sample between the paper and an ink's first
// level, so the hull test of the samples calls every light tint outside; the tints are
// still printed by the chart's combinations, and an ink's light tint separates into that
// ink alone, not into a darker colour with black.
TEST_F(CalibrationGamut, LightTintsOfEveryInkSeparateWithoutBlackOnAFourLevelChart) {
  const std::vector<std::string> inks = {"Black", "Cyan", "Magenta", "Yellow"};
  Open(700, 4, 4, "Tints", inks);
  ASSERT_EQ(objects.back()->RunStep(5, 0), 0) << GetCalibrationError();
  ASSERT_EQ(WaitForEnd(*objects.back()), kProgressDone) << GetCalibrationError();
  CloseCalibration(std::move(objects.back()));
  objects.back() = OpenCalibration("Tints", 4);
  ASSERT_NE(objects.back(), nullptr) << GetCalibrationError();
  KLT_CLASS& calibration = *objects.back();

  // The channel that prints each ink position.
  std::vector<int> channelOf(inks.size(), -1);
  int black = -1;
  for (int c = 0; c < calibration.channelCount; ++c) {
    const InkChannel& channel = calibration.channels[static_cast<std::size_t>(c)];
    channelOf[channel.toneInks[0]] = c;
    if (channel.group == kHueAchromatic) black = c;
  }
  ASSERT_EQ(black, 0);

  const simulation::PrintingModel model(calibration_test::InkIdsOf(inks));
  for (int position = 1; position < static_cast<int>(inks.size()); ++position)
    for (std::uint8_t amount : {12, 24, 40, 64}) {
      float L = 0, a = 0, b = 0;
      PatchSpectrumToLab(model.PrintInk(position, amount), L, a, b);
      std::array<std::uint8_t, 4> separated{};
      calibration.LabToInks(L, a, b, separated);
      const std::size_t own = static_cast<std::size_t>(channelOf[static_cast<std::size_t>(position)]);
      const std::string tint = inks[static_cast<std::size_t>(position)] + " " + std::to_string(amount);
      // Between grid points a trace of the greyer neighbours' ink is left, never more.
      EXPECT_LE(int{separated[0]}, 2) << tint;
      for (std::size_t c = 1; c < separated.size(); ++c)
        if (c != own) {
          EXPECT_LT(int{separated[c]}, int{separated[own]}) << tint;
        }
    }
}

// A stop asked for with step 0 (every class from 620, the mixing class too) ends the
// computation as cancelled: no gamut, the state stays 4.
TEST_F(CalibrationGamut, AStopLeavesNoGamutAndStateFour) {
  for (std::int32_t version : {681, 700}) {
    SCOPED_TRACE(version);
    KLT_CLASS& object = Open(version, 4, 3, "Stop" + std::to_string(version));
    ASSERT_EQ(object.RunStep(5, 0), 0) << GetCalibrationError();
    EXPECT_EQ(object.RunStep(0, 0), 1);
    EXPECT_EQ(WaitForEnd(object), kProgressCancelled);
    EXPECT_FALSE(fs::exists(CalibrationFolder(object.name) / "gamut"));
    EXPECT_EQ(StoredParms(object.name).state, 4);
    EXPECT_EQ(object.parms.state, 4);
  }
}

TEST_F(CalibrationGamut, ASecondComputationIsRefusedWhileOneRuns) {
  KLT_CLASS& first = Open(681, 4, 3, "First");
  KLT_CLASS& second = Open(681, 4, 3, "Second");
  ASSERT_EQ(first.RunStep(5, 0), 0);
  EXPECT_EQ(second.RunStep(5, 0), kGamutBusy);
  EXPECT_EQ(second.Recompute(), kGamutBusy);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("running"));
  EXPECT_EQ(WaitForEnd(first), kProgressDone);

  // Once it has ended the next one runs.
  ASSERT_EQ(second.RunStep(5, 0), 0) << GetCalibrationError();
  EXPECT_EQ(WaitForEnd(second), kProgressDone);
}

TEST_F(CalibrationGamut, ClosingStopsTheComputationAndFreesTheProcessForTheNext) {
  Open(681, 4, 3, "Closed");
  ASSERT_EQ(objects.back()->RunStep(5, 0), 0);
  CloseCalibration(std::move(objects.back()));
  EXPECT_EQ(GetCalibrationProgress().status.load(), kProgressCancelled);
  EXPECT_FALSE(fs::exists(CalibrationFolder("Closed") / "gamut"));

  KLT_CLASS& next = Open(681, 4, 3, "Next");
  ASSERT_EQ(next.RunStep(5, 0), 0) << GetCalibrationError();
  EXPECT_EQ(WaitForEnd(next), kProgressDone);
}

TEST_F(CalibrationGamut, RecomputeRerunsItsStepAndEndsDone) {
  struct Case {
    std::int32_t version;
    int expected;
    std::int32_t state;  // after the rerun
  };
  // 620 reruns the gamut step in the background; later classes the density-test step,
  // which takes a finished calibration back to step 2.
  for (const Case& c : {Case{620, 0, 5}, Case{681, 1, 2}, Case{700, 1, 2}, Case{600, 0, 5}}) {
    SCOPED_TRACE(c.version);
    KLT_CLASS& object = Open(c.version, 5, 3, "Re" + std::to_string(c.version));
    EXPECT_EQ(object.Recompute(), c.expected) << GetCalibrationError();
    if (c.version == 620) {
      EXPECT_EQ(WaitForEnd(object), kProgressDone);
    }
    if (c.version == 681 || c.version == 700) {
      int percent = 0;
      EXPECT_EQ(object.GetProgress(percent), kProgressDone);
    }
    EXPECT_EQ(StoredParms(object.name).state, c.state);
  }
}

TEST_F(CalibrationGamut, TheHybridGamutListsThePredictedColourOfEveryGridColour) {
  KLT_CLASS_V600& object = dynamic_cast<KLT_CLASS_V600&>(Open(681, 5, 9, "Hybrid"));
  ASSERT_EQ(object.WriteHybridGamut(9), 1) << GetCalibrationError();
  std::vector<std::uint8_t> bytes = ReadBytes(CalibrationFolder("Hybrid") / "hybrid_gamut");
  std::string text(bytes.begin(), bytes.end());
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 10u + 729u);
  EXPECT_EQ(lines[2], "!   GAMUT data for Synthetic printer - Hybrid");
  EXPECT_EQ(lines[4], "!   Data per Color:   9");
  EXPECT_THAT(lines[7], HasSubstr("!   Creation date: "));
  EXPECT_EQ(lines[10].substr(0, 24), "      0 RGB   0   0   0 ");
  EXPECT_EQ(lines.back().substr(0, 24), "    728 RGB 255 255 255 ");
  EXPECT_EQ(lines[11].substr(0, 24), "      1 RGB   0   0  31 ");
  // White prints no ink: the paper, light and nearly neutral.
  float x = 0, y = 0, Y = 0, L = 0, a = 0, b = 0;
  char rgb[4], xyY[4];
  int index = 0, r = 0, g = 0, bl = 0;
  ASSERT_EQ(std::sscanf(lines.back().c_str(), "%d %3s %d %d %d %3s %f %f %f LAB%f%f%f", &index, rgb, &r, &g, &bl, xyY,
                        &x, &y, &Y, &L, &a, &b),
            12);
  EXPECT_GT(L, 85.0F);
  EXPECT_GT(Y, 60.0F);

  // A colour the page lacks is left out, not read from beyond the page.
  for (PatchRecord& record : object.calibrationPage.records)
    if (record.kind() == kPatchColour && record.rgb() == std::array<std::uint8_t, 3>{0, 0, 31}) record.setKind(kPatchPaper);
  ASSERT_EQ(object.WriteHybridGamut(9), 1);
  bytes = ReadBytes(CalibrationFolder("Hybrid") / "hybrid_gamut");
  text.assign(bytes.begin(), bytes.end());
  EXPECT_THAT(text, Not(HasSubstr("      1 RGB")));
  EXPECT_THAT(text, HasSubstr("      2 RGB   0   0  63 "));
}

}  // namespace
