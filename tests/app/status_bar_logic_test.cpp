// The status bar's rules without a window: panes and tool tips by edition, the blinking
// warning, what a double click opens, the queue panel and the gauge, as tables; and the
// workstation's host acting on the page and the queue and handing the two windows on to the
// main window.

#include "app/status_bar/status_bar_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/printer/printer_driver.h"
#include "app/queue_view/queue_view_model.h"
#include "app/startup/editions.h"
#include "app/status_bar/workstation_status_host.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/queue_view_fakes.h"
#include "tests/app/status_bar_fakes.h"
#include "tests/support/scratch_folder.h"

namespace {

using status_bar_fakes::FakeStatusHost;

// Finds a pane by id; a pane the edition lacks throws, so the test ends with that id in the
// message.
const PaneLook& LookOf(const std::vector<PaneLook>& looks, int pane) {
  for (const PaneLook& look : looks)
    if (look.pane.id == pane) return look;
  throw std::runtime_error("no pane " + std::to_string(pane));
}

// Gathers the non-empty tool tips in the order Look returns the panes, so the tables compare both
// which panes carry tips and their order.
std::vector<std::string> ToolTips(const StatusBarLogic& logic) {
  std::vector<std::string> tips;
  for (const PaneLook& look : logic.Look())
    if (!look.toolTip.empty()) tips.push_back(look.toolTip);
  return tips;
}

TEST(StatusBarLogicTest, EachEditionHasItsPanesAndTheirToolTips) {
  FakeStatusHost host;
  host.inputs = FakeStatusHost::Calibrated();
  host.step = 5;
  // Each case builds its own logic over the same calibrated host at step 5, whose number appears
  // in the status text's tip; the edition with no status bar yields no tips.
  struct Case {
    int edition;
    std::vector<std::string> tips;
  } cases[] = {
      {kEditionStandard,
       {"Step 5 - Double click to see the calibration parameters", "Saturation compression", "Under Color Removing",
        "Extra black", "Ink limit", "Color replacement", "ICC profile support", "Layout zoom (F9 out / F10 in)",
        "Mirror layout on X axis"}},
      {kEditionRb, {"Step 5 - Double click to see the calibration parameters", "Mirror layout on X axis"}},
      {kEditionWz, {"Step 5 - Double click to see the calibration parameters"}},
      {kEditionGn, {}},  // no status bar
  };
  for (const Case& c : cases) {
    StatusBarLogic logic(c.edition, host);
    EXPECT_EQ(ToolTips(logic), c.tips) << "edition " << c.edition;
  }
}

TEST(StatusBarLogicTest, ToolTipsFollowTheCalibrationAndTheLayout) {
  FakeStatusHost host;
  StatusBarLogic logic(kEditionStandard, host);
  // Default inputs carry no calibration, so the status text's tip asks for one.
  EXPECT_EQ(LookOf(logic.Look(), kPaneStatusText).toolTip, "Select the calibration in the ToolBar list");

  host.inputs = FakeStatusHost::Calibrated();
  host.inputs.calibrationInkLimit = 260;
  // The ink limit tip warns only when the layout overrides and its limit differs from the
  // calibration's: 280 against 260 without the flag, and 260 against 260 with it, both give the
  // plain tip.
  host.inputs.layoutInkLimit = 280;
  EXPECT_EQ(LookOf(logic.Look(), kPaneInkLimit).toolTip, "Ink limit");  // the layout brings none
  host.inputs.layoutOverrides = true;
  EXPECT_EQ(LookOf(logic.Look(), kPaneInkLimit).toolTip, "This layout has been printed with a different Ink Limit");
  host.inputs.layoutInkLimit = 260;
  EXPECT_EQ(LookOf(logic.Look(), kPaneInkLimit).toolTip, "Ink limit");
}

TEST(StatusBarLogicTest, WithoutACalibrationTheWarningBlinksAndNoIndicatorShows) {
  FakeStatusHost host;
  host.inputs.printerName = "Mimaki JV5-160.4C";
  StatusBarLogic logic(kEditionStandard, host);
  // The status text blinks: the first Look shows the warning, Tick drops the part after the
  // printer name, and the next Tick brings it back, while the warning icon stays and no gauge or
  // mirror label is given.
  const char* const texts[] = {"Mimaki JV5-160.4C: Calibration not selected!", "Mimaki JV5-160.4C: ",
                               "Mimaki JV5-160.4C: Calibration not selected!"};
  for (const char* text : texts) {
    const std::vector<PaneLook> looks = logic.Look();
    EXPECT_EQ(LookOf(looks, kPaneStatusText).text, text);
    EXPECT_EQ(LookOf(looks, kPaneSettingsWarning).icon, StatusIcon::kNoCalibration);
    EXPECT_FALSE(LookOf(looks, kPaneSaturation).gauge);
    EXPECT_FALSE(LookOf(looks, kPaneMirror).label);
    logic.Tick();
  }

  // The same logic picks up the calibration on its next Look: its name follows the printer, the
  // mirror label turns red and the gauge reads the saturation compression.
  host.inputs = FakeStatusHost::Calibrated();
  host.inputs.mirror = true;
  const std::vector<PaneLook> looks = logic.Look();
  EXPECT_EQ(LookOf(looks, kPaneStatusText).text, "Mimaki JV5-160.4C: Silk 720");
  ASSERT_TRUE(LookOf(looks, kPaneMirror).label);
  EXPECT_EQ(LookOf(looks, kPaneMirror).label->colour, (Rgb{200, 0, 0}));
  EXPECT_EQ(LookOf(looks, kPaneSaturation).gauge->text, "80%");
}

TEST(StatusBarLogicTest, TheGaugeTextTurnsFromRedToBlack) {
  struct Case {
    int percent;
    int red;
    bool full;
    const char* text;
  } cases[] = {{0, 255, false, "0%"}, {50, 128, false, "50%"}, {99, 3, false, "99%"}, {100, 0, true, "100%"},
               {130, 0, true, "100%"}, {-5, 255, false, "0%"}};
  // The red channel is 255·(100−p)/100 rounded: 50 gives 127.5 → 128 and 99 gives 2.55 → 3; above
  // 100 reads as full and 100%, below 0 as 0%.
  for (const Case& c : cases) {
    const GaugeLook look = GaugeLookOf(c.percent);
    EXPECT_EQ(look.textColour, (Rgb{c.red, 0, 0})) << c.percent;
    EXPECT_EQ(look.full, c.full) << c.percent;
    EXPECT_EQ(look.text, c.text) << c.percent;
  }
}

TEST(StatusBarLogicTest, ADoubleClickOpensWhatThePaneStandsFor) {
  struct Case {
    int pane;
    bool calibration;
    bool ctrl;
    bool confirmed;
    std::vector<std::string> calls;
  } cases[] = {
      {kPaneSettingsWarning, true, false, true, {"printer properties"}},
      {kPaneStatusText, false, true, true, {"choose printer"}},
      {kPaneSaturation, true, false, true, {"parameters Silk 720", "drop layout extra black"}},
      {kPaneExtraBlack, true, false, false, {"parameters Silk 720"}},  // cancelled: the layout keeps its own
      {kPaneUcr, false, false, true, {}},                               // no calibration: nothing
      {kPaneMirror, false, false, true, {"mirror"}},
      {kPaneZoom, true, false, true, {}},
      {12345, true, false, true, {}},  // not a pane of the bar
  };
  // A fresh host per case keeps the recorded calls apart; Ctrl turns the status text's double
  // click into choosing a printer.
  for (const Case& c : cases) {
    FakeStatusHost host;
    if (c.calibration) host.inputs = FakeStatusHost::Calibrated();
    host.confirmParameters = c.confirmed;
    StatusBarLogic logic(kEditionStandard, host);
    logic.DoubleClick(c.pane, c.ctrl);
    EXPECT_EQ(host.calls, c.calls) << "pane " << c.pane;
  }
}

TEST(StatusBarLogicTest, TheQueuePanelShowsInEditionsWithoutAQueueView) {
  FakeStatusHost host;
  // Standard and Gn keep the panel hidden while progress is shown; of the editions tried here,
  // only Rb shows it.
  for (int edition : {kEditionStandard, kEditionGn}) {
    StatusBarLogic logic(edition, host);
    logic.ShowProgress("Printing...", 40);
    EXPECT_FALSE(logic.queuePanel().shown) << edition;
  }
  StatusBarLogic logic(kEditionRb, host);
  logic.ShowProgress("Printing...", 40);
  EXPECT_TRUE(logic.queuePanel().shown);
  // A negative percent replaces the message but keeps the last percent, 40.
  logic.ShowProgress("Printing... (2/3)", -1);  // the progress bar stays where it was
  EXPECT_EQ(logic.queuePanel().message, "Printing... (2/3)");
  EXPECT_EQ(logic.queuePanel().percent, 40);

  // A double click is ignored while the panel covers the panes.
  logic.DoubleClick(kPaneMirror, false);
  EXPECT_TRUE(host.calls.empty());
  // An empty message hides the panel, and double clicks then reach the host again.
  logic.ShowProgress(std::nullopt, 0);
  EXPECT_FALSE(logic.queuePanel().shown);
  logic.DoubleClick(kPaneMirror, false);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"mirror"}));
}

