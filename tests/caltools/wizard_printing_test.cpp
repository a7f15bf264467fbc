/*
 * Tests the wizard's printing functions against a two-channel calibration subclass and a recording
 * printer, with no queue or driver involved. The calibration's page holds a label and one patch of
 * ink values 10 and 20; it records each step it is asked to run and writes a fixed evaluation
 * page. The printer answers every settings read with 100 bytes of 0xAB and keeps each queued page
 * and density-test request. Each test then checks which steps ran and what was queued.
 */
#include "caltools/wizard/wizard_printing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_dialog_services.h"

namespace caltools {
namespace {

class PrintingCalibration : public KLT_CLASS {
 public:
  PrintingCalibration(int state, int calibrationVersion) {
    name = "Print";
    version = calibrationVersion;
    channelCount = 2;
    parms.state = state;
    calibrationPage.header.columns = 2;
    calibrationPage.header.rows = 1;
    calibrationPage.records.resize(2);
    calibrationPage.records[0].makeLabel("1");
    const std::uint8_t inks[] = {10, 20};
    calibrationPage.records[1].makePatch(inks);
  }
  // Each step is recorded by number and reported as succeeding with 1, so the order of calls can
  // be compared.
  int RunStep(int step, std::uint8_t) override {
    calls.push_back("step " + std::to_string(step));
    return 1;
  }
  int MakeEvaluationPage(std::ostream& out, int, int pageWidth) override {
    out << "evaluation " << pageWidth;
    // A case sets evaluationResult to 1 to make the page fail, which refuses the evaluation test
    // with kLessThanThreeChannelsText.
    return evaluationResult;
  }
  std::vector<std::string> calls;
  int evaluationResult = 0;
};

struct QueuedPage {
  std::string description;
  std::vector<std::uint8_t> settings;
  std::string page;
  bool internal;
};

class RecordingPrinter : public WizardPrinter {
 public:
  // Every byte reads 0xAB, so any byte the evaluation test changes stands out. Byte 64, between
  // the zeroed flags and the mode byte, must stay 0xAB.
  std::optional<std::vector<std::uint8_t>> ReadSettings(std::string_view) override {
    return std::vector<std::uint8_t>(100, 0xAB);
  }
  bool QueuePage(std::string_view description, std::span<const std::uint8_t> settings, const std::string& page,
                 bool internalJob) override {
    pages.push_back({std::string(description), {settings.begin(), settings.end()}, page, internalJob});
    return true;
  }
  void PrintDensityTest(int size, const std::string& calibrationName) override {
    densityTests.push_back(std::to_string(size) + " " + calibrationName);
  }
  std::vector<QueuedPage> pages;
  std::vector<std::string> densityTests;
};

TEST(WizardPrintingTest, CalibrationPagesAreInternalJobsAndOnlyTheStandardOneRunsTheChartSteps) {
  for (const bool i1 : {false, true}) {
    PrintingCalibration calibration(2, 700);
    CalibrationWizard wizard(calibration, 1000);
    wizard.Open();
    wizard.i1Shape = i1;
    RecordingPrinter printer;
    ASSERT_TRUE(PrintWizardCalibrationPage(wizard, printer, "Sun Dec  3 09:05:07 2026"));
    ASSERT_EQ(printer.pages.size(), 1u);
    const QueuedPage& queued = printer.pages[0];
    EXPECT_TRUE(queued.internal);
    EXPECT_EQ(queued.description, i1 ? "(i1) Calibration Page - Print" : "Color Calibration Page - Print");
    // The standard page runs steps 3 and 4 in that order; the i1 page runs none.
    const std::vector<std::string> chartSteps = i1 ? std::vector<std::string>{} : std::vector<std::string>{"step 3", "step 4"};
    EXPECT_EQ(calibration.calls, chartSteps);
    // The i1 page is recognised by a centred TEXT line, and the standard page by a CHANNEL line
    // carrying the patch's ink values 10 and 20.
    EXPECT_NE(queued.page.find(i1 ? "TEXT:15,6,9,4,0,CENTER,A\r\n" : "CHANNEL,10,20,\r\n"), std::string::npos)
        << queued.page;
  }
}

TEST(WizardPrintingTest, EvaluationTestIsAnOrdinaryJobInNormalModeOrRefused) {
  struct Case {
    int version, evaluationResult;
    bool queued;
    std::vector<std::string> messages;
  };
  // Version 700 with a result of 0 is queued. A result of 1 is refused with one message. Version
  // 650 is refused silently.
  const Case cases[] = {{700, 0, true, {}}, {700, 1, false, {kLessThanThreeChannelsText}}, {650, 0, false, {}}};
  for (const Case& c : cases) {
    PrintingCalibration calibration(5, c.version);
    calibration.evaluationResult = c.evaluationResult;
    CalibrationWizard wizard(calibration, 640);
    RecordingPrinter printer;
    RecordingDialogServices services;
    EXPECT_EQ(PrintWizardEvaluationTest(wizard, printer, services), c.queued) << c.version;
    std::vector<std::string> texts;
    for (const RecordedMessage& m : services.messages) texts.push_back(m.text);
    EXPECT_EQ(texts, c.messages) << c.version;
    ASSERT_EQ(printer.pages.size(), c.queued ? 1u : 0u) << c.version;
    if (!c.queued) continue;
    const QueuedPage& queued = printer.pages[0];
    EXPECT_FALSE(queued.internal);
    EXPECT_EQ(queued.description, "Evaluation test");
    EXPECT_EQ(queued.page, "evaluation 640");
    // Only the mode byte at 65 is set to 4 and bytes 60 to 63 are zeroed; the rest keep the
    // printer's settings.
    EXPECT_EQ(queued.settings[65], 4);
    EXPECT_EQ((std::vector<std::uint8_t>(queued.settings.begin() + 60, queued.settings.begin() + 64)),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(queued.settings[64], 0xAB);
  }
}

TEST(WizardPrintingTest, DensityTestMakesTheDensityStepsUntilTheChartIsDone) {
  // States 0 and 2 run density steps 1 and 2, and state 3 runs none. In every state the density
  // test is still requested once, with size 1 and the calibration's name.
  for (const int state : {0, 2, 3}) {
    PrintingCalibration calibration(state, 700);
    CalibrationWizard wizard(calibration, 1000);
    RecordingPrinter printer;
    PrintWizardDensityTest(wizard, printer);
    const std::vector<std::string> densitySteps =
        state < 3 ? std::vector<std::string>{"step 1", "step 2"} : std::vector<std::string>{};
    EXPECT_EQ(calibration.calls, densitySteps) << state;
    EXPECT_EQ(printer.densityTests, std::vector<std::string>{"1 Print"}) << state;
  }
}

}  // namespace
}  // namespace caltools
