// The calibration-chart reading logic with a scripted instrument and a calibration whose
// steps and progress are scripted: the tab pages, single readings and strips, rows saved
// as they finish, and the profile computation with its progress states.
#include "caltools/reading/chart_reading.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

#include "calibration/store/calibration_store.h"
#include "caltools/reading/reading_signals.h"
#include "caltools/reading/white_calibration.h"
#include "tests/caltools/reading_test_support.h"
#include "tests/support/recording_dialog_services.h"

namespace {

using namespace caltools;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Step = std::pair<int, int>;

// A header row every ten rows ("--" and the column numbers); the other rows start with
// their letters, "A" to "Z" and then two letters.
CalibrationPage MakeChart(int rows, int columns) {
  // Drives ChartReading with a scripted instrument, a recording host and recording dialog
  // services, and a ScriptedChartCalibration that the dialog's factory creates. OpenChart's
  // factory builds the chart with MakeChart and leaves engine pointing at the calibration the
  // dialog owns. So engine is valid only while that dialog lives, and it always refers to the
  // dialog opened last. Tests feed readings by queuing strips on the instrument and firing the
  // reading timer. They drive the profile computation through Ok, Cancel and the progress timer,
  // scripting step results and progress states on engine.
  CalibrationPage page;
  page.header.rows = rows;
  page.header.columns = columns;
  page.records.resize(static_cast<std::size_t>(rows * columns));
  int lettered = 0;
  for (int row = 0; row < rows; ++row) {
    PatchRecord* records = &page.records[static_cast<std::size_t>(row * columns)];
    // Rows 0, 10, 20 and so on are header rows and take no letters, so the lettered count skips
    // them; row 29 is the 27th lettered row, index 26.
    if (row % 10 == 0) {
      records[0].makeLabel("--");
      for (int column = 1; column < columns; ++column) records[column].makeLabel(std::to_string(column));
      continue;
    }
    std::string letters;
    // Letters come from the lettered-row index in bijective base 26: 0 is A and 25 is Z. For 26,
    // the loop inserts A, then n = 26 / 26 - 1 = 0 inserts another A, giving AA. For 39, it
    // inserts N and then A, giving AN.
    for (int n = lettered++; ; n = n / 26 - 1) {
      letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
      if (n < 26) break;
    }
    records[0].makeLabel(letters);
    // Every patch of a row carries two ink values, both equal to the row number.
    const std::vector<std::uint8_t> inks = {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(row)};
    for (int column = 1; column < columns; ++column) records[column].makePatch(inks);
  }
  return page;
}

class ScriptedChartCalibration : public KLT_CLASS {
 public:
  std::vector<Step> steps;
  int step4Result = 1;
  int step5Result = 0;
  std::deque<int> progressStates;  // GetProgress's states; 0 (running) when none is left
  int percent = 0;

  // Records every step with its force flag. Step 5 and step 4 return their scripted results, and
  // any other step returns 1.
  int RunStep(int step, std::uint8_t force) override {
    steps.emplace_back(step, force);
    return step == 5 ? step5Result : step == 4 ? step4Result : 1;
  }
  int GetProgress(int& outPercent) override {
    // The percent is reported on every call, even when a scripted state is also returned.
    outPercent = percent;
    if (progressStates.empty()) return 0;
    const int state = progressStates.front();
    progressStates.pop_front();
    return state;
  }
};

class ChartReadingTest : public ::testing::Test {
 protected:
  // Busy is static, so it is cleared before and after each test to keep one test's state from
  // reaching the next.
  void SetUp() override { ChartReading::ClearBusy(); }
  void TearDown() override { ChartReading::ClearBusy(); }

