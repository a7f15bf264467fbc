// The density-test reading logic on synthetic calibrations with a scripted instrument:
// the fabric first, single readings and strips, rows saved as they complete, the fields,
// and what OK and Close save.
#include "caltools/reading/density_test_reading.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "caltools/reading/reading_signals.h"
#include "caltools/reading/white_calibration.h"
#include "tests/caltools/reading_test_support.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/engraving_calibration.h"
#include "tests/support/recording_dialog_services.h"

namespace {

using namespace caltools;
using calibration_test::SyntheticCalibration;
using ::testing::ElementsAre;

// Each grid row has 25 cells: column 0 is the row head (the fabric in row 0), and columns 1 to 24
// are step patches labelled 100% down to 1%. A patch's index is row * 25 + column, so row 1 column
// 1 is 26.
constexpr int kColumns = 25;

// DensityTestReading's busy flag is static and shared by every instance, so it is cleared before
// and after each test.
class DensityTestReadingTest : public calibration_test::CalibrationFolderTest {
 protected:
  void SetUp() override {
    CalibrationFolderTest::SetUp();
    DensityTestReading::ClearBusy();
  }
  void TearDown() override {
    DensityTestReading::ClearBusy();
    CalibrationFolderTest::TearDown();
  }

  // A version-700 calibration whose density test is printed but not read (step 1).
  static std::string WriteCalibration(std::vector<std::string> inks = {"Black", "Cyan", "Magenta", "Yellow"},
                                      std::int32_t state = 1) {
    // The options give a calibration named "Reading" at version 700 with the given inks and state.
    // Write returns the name that Open and OpenCalibration take.
    SyntheticCalibration::Options options;
    options.name = "Reading";
    options.version = 700;
    options.inks = std::move(inks);
    options.state = state;
    return SyntheticCalibration::Write(options);
  }

  // The spectrum the printed patch gives (the synthetic folder keeps it unread).
  ScriptedSpectrum PrintedSpectrum(int index) const {
    // Copies the spectrum the opened calibration holds for a patch, so the scripted instrument can
    // return exactly the printed values. Open must have run first.
    const Spectrum spectrum = dialog.record(index)->spectrum();
    ScriptedSpectrum copy;
    std::copy(spectrum.begin(), spectrum.end(), copy.begin());
    return copy;
  }
  std::vector<ScriptedSpectrum> PrintedRow(int row) const {
    std::vector<ScriptedSpectrum> strip;
    // Columns 1 to 24 of a row, skipping the head: a strip of 24 samples, matching the scan length
    // that strip reading sets.
    for (int column = 1; column < kColumns; ++column) strip.push_back(PrintedSpectrum(row * kColumns + column));
    return strip;
  }
  void ReadFabric() {
    // A one-sample strip of lightness 92 is accepted as fabric by one tick, and the current patch
    // moves to row 1 column 1 (index 26).
    instrument.strips.push_back({SpectrumOfLightness(92)});
    dialog.Tick();
    ASSERT_EQ(dialog.currentPatch(), kColumns + 1);
  }
  bool Measured(int index) const { return dialog.record(index)->measured(); }

