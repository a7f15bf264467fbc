// The colour calibration page dialog without widgets: the chip kept within the paper and
// its limits, the scan format, calibrations that do or do not open, and what OK does to
// the calibration (grid size, under-colour-removal curve, steps 3 and 4).

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <map>

#include "app/test_pages/colour_calibration_logic.h"
#include "calibration/store/calibration_store.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/scratch_folder.h"

namespace {

using test_pages::ColourCalibrationPageLogic;

// Records what one calibration was asked during a test, kept per calibration name in the fixture's
// map: how often it was destroyed, each patches-per-row value, each grid queried, the last grid
// size stored and the steps run, in order.
struct CalibrationLog {
  int closed = 0;
  std::vector<int> divisors;
  std::vector<int> grids;
  int gridSize = 0;
  std::vector<int> steps;
};

// A calibration whose patch grid is given, recording what the dialog asks of it.
class FakePageCalibration : public KLT_CLASS {
 public:
  // Holds the log by reference; std::map keeps each entry's address while other names are added,
  // so the reference stays valid until the map is cleared.
  FakePageCalibration(CalibrationLog& log, int columns, int rows) : log_(log), columns_(columns), rows_(rows) {}
  // Counting destructions lets the tests see when the logic closes a calibration it opened.
  ~FakePageCalibration() override { ++log_.closed; }
  void SetPatchesPerRow(int count) override { log_.divisors.push_back(count); }
  // Reports the same columns and rows whatever grid is asked, so only the logged grid numbers tell
  // the sample choices apart; 0 columns marks a calibration with no patch layout.
  void GetPatchRange(int grid, int& columns, int& rows) override {
    log_.grids.push_back(grid);
    columns = columns_;
    rows = rows_;
  }
  // Records the grid and reports success; the second argument is ignored.
  int SetGridSize(int grid, int) override {
    log_.gridSize = grid;
    return 1;
  }
  // Records the step number and reports success; the byte argument is not looked at.
  int RunStep(int step, std::uint8_t) override {
    log_.steps.push_back(step);
    return 1;
  }

 private:
  CalibrationLog& log_;
  int columns_;
  int rows_;
};

// Collects each error and question the logic raises instead of showing them; askYesNo answers with
// answerYes, which each case sets.
class RecordingHost : public test_pages::ColourCalibrationHost {
 public:
  std::vector<std::string> errors;
  std::vector<std::string> questions;
  bool answerYes = true;
  void showError(std::string_view text) override { errors.emplace_back(text); }
  bool askYesNo(std::string_view question) override {
    questions.emplace_back(question);
    return answerYes;
  }
};

class ColourCalibrationDialogLogic : public testing::Test {
 protected:
  // Clears the store and writes four synthetic calibrations so that Open has a list to read;
  // TearDown clears them again so that later tests start empty.
  void SetUp() override {
    calibration_test::RemoveAllCalibrations();
    // Listed by name: Broken, Cotton, Empty, Silk.
    for (const char* name : {"Silk", "Cotton", "Broken", "Empty"}) {
      calibration_test::SyntheticCalibration::Options options;
      options.name = name;
      calibration_test::SyntheticCalibration::Write(options);
    }
  }
  void TearDown() override { calibration_test::RemoveAllCalibrations(); }

  // Options with Silk as the current calibration and openCalibration replaced, so that no real
  // calibration is opened and each open is logged under its name.
  ColourCalibrationPageLogic::Options Options(double paperWidth = 1000) {
    ColourCalibrationPageLogic::Options options;
    options.paperWidth = paperWidth;
    options.programFolder = programFolder.str();
    options.currentCalibration = "Silk";
    // The logic is expected to open every calibration in mode 4.
    options.openCalibration = [this](std::string_view name, int mode) -> std::unique_ptr<KLT_CLASS> {
      EXPECT_EQ(mode, 4);
      // Broken fails as a missing calibration does: it sets the error text that the logic then
      // reports, and gives no object.
      if (name == "Broken") {
        SetCalibrationError(kCalibrationNotFoundText);
        return nullptr;
      }
      // Empty opens but reports 0 columns; the others report a grid of 28 columns by 30 rows.
      return std::make_unique<FakePageCalibration>(log[std::string(name)], name == "Empty" ? 0 : 28, 30);
    };
    return options;
  }