  // A dialog on a chart of that size, named "Chart"; the last row may hold fewer patches.
  std::unique_ptr<ChartReading> OpenChart(int rows, int columns, int lastRowPatches = -1) {
    // Ownership of the calibration goes to the dialog, while engine keeps a raw pointer for
    // scripting and checks.
    auto dialog = std::make_unique<ChartReading>(services, instrument, host, [=, this](std::string_view name) {
      auto calibration = std::make_unique<ScriptedChartCalibration>();
      calibration->name = std::string(name);
      calibration->calibrationPage = MakeChart(rows, columns);
      // Empties the last row's records after column lastRowPatches; with 5 columns and a value of
      // 2, columns 3 and 4 are emptied, leaving two patches.
      if (lastRowPatches >= 0)
        for (int column = lastRowPatches + 1; column < columns; ++column)
          calibration->calibrationPage.records[static_cast<std::size_t>((rows - 1) * columns + column)] = {};
      engine = calibration.get();
      return std::unique_ptr<KLT_CLASS>(std::move(calibration));
    });
    dialog->Open("Chart");
    return dialog;
  }
  std::vector<ScriptedSpectrum> Strip(int samples) {
    return std::vector<ScriptedSpectrum>(static_cast<std::size_t>(samples), SpectrumOfLightness(50));
  }
  // Counts step 4 calls with force 0, which these tests treat as saves of the readings.
  std::size_t Saves() const { return std::count(engine->steps.begin(), engine->steps.end(), Step{4, 0}); }