  // Members are initialised in declaration order, so services, instrument and host exist before
  // dialog binds to them.
  RecordingDialogServices services;
  ScriptedReadingInstrument instrument;
  RecordingReadingHost host;
  DensityTestReading dialog{services, instrument, host};
};

TEST_F(DensityTestReadingTest, OpensOnTheFabricWithOneRowPerInk) {
  dialog.Open(WriteCalibration());
  ASSERT_TRUE(dialog.hasGrid());
  EXPECT_EQ(dialog.title(), "Read density test: Reading");
  // Five rows: the fabric row plus one per ink.
  EXPECT_EQ(dialog.rows(), 5);
  EXPECT_EQ(dialog.currentPatch(), 0);
  EXPECT_TRUE(dialog.cell(0).selected);
  EXPECT_EQ(dialog.cell(0).text, "Fabric");
  EXPECT_EQ(dialog.cell(1).text, "100%");
  EXPECT_EQ(dialog.cell(24).text, "1%");
  EXPECT_FALSE(dialog.cell(kColumns).hasBox);  // the row head has fields
  EXPECT_EQ(dialog.rowName(1), "* Black");     // nothing of the ink read yet
  // A row's value starts at 100.
  EXPECT_EQ(dialog.rowValue(1), "100");
  // Open starts the reading timer under kTimerId with 300.
  EXPECT_EQ(services.runningTimers[DensityTestReading::kTimerId], 300);
}

TEST_F(DensityTestReadingTest, StepPatchesWaitForTheFabric) {
  dialog.Open(WriteCalibration());
  // A step patch clicked before the fabric is read is refused with one tone list, and the fabric
  // stays current.
  dialog.ClickPatch(kColumns + 3);
  EXPECT_EQ(dialog.currentPatch(), 0);
  ASSERT_EQ(services.toneLists.size(), 1U);
  EXPECT_THAT(services.toneLists[0], ElementsAre(Tone{400, 60}));

  ReadFabric();
  // Once the fabric is read, any step patch may be picked, and the selection moves with it.
  dialog.ClickPatch(2 * kColumns + 5);
  EXPECT_EQ(dialog.currentPatch(), 2 * kColumns + 5);
  EXPECT_TRUE(dialog.cell(2 * kColumns + 5).selected);
  EXPECT_FALSE(dialog.cell(kColumns + 1).selected);
  // The fabric may always be read again.
  dialog.ClickPatch(0);
  EXPECT_EQ(dialog.currentPatch(), 0);
}

TEST_F(DensityTestReadingTest, FabricLightnessBelowFortyIsRefused) {
  struct Case {
    float lightness;
    bool accepted;
    const char* text;
  };
  // The limit is 40 inclusive: 39.9 is refused and 40.0 accepted. The cell shows L with one
  // decimal, so 93.26 reads "L = 93.3".
  for (const Case& c : {Case{39.9F, false, "Fabric"}, Case{40.0F, true, "L = 40.0"}, Case{93.26F, true, "L = 93.3"}}) {
    // Fresh services and instrument per case keep messages and queued strips from carrying over;
    // host is shared.
    RecordingDialogServices caseServices;
    ScriptedReadingInstrument caseInstrument;
    DensityTestReading caseDialog(caseServices, caseInstrument, host);
    caseDialog.Open(WriteCalibration());
    caseInstrument.strips.push_back({SpectrumOfLightness(c.lightness)});
    caseDialog.Tick();
    EXPECT_EQ(caseDialog.cell(0).text, c.text) << c.lightness;
    EXPECT_EQ(caseDialog.record(0)->measured(), c.accepted) << c.lightness;
    // An accepted fabric moves to index 26; a refused one stays on 0 and shows kFabricRereadText.
    EXPECT_EQ(caseDialog.currentPatch(), c.accepted ? kColumns + 1 : 0) << c.lightness;
    if (c.accepted)
      EXPECT_TRUE(caseServices.messages.empty()) << c.lightness;
    else
      EXPECT_EQ(caseServices.LastMessage(), kFabricRereadText) << c.lightness;
  }
}

TEST_F(DensityTestReadingTest, StripsOfTheWrongLengthAreDroppedAndWholeRowsAreSaved) {
  const std::string name = WriteCalibration();
  dialog.Open(name);
  dialog.SetStripReading(true);
  // Strip reading sets the instrument's scan length to 24, one sample per step patch of a row.
  EXPECT_EQ(instrument.scanMode, 24);
  ReadFabric();

  std::vector<ScriptedSpectrum> shortStrip = PrintedRow(1);
  // A 12-sample strip does not match the 24-patch row. All of it is drained and dropped with an
  // error tone, and the patch does not move.
  shortStrip.resize(12);
  instrument.strips.push_back(shortStrip);
  dialog.Tick();
  EXPECT_TRUE(instrument.Exhausted()) << "the rest of the strip is fetched and dropped";
  EXPECT_THAT(services.toneLists.back(), ElementsAre(Tone{1866, 444}));
  EXPECT_EQ(dialog.currentPatch(), kColumns + 1);
  EXPECT_FALSE(Measured(kColumns + 1));

  instrument.strips.push_back(PrintedRow(1));
  // A full strip measures columns 1 to 24 of row 1 and moves on to row 2 column 1 (index 51).
  dialog.Tick();
  EXPECT_EQ(dialog.currentPatch(), 2 * kColumns + 1);
  for (int column = 1; column < kColumns; ++column) EXPECT_TRUE(Measured(kColumns + column)) << column;
  // A row name loses its "* " once the row is read, while row 2 keeps it.
  EXPECT_EQ(dialog.rowName(1), "Black");
  EXPECT_TRUE(dialog.rowName(2).starts_with("* ")) << dialog.rowName(2);
  EXPECT_EQ(dialog.cell(kColumns + 1).text, "100%");
  EXPECT_NE(dialog.cell(kColumns + 24).text, "0%");

  // The completed row is in the folder at once.
  auto saved = OpenCalibration(name, 4);
  ASSERT_NE(saved, nullptr);
  EXPECT_TRUE(saved->densityTest.record(1, 24)->measured());
  EXPECT_FALSE(saved->densityTest.record(2, 1)->measured());
  CloseCalibration(std::move(saved));

  // The other rows, then OK runs step 2 and the main window lists the calibration again.
  for (int row = 2; row < dialog.rows(); ++row) {
    instrument.strips.push_back(PrintedRow(row));
    dialog.Tick();
  }
  // After the last row, -1 means no patch is left.
  EXPECT_EQ(dialog.currentPatch(), -1);
  instrument.strips.push_back({SpectrumOfLightness(50)});
  dialog.Tick();
  // With nothing to read, the tick leaves the queued strip unfetched.
  EXPECT_FALSE(instrument.Exhausted()) << "no patch is left to read";
  // OK with every row read closes and makes the host refill once, without messages, and the
  // calibration is saved at state 2.
  EXPECT_EQ(dialog.Ok(), DialogEnd::kClosed);
  EXPECT_EQ(host.refills, 1);
  EXPECT_TRUE(services.messages.empty()) << services.LastMessage();
  saved = OpenCalibration(name, 4);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->parms.state, 2);
  CloseCalibration(std::move(saved));
}

