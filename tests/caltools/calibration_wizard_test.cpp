/*
 * Tests CalibrationWizard's logic without widgets, on a RecordingCalibration that keeps its data
 * in memory and logs each overridden call as text. Open backs up the files and applies the detail
 * preset's grid. The working step then governs what Enables allows, and StoreSettings writes the
 * ink limit and UCR choice and runs steps. The free functions for detail presets and extra-black
 * ramps are checked with worked numbers. The last tests cover a failing step, Cancel after a swap
 * of objects, and reopening after a reading.
 */
#include "caltools/wizard/calibration_wizard.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace caltools {
namespace {

// A calibration held in memory that records what the wizard asks of it.
class RecordingCalibration : public KLT_CLASS {
 public:
  // Builds a density test of inks + 1 rows of 25 records, puts each ink's header in row ink + 1
  // with limit 60 + ink, and leaves every ink sampled (curveState 0).
  explicit RecordingCalibration(int inks, int state = 0) {
    name = "Wizard";
    version = 700;
    channelCount = inks;
    parms.state = state;
    densityTest.header.stepsPerRow = 25;
    densityTest.header.rows = inks + 1;
    densityTest.records.resize(static_cast<std::size_t>(25 * (inks + 1)));
    for (int ink = 0; ink < inks; ++ink) {
      densityTest.record(ink + 1, 0)->makeInkHeader(60 + ink, 0, "Ink");
      channels[static_cast<std::size_t>(ink)].curveState = 0;
    }
  }

  // Backup, restore and each step are logged in call order, so tests can compare the exact
  // sequence.
  int BackupFiles() override { calls.push_back("backup"); return 1; }
  int RestoreBackup() override { calls.push_back("restore"); return 1; }
  int RunStep(int step, std::uint8_t) override {
    calls.push_back("step " + std::to_string(step));
    // Returns -1 only for failingStep.
    return step == failingStep ? -1 : 1;
  }
  // Logged as "grid <size>x<perRow>", and the size is stored in parms.gridSize, so the wizard
  // reads back what it set.
  int SetGridSize(int gridSize, int perRow) override {
    calls.push_back("grid " + std::to_string(gridSize) + "x" + std::to_string(perRow));
    parms.gridSize = gridSize;
    return 1;
  }
  // Sample i of an ink is i + ink, so higher inks have larger samples; ink 2's largest is the 257
  // the custom maximum test uses.
  void GetLinearCurveSamples(int ink, int count, std::span<float>, std::span<float> ys) override {
    for (int i = 0; i < count; ++i) ys[static_cast<std::size_t>(i)] = static_cast<float>(i + ink);
  }
  // Keeps a copy of the whole curve buffer the wizard writes.
  int WriteCurves(std::span<const std::uint8_t> records) override {
    written.assign(records.begin(), records.end());
    return 1;
  }