  RecordingDialogServices services;
  ScriptedReadingInstrument instrument;
  RecordingReadingHost host;
  ScriptedChartCalibration* engine = nullptr;
};

TEST_F(ChartReadingTest, ChartsAreSplitIntoPagesOfThirtyRows) {
  auto dialog = OpenChart(45, 21);
  ASSERT_TRUE(dialog->hasGrid());
  EXPECT_EQ(dialog->title(), "Read density test: Chart");
  // 45 rows at 30 a page give two pages: rows 0 to 29 and rows 30 to 44.
  ASSERT_EQ(dialog->pages(), 2);
  EXPECT_EQ(dialog->tabTitle(0), "A AA");   // rows 0 ("--", so row 1) and 29
  EXPECT_EQ(dialog->tabTitle(1), "AB AN");  // rows 30 ("--", so row 31) and 44
  EXPECT_EQ(dialog->currentPatch(), 22);    // the first patch, after the header row and row 1's label
  EXPECT_TRUE(dialog->cell(22).selected);
  EXPECT_EQ(dialog->cell(21).text, "A");
  EXPECT_EQ(dialog->cell(3).text, "3");
  // The reading timer must be running, started with an interval of 300.
  EXPECT_EQ(services.runningTimers[ChartReading::kReadingTimerId], 300);
  dialog->SelectPage(1);
  EXPECT_EQ(dialog->shownPage(), 1);

  // One page: its first lettered row and its last row.
  auto small = OpenChart(12, 5);
  ASSERT_EQ(small->pages(), 1);
  EXPECT_EQ(small->tabTitle(0), "A J");

  // Larger than ten pages: every row still has its page.
  auto large = OpenChart(332, 3);
  // 332 rows need 12 pages. The last page holds only header row 330 and row 331, so both halves of
  // its title are row 331's label.
  EXPECT_EQ(large->pages(), 12);
  EXPECT_EQ(large->tabTitle(11), large->cell(331 * 3).text + " " + large->cell(331 * 3).text);
}

TEST_F(ChartReadingTest, ThePageOfTheFrameIsShown) {
  auto dialog = OpenChart(45, 21);
  dialog->SetStripReading(true);
  // Patch 610 is column 1 of row 29.
  dialog->ClickPatch(29 * 21 + 1);  // the last row of the first page
  EXPECT_EQ(dialog->shownPage(), 0);
  instrument.strips.push_back(Strip(20));
  dialog->Timer(ChartReading::kReadingTimerId);
  EXPECT_EQ(dialog->currentPatch(), 31 * 21 + 1) << "past the header row 30";
  EXPECT_EQ(dialog->shownPage(), 1);
  // The operator may look at another page until the frame moves again.
  dialog->SelectPage(0);
  EXPECT_EQ(dialog->shownPage(), 0);
  instrument.strips.push_back(Strip(20));
  dialog->Timer(ChartReading::kReadingTimerId);
  // The next strip moves the frame again, and the shown page follows it.
  EXPECT_EQ(dialog->shownPage(), 1);
}

TEST_F(ChartReadingTest, StripsMustHoldARowAndFinishedRowsAreSaved) {
  auto dialog = OpenChart(45, 21);
  dialog->SetStripReading(true);
  // In strip mode the instrument is told a row's patch count: 21 columns less the label column.
  EXPECT_EQ(instrument.scanMode, 20);

  // One sample short: the strip is rejected as a whole, still consumed, and the frame stays on
  // patch 22.
  instrument.strips.push_back(Strip(19));
  dialog->Timer(ChartReading::kReadingTimerId);
  EXPECT_TRUE(dialog->statusShown());
  EXPECT_EQ(dialog->statusText(), "WRONG reading (19 samples)");
  EXPECT_EQ(services.toneLists.back(), ReadingSignalTones(ReadingSignal::kWrongReading));
  EXPECT_TRUE(instrument.Exhausted());
  EXPECT_EQ(dialog->currentPatch(), 22);
  EXPECT_FALSE(dialog->record(22)->measured());

  instrument.strips.push_back(Strip(20));
  dialog->Timer(ChartReading::kReadingTimerId);
  EXPECT_FALSE(dialog->statusShown());
  for (int column = 1; column < 21; ++column) EXPECT_TRUE(dialog->record(21 + column)->measured()) << column;
  // The frame moves to patch 43 (row 2, column 1), and the finished row is saved exactly once.
  EXPECT_EQ(dialog->currentPatch(), 2 * 21 + 1);
  EXPECT_EQ(Saves(), 1U);
  EXPECT_FALSE(ChartReading::Busy());
}

TEST_F(ChartReadingTest, AShortLastRowIsReadAsAStripOfItsOwnPatches) {
  auto dialog = OpenChart(3, 5, 2);  // a header row, row A of four patches and row B of two
  dialog->SetStripReading(true);
  EXPECT_EQ(instrument.scanMode, 4);
  instrument.strips.push_back(Strip(4));
  dialog->Timer(ChartReading::kReadingTimerId);
  // Patch 11 is row B, column 1 (2 x 5 + 1).
  EXPECT_EQ(dialog->currentPatch(), 11);
  EXPECT_EQ(instrument.scanMode, 2) << "the instrument is told the next strip's length";

  // A four-sample strip no longer matches row B's two patches, so it is rejected.
  instrument.strips.push_back(Strip(4));
  dialog->Timer(ChartReading::kReadingTimerId);
  EXPECT_EQ(dialog->statusText(), "WRONG reading (4 samples)");
  EXPECT_FALSE(dialog->record(11)->measured());

  instrument.strips.push_back(Strip(2));
  dialog->Timer(ChartReading::kReadingTimerId);
  EXPECT_FALSE(dialog->statusShown());
  EXPECT_TRUE(dialog->record(11)->measured());
  EXPECT_TRUE(dialog->record(12)->measured());
  // -1 means no patch is left to read, and the all-read tone sounds.
  EXPECT_EQ(dialog->currentPatch(), -1);
  EXPECT_EQ(services.toneLists.back(), ReadingSignalTones(ReadingSignal::kAllRead));

  // A strip runs on from the patch picked, a row's worth or to the chart's end.
  dialog->ClickPatch(12);
  // From patch 12 only one patch remains before the chart's end, so the count is 1; from patch 8
  // the count is 4, a full row's length.
  EXPECT_EQ(instrument.scanMode, 1);
  dialog->ClickPatch(8);
  EXPECT_EQ(instrument.scanMode, 4);
}

TEST_F(ChartReadingTest, SamplesPastTheChartsEndAreDropped) {
  // Three columns give patches 5 to 7 and 9 to 11; 11 is the chart's last.
  auto dialog = OpenChart(3, 4);
  dialog->ClickPatch(11);
  instrument.strips = {Strip(3)};
  dialog->Timer(ChartReading::kReadingTimerId);
  EXPECT_EQ(dialog->currentPatch(), -1);
  EXPECT_TRUE(instrument.Exhausted()) << "two samples belong to no patch";
  dialog->ClickPatch(5);
  // No strip is queued, so nothing left over from the earlier three samples reaches patch 5.
  dialog->Timer(ChartReading::kReadingTimerId);
  EXPECT_FALSE(dialog->record(5)->measured());
}

TEST_F(ChartReadingTest, ReadingsThatCannotBeSavedAreSaidAndNoProfileIsMadeWithoutThem) {
  // The calibration error is global: the dialog shows it when saving fails, and the test clears it
  // at the end.
  SetCalibrationError("Cannot write file 'calibration_page': No space left on device.");
  auto dialog = OpenChart(3, 4);
  // With step 4 failing, the save at the end of row A fails after the three single readings of
  // patches 5 to 7.
  engine->step4Result = -1;
  instrument.strips = {Strip(1), Strip(1), Strip(1)};
  for (int i = 0; i < 3; ++i) dialog->Timer(ChartReading::kReadingTimerId);
  EXPECT_EQ(dialog->currentPatch(), 9) << "the next row";
  ASSERT_EQ(services.messages.size(), 1U);
  EXPECT_EQ(services.LastMessage(), GetCalibrationError());
  EXPECT_FALSE(ChartReading::Busy());

  // Ok tries the save again before any computation. Its failure adds a second message, and step 5
  // never runs.
  EXPECT_EQ(dialog->Ok(), DialogEnd::kStayOpen);
  EXPECT_EQ(services.messages.size(), 2U);
  EXPECT_EQ(engine->steps.back(), (Step{4, 0})) << "no computation";
  EXPECT_FALSE(dialog->profiling());

  // Saved, but the computation fails at once: its reason, then the window closes.
  engine->step4Result = 1;
  engine->step5Result = -1;
  SetCalibrationError("Cannot write file 'parms': No space left on device.");
  EXPECT_EQ(dialog->Ok(), DialogEnd::kClosed);
  EXPECT_EQ(services.LastMessage(), "Cannot write file 'parms': No space left on device.");
  ClearCalibrationError();
}

TEST_F(ChartReadingTest, SingleReadingsSaveAtTheEndOfEachRowAndOfTheChart) {
  auto dialog = OpenChart(3, 4);  // a header row and rows A and B of three patches
  instrument.strips = {Strip(1), Strip(1)};
  dialog->Timer(ChartReading::kReadingTimerId);
  dialog->Timer(ChartReading::kReadingTimerId);
  // After two readings the frame is on patch 7, the row's last, and nothing has been saved yet.
  EXPECT_EQ(dialog->currentPatch(), 7);
  EXPECT_EQ(Saves(), 0U);
  instrument.needsCalibration = {false, true};  // asked at the tick, then after the row
  instrument.strips = {Strip(1)};
  dialog->Timer(ChartReading::kReadingTimerId);
  EXPECT_EQ(dialog->currentPatch(), 9);
  EXPECT_EQ(Saves(), 1U);
  // One white calibration was tried, and the last message is the question put to the operator.
  EXPECT_EQ(instrument.calibrationsTried, 1);
  EXPECT_EQ(services.LastMessage(), kWhiteCalibrationQuestion);

  // Any patch may be chosen; the chart's last one ends the reading.
  dialog->ClickPatch(11);
  instrument.strips = {Strip(1)};
  dialog->Timer(ChartReading::kReadingTimerId);
  EXPECT_EQ(dialog->currentPatch(), -1);
  EXPECT_EQ(Saves(), 2U);
  EXPECT_EQ(services.toneLists.back(), ReadingSignalTones(ReadingSignal::kAllRead));

  // No patch left: the timer takes nothing.
  instrument.strips = {Strip(1)};
  dialog->Timer(ChartReading::kReadingTimerId);
  // The queued strip stays unread because no patch is current.
  EXPECT_FALSE(instrument.Exhausted());
}

TEST_F(ChartReadingTest, AFailedTriggerSignalsAWrongReading) {
  auto dialog = OpenChart(3, 4);
  // A scripted trigger error gives the wrong-reading tone without any reading.
  instrument.errors = {-3};
  dialog->Timer(ChartReading::kReadingTimerId);
  EXPECT_THAT(services.toneLists, ElementsAre(ReadingSignalTones(ReadingSignal::kWrongReading)));
  dialog->Timer(ChartReading::kReadingTimerId);  // nothing read, nothing failed
  EXPECT_EQ(services.toneLists.size(), 1U);
}

TEST_F(ChartReadingTest, ProgressStatesEndTheComputation) {
  struct Case {
    int state;
    const char* message;
    MessageIcon icon;
    DialogEnd end;
  };
  // State -1 ends the computation quietly, and 1 ends it and closes the dialog. Each other
  // negative state shows its text with the icon listed. Every case brings the controls back and
  // stops the progress timer.
  const std::vector<Case> cases = {
      {-1, nullptr, MessageIcon::kNone, DialogEnd::kStayOpen},
      {-2, kGamutErrorText, MessageIcon::kError, DialogEnd::kStayOpen},
      {-3, kSamplesMissingText, MessageIcon::kInformation, DialogEnd::kStayOpen},
      {-4, kSamplesNotFoundText, MessageIcon::kError, DialogEnd::kStayOpen},
      {-7, kUnknownCalibrationErrorText, MessageIcon::kError, DialogEnd::kStayOpen},
      {1, nullptr, MessageIcon::kNone, DialogEnd::kClosed},
  };
  for (const Case& c : cases) {
    // Fresh services for each case, so the message and timer checks see only this case.
    services = RecordingDialogServices{};
    auto dialog = OpenChart(3, 4);
    engine->percent = 37;
    // With step5Result left at 0, the computation does not finish at once: Ok runs the save and
    // step 5 and starts the progress timer at 250.
    EXPECT_EQ(dialog->Ok(), DialogEnd::kStayOpen) << c.state;
    EXPECT_THAT(engine->steps, ElementsAre(Step{4, 0}, Step{5, 0})) << c.state;
    EXPECT_TRUE(dialog->profiling()) << c.state;
    EXPECT_FALSE(dialog->okShown()) << c.state;
    EXPECT_TRUE(dialog->statusShown()) << c.state;
    EXPECT_EQ(dialog->statusText(), kProfilingStatusText) << c.state;
    EXPECT_EQ(services.runningTimers[ChartReading::kProgressTimerId], 250) << c.state;

    // Still running: the percentage only.
    EXPECT_EQ(dialog->Timer(ChartReading::kProgressTimerId), DialogEnd::kStayOpen) << c.state;
    EXPECT_EQ(dialog->percentText(), "37 %") << c.state;
    dialog->ClickPatch(6);
    EXPECT_EQ(dialog->currentPatch(), 5) << "no patch is chosen while the profile is computed";

    engine->progressStates = {c.state};
    EXPECT_EQ(dialog->Timer(ChartReading::kProgressTimerId), c.end) << c.state;
    EXPECT_FALSE(dialog->profiling()) << c.state;
    EXPECT_TRUE(dialog->okShown()) << c.state;
    EXPECT_FALSE(dialog->statusShown()) << c.state;
    EXPECT_FALSE(services.TimerRunning(ChartReading::kProgressTimerId)) << c.state;
    if (c.message == nullptr) {
      EXPECT_THAT(services.messages, IsEmpty()) << c.state;
    } else {
      ASSERT_EQ(services.messages.size(), 1U) << c.state;
      EXPECT_EQ(services.messages[0].text, c.message) << c.state;
      EXPECT_EQ(services.messages[0].icon, c.icon) << c.state;
    }
  }
}

TEST_F(ChartReadingTest, AProfileMadeReloadsOnlyThePrinterCalibration) {
  struct Case {
    const char* printerCalibration;
    bool computedAtOnce;
    int reloads;
  };
  // Only the calibration whose name matches the printer's, Chart, is reloaded. This holds whether
  // step 5 finishes at once (result 1) or through a progress state of 1. Other and an empty name
  // give no reload.
  for (const Case& c : {Case{"Chart", false, 1}, Case{"Other", false, 0}, Case{"Chart", true, 1}, Case{"", true, 0}}) {
    // The host is reset for each case, so reloads counts only this case.
    host = RecordingReadingHost{};
    host.printerCalibration = c.printerCalibration;
    auto dialog = OpenChart(3, 4);
    engine->step5Result = c.computedAtOnce ? 1 : 0;
    if (c.computedAtOnce) {
      EXPECT_EQ(dialog->Ok(), DialogEnd::kClosed);
    } else {
      EXPECT_EQ(dialog->Ok(), DialogEnd::kStayOpen);
      engine->progressStates = {1};
      EXPECT_EQ(dialog->Timer(ChartReading::kProgressTimerId), DialogEnd::kClosed);
    }
    EXPECT_EQ(host.reloads, c.reloads) << c.printerCalibration << c.computedAtOnce;
  }
}

TEST_F(ChartReadingTest, ImmediateStepFailuresAreShownAndClose) {
  // A negative step 5 result ends the dialog at once with its message; -5 maps to the same
  // unknown-error text as progress state -7.
  for (const auto& [result, message] : std::vector<std::pair<int, std::string>>{
           {-2, kGamutErrorText}, {-3, kSamplesMissingText}, {-5, kUnknownCalibrationErrorText}}) {
    services = RecordingDialogServices{};
    auto dialog = OpenChart(3, 4);
    engine->step5Result = result;
    EXPECT_EQ(dialog->Ok(), DialogEnd::kClosed) << result;
    EXPECT_EQ(services.LastMessage(), message) << result;
    EXPECT_FALSE(dialog->profiling());
  }
}

TEST_F(ChartReadingTest, CancelDuringTheComputationAsksBeforeAborting) {
  auto dialog = OpenChart(3, 4);
  ASSERT_EQ(dialog->Ok(), DialogEnd::kStayOpen);
  // Answering No keeps the computation running, and no further step is run.
  services.answers = {MessageAnswer::kNo};
  EXPECT_EQ(dialog->Cancel(), DialogEnd::kStayOpen);
  EXPECT_EQ(services.LastMessage(), kAbortProfilingQuestion);
  EXPECT_EQ(services.messages.back().buttons, MessageButtons::kYesNo);
  EXPECT_TRUE(dialog->profiling());
  EXPECT_EQ(engine->steps.size(), 2U);

  services.answers = {MessageAnswer::kYes};
  EXPECT_EQ(dialog->Cancel(), DialogEnd::kStayOpen);
  // Answering Yes runs step 0 with force 0, and that is recorded as the last step.
  EXPECT_EQ(engine->steps.back(), (Step{0, 0}));
  EXPECT_TRUE(dialog->profiling()) << "the controls return with the next progress tick";
  engine->progressStates = {-1};
  // State -1 ends the computation without a message, so the only two messages are the two
  // questions.
  dialog->Timer(ChartReading::kProgressTimerId);
  EXPECT_TRUE(dialog->okShown());
  EXPECT_EQ(services.messages.size(), 2U);

  // With no computation running, Cancel closes without asking.
  EXPECT_EQ(dialog->Cancel(), DialogEnd::kClosed);
}

TEST_F(ChartReadingTest, ACalibrationThatCannotBeOpenedReadsAndComputesNothing) {
  SetCalibrationError("Calibration not found!");
  // The factory returns no calibration, so the dialog has nothing to read into.
  ChartReading dialog(services, instrument, host, [](std::string_view) { return std::unique_ptr<KLT_CLASS>(); });
  dialog.Open("Missing");
  EXPECT_FALSE(dialog.hasGrid());
  EXPECT_EQ(services.LastMessage(), "Calibration not found!");
  instrument.strips.push_back(Strip(1));
  // Without a grid the tick reads nothing, and the strip stays queued.
  dialog.Timer(ChartReading::kReadingTimerId);
  EXPECT_FALSE(instrument.Exhausted());
  EXPECT_EQ(dialog.Ok(), DialogEnd::kClosed);
  EXPECT_EQ(dialog.Cancel(), DialogEnd::kClosed);
  // Ok and Cancel close without adding messages; the open error is the only message shown.
  EXPECT_EQ(services.messages.size(), 1U);
  ClearCalibrationError();
}

}  // namespace