TEST_F(DensityTestReadingTest, StripSamplesPastTheEndOfTheTestAreDropped) {
  dialog.Open(WriteCalibration());
  dialog.SetStripReading(true);
  ReadFabric();
  // A strip from the fifth patch of the last row: twenty patches are left.
  const int last = dialog.rows() - 1;
  dialog.ClickPatch(last * kColumns + 5);
  std::vector<ScriptedSpectrum> strip = PrintedRow(last);
  // Rotating by 4 puts columns 5 to 24 first and columns 1 to 4 last. The first 20 samples fill
  // patches 5 to 24, and the last 4 fall past the end of the test and are dropped.
  std::rotate(strip.begin(), strip.begin() + 4, strip.end());
  instrument.strips.push_back(strip);
  dialog.Tick();
  EXPECT_EQ(dialog.currentPatch(), -1);
  for (int column = 5; column < kColumns; ++column) EXPECT_TRUE(Measured(last * kColumns + column)) << column;
  EXPECT_TRUE(instrument.Exhausted()) << "four samples belong to no patch";

  // The patch picked next waits for its own reading.
  dialog.ClickPatch(kColumns + 1);
  // No sample was kept for later: with the queue empty, the newly picked patch stays unread.
  dialog.Tick();
  EXPECT_FALSE(Measured(kColumns + 1));
}

TEST_F(DensityTestReadingTest, AStepPatchInTheFabricRowBelongsToNoInk) {
  // A damaged table with a step patch beside the fabric: its reading is kept, but no ink's
  // curve or row is touched by it.
  const std::string name = WriteCalibration();
  {
    std::unique_ptr<KLT_CLASS> damaged = OpenCalibration(name, 4);
    ASSERT_TRUE(damaged);
    const std::uint8_t ink = 128;
    // Record 1 becomes a one-ink patch of 128, and RunStep(1, 0) rebuilds the test around it. Cell
    // 1 is then a step patch that the fabric leads to (current patch 1, not 26).
    damaged->densityTest.records[1].makePatch(std::span<const std::uint8_t>(&ink, 1));
    ASSERT_GE(damaged->RunStep(1, 0), 0);
    CloseCalibration(std::move(damaged));
  }
  dialog.Open(name);
  ASSERT_TRUE(dialog.hasGrid());
  instrument.strips.push_back({SpectrumOfLightness(92)});
  dialog.Tick();
  ASSERT_EQ(dialog.currentPatch(), 1);
  instrument.strips.push_back({SpectrumOfLightness(60)});
  dialog.Tick();
  EXPECT_TRUE(Measured(1));
  EXPECT_EQ(dialog.currentPatch(), kColumns + 1);
  // Reading cell 1 measures it and moves to 26, but Black is still marked unread.
  EXPECT_EQ(dialog.rowName(1), "* Black");
}