TEST(StatusBarLogicTest, TheStopIconEmptiesTheQueueOnlyWhileThePanelShows) {
  FakeStatusHost host;
  StatusBarLogic logic(kEditionWz, host);
  // With no panel shown, the stop icon still returns true but asks the host for nothing.
  EXPECT_TRUE(logic.StopIcon());
  EXPECT_TRUE(host.calls.empty());

  struct Case {
    QueueHeadStatus head;
    bool shown;
    std::string message;
  } cases[] = {
      {{1, "Deleting...", 0}, true, "Deleting..."},  // the printing head is asked to stop
      {{0, "", 0}, false, "Printing..."},            // emptied: the panel hides
      {{-1, "", 0}, true, "Printing..."},            // unreadable: the panel stays as it was
  };
  // Each case shows the panel again at 60% before pressing stop; the queue head then read decides
  // the result: a count of 1 puts its status text in the panel, 0 hides the panel, and −1 leaves
  // the earlier message showing.
  for (const Case& c : cases) {
    host.calls.clear();
    host.head = c.head;
    logic.ShowProgress("Printing...", 60);
    EXPECT_TRUE(logic.StopIcon());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"delete all"}));
    EXPECT_EQ(logic.queuePanel().shown, c.shown) << c.head.count;
    EXPECT_EQ(logic.queuePanel().message, c.message) << c.head.count;
  }
}