  // Indexed by calibration name; operator[] creates an empty log on first use, so checks on a
  // calibration that never opened read zeros.
  std::map<std::string, CalibrationLog> log;
  RecordingHost host;
  test_support::ScratchFolder programFolder;
};

TEST_F(ColourCalibrationDialogLogic, TheChipIsKeptWithinThePaperAndItsLimits) {
  struct Case {
    std::string what;
    double paperWidth;
    std::function<void(ColourCalibrationPageLogic&)> act;
    int chipWidth, chipHeight, areaWidth, areaHeight;
    bool edits;
  };
  const auto nothing = [](ColourCalibrationPageLogic&) {};
  // The widest chip is (paper − 5)/28 truncated: 995/28 = 35.5 → 35 on 1000 mm and 295/28 = 10.5 →
  // 10 on 300 mm. A width above it becomes widest − 1 and one below 6 becomes 6; heights are held
  // between 6 and 40. Area width is chip width × 28 + 15 (13·28 + 15 = 379) and area height is
  // chip height × 30.
  const std::vector<Case> cases = {
      {"28 columns on 1000 mm: the widest chip is 35 mm", 1000, nothing, 13, 16, 13 * 28 + 15, 16 * 30, true},
      {"a chip of 40 mm is cut to 34", 1000, [](auto& l) { l.LeaveChipWidth(40); }, 34, 16, 34 * 28 + 15, 480, true},
      {"a chip of 3 mm becomes 6", 1000, [](auto& l) { l.LeaveChipWidth(3); }, 6, 16, 6 * 28 + 15, 480, true},
      {"a chip height of 50 mm becomes 40", 1000, [](auto& l) { l.LeaveChipHeight(50); }, 13, 40, 379, 40 * 30, true},
      {"a chip height of 2 mm becomes 6", 1000, [](auto& l) { l.LeaveChipHeight(2); }, 13, 6, 379, 6 * 30, true},
      {"on 300 mm the widest chip is 10: the chip becomes 9 at once", 300, nothing, 9, 16, 9 * 28 + 15, 480, true},
      {"the scan format has 16 mm chips, 30 to a row, and no edits", 1000, [](auto& l) { l.SetScanFormat(true); },
       16, 16, 480, 16 * 30, false},
      {"no clamps in the scan format", 1000,
       [](auto& l) {
         l.SetScanFormat(true);
         l.LeaveChipHeight(50);
       },
       16, 50, 480, 50 * 30, false},
      {"leaving the scan format brings the usual chip back", 1000,
       [](auto& l) {
         l.SetScanFormat(true);
         l.SetScanFormat(false);
       },
       13, 16, 379, 480, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh log and logic; Open opens Silk, the current calibration, at index 3
    // of the sorted names.
    log.clear();
    ColourCalibrationPageLogic logic(host, Options(c.paperWidth));
    ASSERT_TRUE(logic.Open());
    ASSERT_EQ(logic.calibrationNames(), (std::vector<std::string>{"Broken", "Cotton", "Empty", "Silk"}));
    ASSERT_EQ(logic.calibrationIndex(), 3);
    EXPECT_EQ(logic.widestChip(), static_cast<int>((c.paperWidth - 5) / 28));
    c.act(logic);
    EXPECT_EQ(logic.chipWidth(), c.chipWidth);
    EXPECT_EQ(logic.chipHeight(), c.chipHeight);
    EXPECT_EQ(logic.areaWidth(), c.areaWidth);
    EXPECT_EQ(logic.areaHeight(), c.areaHeight);
    EXPECT_EQ(logic.chipEditsEnabled(), c.edits);
    EXPECT_TRUE(logic.okEnabled());
    // The calibration lays the page out for the format: 27 patches a row in the scan
    // format, else 39.
    EXPECT_EQ(log["Silk"].divisors.back(), logic.scanFormat() ? 27 : 39);
  }
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(ColourCalibrationDialogLogic, TheSamplesChooseTheGridTheCalibrationIsAskedFor) {
  ColourCalibrationPageLogic logic(host, Options());
  ASSERT_TRUE(logic.Open());
  // The samples index picks the grid 9 + 2·index, so indices 0 to 3 ask for 9, 11, 13 and 15 per
  // side.
  for (int index : {0, 1, 2, 3}) {
    logic.ChooseSamples(index);
    EXPECT_EQ(log["Silk"].grids.back(), 9 + 2 * index) << test_pages::kSamplesItems[index];
  }
  // "2197" is a grid of 13 per side, stored on OK.
  logic.ChooseSamples(2);
  ASSERT_TRUE(logic.Accept());
  EXPECT_EQ(log["Silk"].gridSize, 13);
  EXPECT_EQ(logic.choice().calibrationName, "Silk");
}

TEST_F(ColourCalibrationDialogLogic, ACalibrationThatCannotBePrintedLeavesOkDisabled) {
  ColourCalibrationPageLogic logic(host, Options());
  ASSERT_TRUE(logic.Open());
  struct Case {
    std::string name;
    std::string error;
  };
  // Each failing choice reports one error and disables OK, the samples and the chip edits; columns
  // and rows keep Silk's 28 by 30, since neither failing calibration gives a layout.
  for (const Case& c : {Case{"Broken", std::string(kCalibrationNotFoundText)},
                        Case{"Empty", "The calibration Empty gives no patch layout for 9 samples per side."}}) {
    SCOPED_TRACE(c.name);
    host.errors.clear();
    const auto at = std::find(logic.calibrationNames().begin(), logic.calibrationNames().end(), c.name);
    logic.ChooseCalibration(static_cast<int>(at - logic.calibrationNames().begin()));
    EXPECT_EQ(host.errors, std::vector<std::string>{c.error});
    EXPECT_FALSE(logic.okEnabled());
    EXPECT_FALSE(logic.samplesEnabled());
    EXPECT_FALSE(logic.chipEditsEnabled());
    EXPECT_EQ(logic.columns(), 28);
    EXPECT_EQ(logic.rows(), 30);
    EXPECT_FALSE(logic.Accept());
  }
  // The one that reported no grid was closed at once, as was the one open before.
  EXPECT_EQ(log["Empty"].closed, 1);
  EXPECT_EQ(log["Silk"].closed, 1);
}

TEST_F(ColourCalibrationDialogLogic, TheCalibrationOpenedIsClosedWhenTheDialogGoes) {
  {
    ColourCalibrationPageLogic logic(host, Options());
    ASSERT_TRUE(logic.Open());
    // Switching to Cotton destroys Silk at once and keeps Cotton open.
    logic.ChooseCalibration(1);  // Cotton
    EXPECT_EQ(log["Silk"].closed, 1);
    EXPECT_EQ(log["Cotton"].closed, 0);
    // No name chosen: OK waits for one, the open calibration stays.
    logic.ChooseCalibration(-1);
    EXPECT_FALSE(logic.okEnabled());
    EXPECT_TRUE(logic.chipEditsEnabled());
  }
  // Cotton is closed only when the logic is destroyed at the end of the block.
  EXPECT_EQ(log["Cotton"].closed, 1);
}

// Removing the calibrations written in SetUp leaves Open nothing to list, so it fails with the
// no-calibration error.
TEST_F(ColourCalibrationDialogLogic, WithoutAnyCalibrationTheDialogCloses) {
  calibration_test::RemoveAllCalibrations();
  ColourCalibrationPageLogic logic(host, Options());
  EXPECT_FALSE(logic.Open());
  EXPECT_EQ(host.errors, std::vector<std::string>{std::string(test_pages::kNoCalibrationAvailableText)});
}

TEST_F(ColourCalibrationDialogLogic, OkStoresTheCurveAndRunsStepsThreeAndFour) {
  // Curve files of 256 little-endian floats (a longer file is read up to them).
  const auto curveBytes = [](float scale, std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; 4 * i + 4 <= length; ++i) {
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(scale * static_cast<float>(i));
      for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
    }
    return bytes;
  };
  // Soft holds 275 values, of which 256 are read, the last being 0.5·255 = 127.5; Hard holds
  // exactly 256, the last 255; Short holds only 250.
  programFolder.writeFile("Curves/UCR/Soft", curveBytes(0.5f, 1100));
  programFolder.writeFile("Curves/UCR/Hard", curveBytes(1.0f, 1024));
  programFolder.writeFile("Curves/UCR/Short", curveBytes(1.0f, 1000));

  struct Case {
    std::string curve;
    bool removeFile;  // the file goes after the dialog listed it
    bool accepted;
    std::int32_t choice;
    float value255;  // the curve's last value
    std::vector<int> steps;
  };
  // The stored choice repeats the curve's index in the sorted list in both bytes: Soft at index 3
  // gives 3·256 + 3 and Hard at index 1 gives 257. Disable, and a curve whose file went after
  // listing, give 0 with a zero curve.
  const std::vector<Case> cases = {
      {"Disable", false, true, 0, 0.0f, {3, 4}},
      {"Soft", false, true, 3 * 256 + 3, 127.5f, {3, 4}},
      {"Hard", false, true, 1 * 256 + 1, 255.0f, {3, 4}},
      {"Hard", true, true, 0, 0.0f, {3, 4}},
      {"Short", false, false, 77, 9.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve + (c.removeFile ? " (removed)" : ""));
    log.clear();
    host.errors.clear();
    ColourCalibrationPageLogic logic(host, Options());
    ASSERT_TRUE(logic.Open());
    ASSERT_EQ(logic.curveNames(), (std::vector<std::string>{"Disable", "Hard", "Short", "Soft"}));
    // What an earlier page left in the block.
    CalibrationParms& parms = logic.calibration()->parms;
    // These planted values show what Accept overwrites and what a refused curve leaves alone.
    parms.ucrChoice = 77;
    parms.UcrCurve.fill(9.0f);
    parms.SetUcrCurveName("Old");
    const auto at = std::find(logic.curveNames().begin(), logic.curveNames().end(), c.curve);
    logic.ChooseCurve(static_cast<int>(at - logic.curveNames().begin()));
    if (c.removeFile) std::filesystem::remove(programFolder.path() / "Curves/UCR" / c.curve);

    EXPECT_EQ(logic.Accept(), c.accepted);
    EXPECT_EQ(parms.ucrChoice, c.choice);
    EXPECT_EQ(parms.UcrCurve[255], c.value255);
    // A refused curve leaves the old name, choice and values in place and runs no step.
    EXPECT_EQ(parms.UcrCurveNameText(), c.accepted ? c.curve : "Old");
    EXPECT_EQ(log["Silk"].steps, c.steps);
    // The single error names the short curve's path.
    if (!c.accepted) {
      ASSERT_EQ(host.errors.size(), 1u);
      EXPECT_NE(host.errors[0].find("Curves/UCR/Short"), std::string::npos) << host.errors[0];
    }
    // Hard is written back so that its file exists again after the case that removed it.
    if (c.removeFile) programFolder.writeFile("Curves/UCR/Hard", curveBytes(1.0f, 1024));
  }
}

TEST_F(ColourCalibrationDialogLogic, PrintingStepThreeAgainIsAskedFirst) {
  // State 2 is accepted without a question; states 3 and 5 ask first. A yes runs steps 3 and 4,
  // while a no makes Accept fail and runs nothing.
  for (auto [state, answer, asked, accepted] :
       {std::tuple{2, false, false, true}, std::tuple{3, false, true, false}, std::tuple{5, true, true, true}}) {
    SCOPED_TRACE(state);
    log.clear();
    host.questions.clear();
    host.answerYes = answer;
    ColourCalibrationPageLogic logic(host, Options());
    ASSERT_TRUE(logic.Open());
    logic.calibration()->parms.state = state;
    EXPECT_EQ(logic.Accept(), accepted);
    EXPECT_EQ(host.questions.size(), asked ? 1u : 0u);
    EXPECT_EQ(log["Silk"].steps, accepted ? (std::vector<int>{3, 4}) : std::vector<int>{});
  }
  EXPECT_EQ(host.questions.back(), test_pages::kStepThreeDoneQuestion);
}

}  // namespace