  std::vector<std::string> calls;
  std::vector<std::uint8_t> written;
  // -100 is never a step number, so by default no step fails.
  int failingStep = -100;
};

TEST(CalibrationWizardTest, DetailPresetsFollowGridAndPageWidth) {
  struct Case {
    int detail, pageWidth;
    DetailPreset expected;
  };
  // Each preset is {gridSize, patchesPerRow, xSize, ySize}. Detail 2 changes layout between 601 mm
  // and 600 mm, and detail 7 falls back to detail 1's preset.
  const Case cases[] = {
      {0, 1000, {4, 16, 22, 16}}, {1, 1000, {5, 25, 20, 16}}, {2, 601, {6, 36, 16, 16}},
      {2, 600, {6, 18, 20, 14}},  {3, 1000, {7, 28, 18, 13}}, {4, 1000, {9, 27, 18, 12}},
      {7, 1000, {5, 25, 20, 16}}, {1, 400, {5, 25, 15, 16}},  // trunc(400 / 26)
  };
  for (const Case& c : cases) {
    const DetailPreset got = DetailPresetFor(c.detail, c.pageWidth);
    EXPECT_EQ(got.gridSize, c.expected.gridSize) << c.detail << " at " << c.pageWidth;
    EXPECT_EQ(got.patchesPerRow, c.expected.patchesPerRow) << c.detail << " at " << c.pageWidth;
    EXPECT_EQ(got.xSize, c.expected.xSize) << c.detail << " at " << c.pageWidth;
    EXPECT_EQ(got.ySize, c.expected.ySize) << c.detail << " at " << c.pageWidth;
  }
}

TEST(CalibrationWizardTest, OpeningBacksUpAndSetsTheGridFromTheDetail) {
  RecordingCalibration calibration(6, 2);
  calibration.parms.gridSize = 8;  // no preset: opens as "Low"
  calibration.parms.rgbInkLimit = 260;
  // A ucrChoice of 0x0302 opens with ucrLevel 2.
  calibration.parms.ucrChoice = 0x0302;
  calibration.calibrationPage.header.columns = 26;
  calibration.calibrationPage.header.rows = 10;
  CalibrationWizard wizard(calibration, 1000);
  wizard.Open();

  // Open backs up first, then sets the grid of the preset it fell back to: 5 by 25.
  EXPECT_EQ(calibration.calls, (std::vector<std::string>{"backup", "grid 5x25"}));
  EXPECT_EQ(wizard.detail(), 1);
  EXPECT_EQ(wizard.workingStep(), 2);
  EXPECT_EQ(wizard.inkLimitText, "260");
  EXPECT_EQ(wizard.ucrLevel, 2);
  EXPECT_EQ(wizard.TotalSizeText(), "Total size 561x170 mm");  // (20+1)*26+15, (16+1)*10
  EXPECT_EQ(wizard.MaximumWidthText(), "Maximum printing witdh 1000 mm");
  EXPECT_EQ(wizard.TitleText(), "Calibration Wizard (V 7.00)");
  // Out-of-range sizes are refused and leave the x size at the preset's 20.
  EXPECT_FALSE(wizard.SetXSize(51));
  EXPECT_FALSE(wizard.SetYSize(0));
  EXPECT_EQ(wizard.xSize(), 20);
}

TEST(CalibrationWizardTest, EnablesFollowTheWorkingStepForEveryInk) {
  // Sixteen inks check the enables of every row, not just the first few.
  RecordingCalibration calibration(16);
  calibration.channels[15].curveState = 1;  // a linear ink has no maximum density to edit
  CalibrationWizard wizard(calibration, 1000);
  wizard.Open();

  // At step 0 everything is enabled; ink 0 has no extra-black field.
  WizardEnables atZero = wizard.Enables();
  EXPECT_TRUE(atZero.printDensityTest && atZero.readDensityTest && atZero.colourPage && atZero.chartSettings);
  for (int ink = 0; ink < 16; ++ink) {
    EXPECT_EQ(atZero.maxDensity[ink], ink != 15) << ink;
    EXPECT_TRUE(atZero.mixing[ink]) << ink;
    EXPECT_EQ(atZero.extraBlack[ink], ink != 0) << ink;
  }

  struct Case {
    int step;
    bool printDensity, readDensity, colourPage, settings, mixing;
  };
  const Case cases[] = {{1, true, true, true, true, false},   {2, false, true, true, true, false},
                        {3, false, false, true, false, false}, {4, false, false, false, false, false},
                        {5, false, false, false, false, false}, {5, false, false, false, false, false}};
  for (const Case& c : cases) {
    // Each LockStep moves the working step up by one and stops at 5; ink 14 stands for a sampled
    // ink with extra black.
    wizard.LockStep();
    const WizardEnables e = wizard.Enables();
    EXPECT_EQ(wizard.workingStep(), c.step);
    EXPECT_EQ(e.printDensityTest, c.printDensity) << c.step;
    EXPECT_EQ(e.readDensityTest, c.readDensity) << c.step;
    EXPECT_EQ(e.colourPage, c.colourPage) << c.step;
    EXPECT_EQ(e.chartSettings, c.settings) << c.step;
    EXPECT_EQ(e.mixing[14], c.mixing) << c.step;
    EXPECT_EQ(e.extraBlack[14], c.settings) << c.step;
    EXPECT_EQ(e.maxDensity[14], c.settings) << c.step;
  }
  // Seven unlocks from 5 stop at 0.
  for (int i = 0; i < 7; ++i) wizard.UnlockStep();
  EXPECT_EQ(wizard.workingStep(), 0);
}

TEST(CalibrationWizardTest, ExtraBlackRampsAndStoredValues) {
  // Levels 40 put the middle x at 255 * 60 / 100 = 153, and density 50 puts the top y at trunc(255
  // * 50 / 100) = 127; levels 0 leave the middle x at 255.
  EXPECT_EQ(ExtraBlackRampFor(40, 50), (ExtraBlackRamp{{0, 153, 255}, {0, 0, 127}}));
  EXPECT_EQ(ExtraBlackRampFor(0, 100), (ExtraBlackRamp{{0, 255, 255}, {0, 0, 255}}));

  RecordingCalibration calibration(4);
  CalibrationWizard wizard(calibration, 1000);
  wizard.Open();
  wizard.StoreExtraBlackLevels("40");
  // StoreExtraBlack(n, ...) sets extraBlackDensities[n - 1]; values are held to 0..100, so "-5"
  // stores 0.
  wizard.StoreExtraBlack(2, "50");
  wizard.StoreExtraBlack(3, "250");  // clamped
  wizard.StoreExtraBlack(1, "-5");
  EXPECT_EQ(calibration.parms.extraBlackLevels, 40);
  EXPECT_EQ(calibration.parms.extraBlackDensities[1], 50);
  EXPECT_EQ(calibration.parms.extraBlackDensities[2], 100);
  EXPECT_EQ(calibration.parms.extraBlackDensities[0], 0);
  // RampOf(2) combines the stored levels 40 with ink 2's density 50.
  EXPECT_EQ(wizard.RampOf(2), (ExtraBlackRamp{{0, 153, 255}, {0, 0, 127}}));
}

TEST(CalibrationWizardTest, MaximumDensityTextsAndCurveEdits) {
  RecordingCalibration calibration(3);
  // curveState values 0, 1 and 2 are shown as Sampled, Linear and Custom.
  calibration.channels[1].curveState = 1;
  calibration.channels[2].curveState = 2;
  CalibrationWizard wizard(calibration, 1000);
  wizard.Open();
  EXPECT_EQ(LinearisationLabel(wizard.curveBlock(0).type), "Sampled");
  EXPECT_EQ(LinearisationLabel(wizard.curveBlock(1).type), "Linear");
  EXPECT_EQ(LinearisationLabel(wizard.curveBlock(2).type), "Custom");
  EXPECT_EQ(wizard.MaxDensityText(0), "60");   // from the density table
  EXPECT_EQ(wizard.MaxDensityText(1), "100");  // linear
  EXPECT_EQ(wizard.MaxDensityText(2), "100");  // custom: largest sample 257 -> trunc(25750) / 255

  // Text with a space and a percent sign still stores 73.
  wizard.StoreMaxDensity(0, "73 %");
  EXPECT_EQ(wizard.MaxDensityText(0), "73");

  CurveBlock edited;
  edited.type = 2;
  // A custom curve of all 127.9 is applied to ink 2, which updates the shown maximum and writes
  // every curve block.
  edited.values.fill(127.9f);
  wizard.ApplyCurveEdit(2, edited);
  EXPECT_EQ(wizard.MaxDensityText(2), "50");  // trunc(127.5 * 100) / 255
  // There are 16 blocks of 1280 bytes: a type byte at the start of each block and float samples
  // from offset 4, scaled by 100 / 255.
  ASSERT_EQ(calibration.written.size(), 16u * 1280u);
  // Rebuilds a float from four bytes taken low byte first.
  const auto floatAt = [&](std::size_t offset) {
    std::uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(calibration.written[offset + b]) << (8 * b);
    return std::bit_cast<float>(bits);
  };
  EXPECT_EQ(calibration.written[1 * 1280], 1);
  EXPECT_EQ(calibration.written[2 * 1280], 2);
  EXPECT_FLOAT_EQ(floatAt(2 * 1280 + 4), 127.9f * 100.0f / 255.0f);
  // Sample 255 of the sampled ink 0 is 255, scaled to 100.
  EXPECT_FLOAT_EQ(floatAt(0 * 1280 + 4 + 4 * 255), 255.0f * 100.0f / 255.0f);
  // Blocks past the third ink stay zero.
  EXPECT_EQ(calibration.written[3 * 1280], 0);
  EXPECT_FLOAT_EQ(floatAt(3 * 1280 + 4), 0.0f);
}

TEST(CalibrationWizardTest, OkStoresInkLimitAndUcrAndRunsTheSteps) {
  test_support::ScratchFolder data;
  test_support::ScratchFolder program;
  // A 1024-byte curve file, zero except for the float 0.5 at sample 10, placed under the program
  // folder.
  std::string curve(1024, '\0');
  const std::uint32_t half = std::bit_cast<std::uint32_t>(0.5f);
  std::memcpy(curve.data() + 4 * 10, &half, 4);
  program.writeFile("Curves/UCR/10-Gamma2+70", curve);

  struct Case {
    const char* what;
    int state, lockSteps, ucrLevel;
    bool curvePresent;
    std::int32_t expectedFlags;
    float expectedSample10;
    std::vector<std::string> steps;
  };
  // The steps run depend on the state: from step 0, steps 1 and 2 run before step 0, and from step
  // 4 only step 0 runs. Without the curve file the flags differ and sample 10 stays 0; level 0
  // stores no curve name.
  const Case cases[] = {
      {"level 3 with its curve", 0, 0, 3, true, 0x0303, 0.5f, {"step 1", "step 2", "step 0"}},
      {"level 3 without a curve", 0, 0, 3, false, 0x0300, 0.0f, {"step 1", "step 2", "step 0"}},
      {"no UCR", 4, 0, 0, true, 0x0000, 0.0f, {"step 0"}},
      {"reopened step keeps the made level", 4, -1, 0, true, 0x0500, 0.0f, {"step 0"}},
  };
  for (const Case& c : cases) {
    // The file is hidden by renaming it and renamed back after the case, so later cases see the
    // same folder.
    if (!c.curvePresent) std::filesystem::rename(program.path() / "Curves/UCR/10-Gamma2+70", program.path() / "x");
    RecordingCalibration calibration(4, c.state);
    calibration.parms.ucrChoice = 0x0501;
    CalibrationWizard wizard(calibration, 1000);
    wizard.Open();
    // lockSteps -1 unlocks once from step 4, so the working step falls behind the calibration's
    // step.
    if (c.lockSteps < 0) wizard.UnlockStep();
    wizard.ucrLevel = c.ucrLevel;
    // Only the leading digits count: "240abc" stores 240.
    wizard.inkLimitText = "240abc";
    // Open's backup and grid calls are cleared, so only the steps StoreSettings runs are compared.
    calibration.calls.clear();
    EXPECT_EQ(wizard.StoreSettings(data.path(), program.path()), 1) << c.what;
    EXPECT_EQ(calibration.parms.rgbInkLimit, 240) << c.what;
    EXPECT_EQ(calibration.parms.ucrChoice, c.expectedFlags) << c.what;
    EXPECT_EQ(calibration.parms.UcrCurveNameText(), c.ucrLevel ? "10-Gamma2+70" : "") << c.what;
    EXPECT_EQ(calibration.parms.UcrCurve[10], c.expectedSample10) << c.what;
    EXPECT_EQ(calibration.calls, c.steps) << c.what;
    if (!c.curvePresent) std::filesystem::rename(program.path() / "x", program.path() / "Curves/UCR/10-Gamma2+70");
  }
}

TEST(CalibrationWizardTest, FailingDensityStepKeepsTheDialogOpenAndCancelRestores) {
  RecordingCalibration calibration(4);
  CalibrationWizard wizard(calibration, 1000);
  wizard.Open();
  // With step 1 failing, StoreSettings returns a negative value and runs no later step.
  calibration.failingStep = 1;
  calibration.calls.clear();
  EXPECT_LT(wizard.StoreSettings("/nonexistent", "/nonexistent"), 0);
  EXPECT_EQ(calibration.calls, (std::vector<std::string>{"step 1"}));

  calibration.failingStep = 2;  // nothing measured yet: not a fault of OK
  EXPECT_EQ(wizard.StoreSettings("/nonexistent", "/nonexistent"), 1);

  // After ReplaceCalibration, Cancel restores through the new object, not the one the wizard was
  // opened with.
  RecordingCalibration reopened(4, 2);
  wizard.ReplaceCalibration(reopened);
  wizard.Cancel();
  EXPECT_EQ(reopened.calls, (std::vector<std::string>{"restore"}));
}

TEST(CalibrationWizardTest, ReopenAfterADensityReadingSwapsTheHeldObjectOnlyWhenItOpens) {
  auto lent = std::make_unique<RecordingCalibration>(4, 0);
  RecordingCalibration* original = lent.get();
  // held owns the object the wizard works on; ReopenAfterReading may replace it.
  std::unique_ptr<KLT_CLASS> held = std::move(lent);
  CalibrationWizard wizard(*held, 1000);
  wizard.Open();
  std::vector<std::string> opened;
  std::vector<KLT_CLASS*> closed;
  // Records the pointer; the object itself is destroyed when the parameter goes out of scope.
  const auto close = [&](std::unique_ptr<KLT_CLASS> object) { closed.push_back(object.get()); };

  // Not there any more: the old object stays held for Cancel, only Cancel is usable.
  EXPECT_FALSE(wizard.ReopenAfterReading(
      held, [&](std::string_view name) { opened.emplace_back(name); return std::unique_ptr<KLT_CLASS>(); }, close));
  EXPECT_EQ(held.get(), original);
  EXPECT_TRUE(closed.empty());
  // A failed reopen leaves every enable false, so only Cancel is usable.
  EXPECT_EQ(wizard.Enables(), WizardEnables{});
  wizard.Cancel();
  // Cancel still restores through the old object.
  EXPECT_EQ(original->calls.back(), "restore");

  // Opened again: the new object is held and worked on, the old one closed after.
  auto fresh = std::make_unique<RecordingCalibration>(4, 2);
  // The new object's ink 0 is linear, so a reload of the curve blocks can be seen.
  fresh->channels[0].curveState = 1;
  RecordingCalibration* freshRaw = fresh.get();
  EXPECT_TRUE(wizard.ReopenAfterReading(
      held, [&](std::string_view name) { opened.emplace_back(name); return std::unique_ptr<KLT_CLASS>(std::move(fresh)); },
      close));
  // Both attempts opened the calibration by its name.
  EXPECT_EQ(opened, (std::vector<std::string>{"Wizard", "Wizard"}));
  EXPECT_EQ(held.get(), freshRaw);
  EXPECT_EQ(closed, (std::vector<KLT_CLASS*>{original}));
  EXPECT_EQ(&wizard.calibration(), freshRaw);
  EXPECT_EQ(wizard.curveBlock(0).type, 1);  // curve blocks reloaded from the new object
  // After a successful reopen, OK is enabled again.
  EXPECT_TRUE(wizard.Enables().ok);
}

}  // namespace
}  // namespace caltools