TEST(StatusBarLogicTest, TheWorkstationHostActsOnThePageAndTheQueue) {
  test_support::ScratchFolder data;
  queue_fakes::FakeHost queueHost;
  queue_fakes::FakeStarter starter;
  queue_view_fakes::FakeViewHost viewHost;
  queue_view_fakes::FakeEnder ender;
  queue_view_fakes::QueueFolder folder(data.path(), queueHost.printer);
  // Job A is printing and B is waiting; the checks at the end expect B's files gone and A left as
  // the one job, marked Deleting...
  folder.write({queue_view_fakes::Job("A", kQueuePrinting), queue_view_fakes::Job("B")});
  QueueViewModel queue(queueHost, viewHost,
                       QueueViewModel::Options{data.str(), starter.starter(), ender.ender(), {}, {}});
  printer_fakes::FakeDriverHost driverHost;
  PrinterDriver driver(driverHost);
  LayoutView page;
  page.ExtraBlackOverride = true;
  std::vector<std::string> windows;
  // The two callbacks record which window would open; the parameters callback answers true only
  // for Silk 720, and openCalibrationParameters returns that answer.
  WorkstationStatusHost host(
      driver, page, queue,
      [&](bool choosePrinter) { windows.push_back(choosePrinter ? "printer selection" : "printer properties"); },
      [&](const std::string& name) {
        windows.push_back("parameters " + name);
        return name == "Silk 720";
      });

  host.openPrinterProperties(false);
  host.openPrinterProperties(true);
  EXPECT_TRUE(host.openCalibrationParameters("Silk 720"));
  EXPECT_FALSE(host.openCalibrationParameters("Matt"));
  EXPECT_EQ(windows, (std::vector<std::string>{"printer properties", "printer selection", "parameters Silk 720",
                                               "parameters Matt"}));
  // With the driver as built here, the step reads 0 and the inputs report no calibration.
  EXPECT_EQ(host.calibrationStep(), 0);
  EXPECT_FALSE(host.indicatorInputs().hasCalibration);

  // toggleMirror flips the kMirror bit of the page's Options, and the indicator inputs follow that
  // bit; a second toggle clears it.
  host.toggleMirror();
  EXPECT_EQ(page.Options & object_options::kMirror, object_options::kMirror);
  EXPECT_TRUE(host.indicatorInputs().mirror);
  host.toggleMirror();
  EXPECT_EQ(page.Options & object_options::kMirror, 0);
  // dropLayoutExtraBlack clears the page's ExtraBlackOverride, which was set true above.
  host.dropLayoutExtraBlack();
  EXPECT_FALSE(page.ExtraBlackOverride);

  ASSERT_TRUE(host.deleteAllJobs());
  const QueueHeadStatus head = host.readQueue();
  EXPECT_EQ(head.count, 1);
  EXPECT_EQ(head.statusText, "Deleting...");
  EXPECT_FALSE(folder.hasFiles("B"));
}

}  // namespace