TEST_F(DensityTestReadingTest, ATickWhileAMessageShowsTakesNothing) {
  // The window's timer goes on firing while a message box of a tick runs.
  struct TickingServices : RecordingDialogServices {
    std::function<void()> whileShown;
    // Each message box runs whileShown first, standing in for a timer tick that fires while the
    // box is open.
    MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                              MessageButtons buttons) override {
      if (whileShown) whileShown();
      return RecordingDialogServices::ShowMessage(text, caption, icon, buttons);
    }
  } ticking;
  DensityTestReading reading(ticking, instrument, host);
  ticking.whileShown = [&] { reading.Tick(); };
  reading.Open(WriteCalibration());
  // The first reading (30) is refused with a message. The tick nested in that message must not
  // fetch the second (90), and the busy flag is clear afterwards.
  instrument.strips = {{SpectrumOfLightness(30)}, {SpectrumOfLightness(90)}};
  reading.Tick();
  EXPECT_EQ(ticking.LastMessage(), kFabricRereadText);
  EXPECT_FALSE(reading.record(0)->measured());
  EXPECT_FALSE(instrument.Exhausted()) << "the next reading waits for the next tick";
  EXPECT_FALSE(DensityTestReading::Busy());

  ticking.whileShown = nullptr;
  // Without the nested tick, the next tick reads the waiting 90.
  reading.Tick();
  EXPECT_EQ(reading.cell(0).text, "L = 90.0");
}

TEST_F(DensityTestReadingTest, ARowThatCannotBeSavedIsSaidAtOnce) {
  const std::string name = WriteCalibration();
  dialog.Open(name);
  ReadFabric();
  // The density test's file cannot be replaced: a folder stands in its place.
  const std::filesystem::path file = calibration_test::CalibrationFolder(name) / "density_test";
  // Replacing the density test's file with a non-empty folder makes saving the row fail.
  std::filesystem::remove(file);
  std::filesystem::create_directories(file / "in the way");
  instrument.strips.push_back(PrintedRow(1));
  dialog.SetStripReading(true);
  dialog.Tick();
  // A failed save still moves on to the next row, and says so at once with one error message
  // carrying GetCalibrationError's text.
  EXPECT_EQ(dialog.currentPatch(), 2 * kColumns + 1);
  ASSERT_EQ(services.messages.size(), 1U);
  EXPECT_FALSE(services.LastMessage().empty());
  EXPECT_EQ(services.LastMessage(), GetCalibrationError());
  EXPECT_EQ(services.messages[0].icon, MessageIcon::kError);
}

TEST_F(DensityTestReadingTest, SingleReadingsAskForAWhiteCalibrationAfterARow) {
  dialog.Open(WriteCalibration());
  ReadFabric();
  // Every tick asks once; the row's last reading asks again after saving the row.
  instrument.needsCalibration.assign(24, false);
  instrument.needsCalibration.push_back(true);
  instrument.calibrations = {false, true};
  for (const ScriptedSpectrum& spectrum : PrintedRow(1)) {
    instrument.strips.push_back({spectrum});
    dialog.Tick();
  }
  EXPECT_EQ(dialog.currentPatch(), 2 * kColumns + 1);
  EXPECT_EQ(instrument.calibrationsTried, 2);
  EXPECT_EQ(services.messages.size(), 2U);
  EXPECT_EQ(services.LastMessage(), kWhiteCalibrationQuestion);
  EXPECT_EQ(services.toneLists.back(), ReadingSignalTones(ReadingSignal::kWhiteCalibrationDone));
  EXPECT_FALSE(DensityTestReading::Busy());
  // A single reading is announced twice, a strip once.
  EXPECT_EQ(services.toneLists[0], ReadingSignalTones(ReadingSignal::kAccepted));
  EXPECT_EQ(services.toneLists[1], ReadingSignalTones(ReadingSignal::kAccepted));
}

TEST_F(DensityTestReadingTest, FiveFailedWhiteCalibrationsStopTheReading) {
  dialog.Open(WriteCalibration());
  // The first query asks for calibration and all five attempts fail: five messages plus
  // kWhiteCalibrationFailedText make six. The busy flag is left set.
  instrument.needsCalibration = {true};
  instrument.calibrations.assign(5, false);
  instrument.strips.push_back({SpectrumOfLightness(92)});
  dialog.Tick();
  ASSERT_EQ(services.messages.size(), 6U);
  EXPECT_EQ(services.LastMessage(), kWhiteCalibrationFailedText);
  EXPECT_TRUE(DensityTestReading::Busy());
  EXPECT_TRUE(Measured(0)) << "the tick goes on with its reading";

  // While busy, a tick neither fetches the strip nor measures the patch.
  instrument.strips.push_back({PrintedSpectrum(kColumns + 1)});
  dialog.Tick();
  EXPECT_FALSE(Measured(kColumns + 1));
  EXPECT_FALSE(instrument.Exhausted());
}

TEST_F(DensityTestReadingTest, EnterKeepsRowValuesWithinZeroToHundred) {
  dialog.Open(WriteCalibration());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"150", "100"}, {"-5", "0"}, {"abc", "0"}, {" 42", "42"}};
  for (std::size_t i = 0; i < cases.size(); ++i) dialog.TypeRowValue(static_cast<int>(i) + 1, cases[i].first);
  dialog.Enter();
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(dialog.rowValue(static_cast<int>(i) + 1), cases[i].second) << cases[i].first;
}

TEST_F(DensityTestReadingTest, SpotInksNeedAColourBeforeOk) {
  const std::string name = WriteCalibration({"Black", "Cyan", "Magenta", "Yellow", "Spot1"});
  dialog.Open(name);
  const int spotRow = dialog.rows() - 1;
  ASSERT_TRUE(dialog.isSpotRow(spotRow));
  EXPECT_FALSE(dialog.isSpotRow(1));
  // OK stays open while the spot row has no colour, and shows kSpotColourMissingText.
  EXPECT_EQ(dialog.Ok(), DialogEnd::kStayOpen);
  EXPECT_EQ(services.LastMessage(), kSpotColourMissingText);

  // A cancelled chooser leaves the spot row without a colour; a chosen one is stored as given.
  services.colours.push_back(std::nullopt);  // the chooser cancelled
  dialog.ClickSpotColour(spotRow);
  EXPECT_FALSE(dialog.spotColour(spotRow));
  services.colours.push_back(RgbColour{200, 30, 40});
  dialog.ClickSpotColour(spotRow);
  EXPECT_EQ(dialog.spotColour(spotRow), (RgbColour{200, 30, 40}));
  // The stored ink name keeps its first 31 characters, "Corporate red, a name longer th".
  dialog.TypeRowName(spotRow, "Corporate red, a name longer than thirty-two characters");
  dialog.TypeRowValue(1, "80");
  dialog.Enter();

  // Step 2 accepts a density test read in part.
  const std::size_t shown = services.messages.size();
  // OK shows no message and saves the spot name and Black's limit of 80, even though no patch was
  // read.
  EXPECT_EQ(dialog.Ok(), DialogEnd::kClosed);
  EXPECT_EQ(services.messages.size(), shown);
  EXPECT_EQ(host.refills, 1);
  auto saved = OpenCalibration(name, 4);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->densityTest.record(spotRow, 0)->inkName(), "Corporate red, a name longer th");
  EXPECT_EQ(saved->densityTest.record(1, 0)->inkLimit(), 80);
  CloseCalibration(std::move(saved));
}

TEST_F(DensityTestReadingTest, OkAfterStepTwoAsksFirst) {
  // State 3 makes OK ask kStepThreeQuestion. No keeps the dialog open without a refill; Yes closes
  // it and refills once.
  const std::string name = WriteCalibration({"Black", "Cyan", "Magenta", "Yellow"}, 3);
  dialog.Open(name);
  services.answers = {MessageAnswer::kNo};
  EXPECT_EQ(dialog.Ok(), DialogEnd::kStayOpen);
  EXPECT_EQ(services.LastMessage(), kStepThreeQuestion);
  EXPECT_EQ(host.refills, 0);

  services.answers = {MessageAnswer::kYes};
  EXPECT_EQ(dialog.Ok(), DialogEnd::kClosed);
  EXPECT_EQ(host.refills, 1);
}

TEST_F(DensityTestReadingTest, CalibrationsWithoutAGridReadNothing) {
  struct Case {
    const char* what;
    std::string name;
    bool errorShown;
  };
  const std::string engraving =
      SyntheticCalibration::Write(calibration_test::EngravingCalibrationOptions("Engraving"));
  // A missing calibration shows one error on Open, and an engraving calibration shows none.
  // Neither has a grid, so ticks and clicks read nothing, and both OK and Close close without
  // further messages.
  for (const Case& c : {Case{"missing", "Missing", true}, Case{"engraving", engraving, false}}) {
    RecordingDialogServices caseServices;
    ScriptedReadingInstrument caseInstrument;
    DensityTestReading caseDialog(caseServices, caseInstrument, host);
    caseDialog.Open(c.name);
    EXPECT_FALSE(caseDialog.hasGrid()) << c.what;
    EXPECT_EQ(caseServices.messages.size(), c.errorShown ? 1U : 0U) << c.what;
    caseInstrument.strips.push_back({SpectrumOfLightness(90)});
    caseDialog.Tick();
    caseDialog.ClickPatch(0);
    EXPECT_FALSE(caseInstrument.Exhausted()) << c.what;
    EXPECT_EQ(caseDialog.Ok(), DialogEnd::kClosed) << c.what;
    EXPECT_EQ(caseDialog.Close(), DialogEnd::kClosed) << c.what;
    EXPECT_EQ(caseServices.messages.size(), c.errorShown ? 1U : 0U) << c.what;
  }
}

}  // namespace
