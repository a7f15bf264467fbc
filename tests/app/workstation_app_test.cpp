// The workstation's application object without its window: the start-up up to the main
// window (settings, printer binding with the printer selection, page width, queue), the
// exit write-back, what it answers the binding and the queue, the colourway commands and
// the serial print trigger.

#include "app/startup/workstation_app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/startup/add_job.h"
#include "app/startup/calibration_names.h"
#include "app/startup/temporary_images.h"
#include "calibration/store/calibration_store.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "layout/mask_presets.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/queue_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/pxf/design_files.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;

using test_support::WaitFor;

using test_driver::kPrinter;

// Records what the application shows, in order, as "kind:text"; the printer selection
// runs a scripted choice.
class FakeWindows : public WorkstationWindows {
 public:
  // Every call the application makes, in the order made; of() picks out one kind.
  std::vector<std::string> events;
  // One answer per showing of the printer selection: the model to bind with the full
  // plug-in ("" binds nothing), or nullopt for Cancel.
  std::vector<std::optional<std::string>> selections;
  // Counts showings and indexes selections; past the end of the script each further showing
  // answers Cancel.
  int selectionsShown = 0;

  void showError(std::string_view text) override { add("error", text); }
  void showWarning(std::string_view text) override { add("warning", text); }
  void showInformation(std::string_view text) override { add("info", text); }
  void showMessage(std::string_view text) override { add("message", text); }
  // Always answers no, so any step that asks the operator takes its "no" path.
  bool askYesNo(std::string_view question) override {
    add("ask", question);
    return false;
  }
  // An empty answer returns true without binding anything, leaving the driver as it was; the
  // printer selection case table relies on this to make the start show the selection again.
  bool runPrinterSelection(PrinterDriver& driver) override {
    add("selection", "");
    const std::size_t index = static_cast<std::size_t>(selectionsShown++);
    const std::optional<std::string> answer = index < selections.size() ? selections[index] : std::nullopt;
    if (!answer) return false;
    if (!answer->empty()) driver.Bind(test_driver::kFullPlugin, *answer);
    return true;
  }
  void showCalibration(std::string_view name) override { add("chooser", name); }
  void refreshWhiteManagement() override { add("white", ""); }
  void selectColourway(int index) override { add("colourway", std::to_string(index)); }
  void refreshQueue() override { add("queue", ""); }
  void showInkUse(const LoggedJobInk&) override { add("ink", ""); }

  // rfind(prefix, 0) == 0 is a starts-with test; the colon in the prefix keeps one kind from
  // matching another that begins with the same letters.
  std::vector<std::string> of(std::string_view kind) const {
    std::vector<std::string> texts;
    const std::string prefix = std::string(kind) + ":";
    for (const std::string& event : events)
      if (event.rfind(prefix, 0) == 0) texts.push_back(event.substr(prefix.size()));
    return texts;
  }

 private:
  void add(std::string_view kind, std::string_view text) { events.push_back(std::string(kind) + ":" + std::string(text)); }
};

// Settings and calibrations are forgotten before and after each test, so a stored printer never
// carries from one test to the next; the full test plug-in is installed in the program folder each
// time.
class WorkstationAppTest : public testing::Test {
 protected:
  void SetUp() override {
    printer_fakes::ForgetSettingsAndCalibrations();
    plugins.install(test_driver::kFullPlugin);
  }
  void TearDown() override { printer_fakes::ForgetSettingsAndCalibrations(); }

  // Writes what a previous run would have left, the printer's name and its plug-in, under the
  // workstation key.
  void selectStoredPrinter(const std::string& printer, std::string_view plugin = test_driver::kFullPlugin) {
    ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterName", printer).ok());
    ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterDriver", std::string(plugin)).ok());
  }

  // Points the application at the scratch data folder, the plug-in folder, the fake queue starter
  // and calibration opener, and the fixture's page. Tests then read and change that page directly
  // to see what Start and Exit do with it.
  WorkstationApp::Options options(SerialTrigger::Listener trigger = {}) {
    WorkstationApp::Options o;
    o.programFolder = plugins.str();
    o.dataFolder = data.str();
    o.startServer = starter.starter();
    o.openCalibration = calibrations.opener();
    o.page = &page;
    o.serialTrigger = std::move(trigger);
    return o;
  }

  test_support::ScratchFolder data;
  test_driver::PluginFolder plugins;
  // The same environment store the application reads at Start and writes at Exit.
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  printer_fakes::FakeCalibrations calibrations;
  queue_fakes::FakeStarter starter;
  LayoutView page;
  FakeWindows windows;
};

// The stored page width, options, unit and grid step must reach the page; the width is also
// clipped to the bound printer's media.
TEST_F(WorkstationAppTest, StartBindsTheStoredPrinterAndFitsThePageToItsMedia) {
  selectStoredPrinter(kPrinter);
  ASSERT_TRUE(settings.setDword(WorkstationSettingsKey("Settings"), "PaperWidth", 2000).ok());
  ASSERT_TRUE(settings.setDword(WorkstationSettingsKey("Settings"), "Options", 0x8090).ok());
  ASSERT_TRUE(settings.setDword(WorkstationSettingsKey("Settings"), "Unit", 1).ok());
  ASSERT_TRUE(settings.setDword(WorkstationSettingsKey("Grid"), "sx", 25000).ok());

  WorkstationApp app(0, windows, options());
  ASSERT_EQ(app.Start(), WorkstationApp::Started::kReady);

  EXPECT_EQ(app.driver().printerName(), kPrinter);
  EXPECT_EQ(windows.selectionsShown, 0);
  EXPECT_EQ(page.PageWidth, 1600) << "2000 mm is wider than the printer's media";
  EXPECT_EQ(page.Options, 0x8090);
  // The stored 25000 comes back as a grid step of 2.5.
  EXPECT_EQ(page.GridStepX, 2.5);
  EXPECT_EQ(app.unit(), 1);
  EXPECT_NE(app.rgbProfile(), 0);
  EXPECT_EQ(app.queue().printerName(), kPrinter);
  // Binding the printer opens its queue, whose file is named after the printer.
  EXPECT_TRUE(fs::exists(data.path() / "Que" / (std::string(kPrinter) + ".que")));
  // The printer has no last calibration: the chooser shows none, the form refreshes.
  EXPECT_EQ(windows.of("chooser"), std::vector<std::string>{""});
  EXPECT_EQ(windows.of("white").size(), 1u);
  EXPECT_TRUE(windows.of("error").empty());
  EXPECT_TRUE(app.Exit().ok());
}

TEST_F(WorkstationAppTest, ThePrinterSelectionShowsUntilAPrinterBindsOrTheOperatorCancels) {
  struct Case {
    const char* name;
    std::optional<std::string> storedPrinter;  // with the full plug-in; nullopt: none stored
    std::string storedPlugin;
    std::vector<std::optional<std::string>> selections;
    WorkstationApp::Started result;
    int shown;
    std::string printer;  // bound at the end
    int errors;
  };
  // In "its plug-in is gone" the stored printer's plug-in fails to load. The first answer binds
  // nothing, so the selection shows a second time, and Test Shared binds. Two errors are expected
  // across the start.
  const std::vector<Case> cases = {
      {"no printer stored", std::nullopt, "", {"Test JV-B"}, WorkstationApp::Started::kReady, 1, "Test JV-B", 0},
      {"its plug-in is gone", kPrinter, "gone.drv", {"", "Test Shared"}, WorkstationApp::Started::kReady, 2,
       "Test Shared", 2},
      {"cancelled", std::nullopt, "", {std::nullopt}, WorkstationApp::Started::kPrinterCancelled, 1, "", 0},
      {"cancelled after a failure", kPrinter, "gone.drv", {"", std::nullopt},
       WorkstationApp::Started::kPrinterCancelled, 2, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty settings and a fresh FakeWindows, so neither counts nor bindings
    // leak between cases.
    printer_fakes::ForgetSettingsAndCalibrations();
    if (c.storedPrinter) selectStoredPrinter(*c.storedPrinter, c.storedPlugin);
    FakeWindows scripted;
    scripted.selections = c.selections;
    WorkstationApp app(0, scripted, options());
    EXPECT_EQ(app.Start(), c.result);
    EXPECT_EQ(scripted.selectionsShown, c.shown);
    EXPECT_EQ(app.driver().printerName(), c.printer);
    // Each failed binding of the stored printer says why, once.
    EXPECT_EQ(static_cast<int>(scripted.of("error").size()), c.errors) << testing::PrintToString(scripted.events);
  }
}

TEST_F(WorkstationAppTest, ExitWritesThePageAndUnitBackAndKeepsImagesAWaitingJobNames) {
  selectStoredPrinter(kPrinter);
  // kept is named by a layout waiting in Que and done is named by none. The keep folder checks
  // that Exit empties only files of the temporary images folder.
  const fs::path temp = TemporaryImagesFolder(data.str());
  const fs::path kept = data.writeFile("QueImagesTemp/rose_100_50_0_0_1A.tif", "picture");
  const fs::path done = data.writeFile("QueImagesTemp/tulip_100_50_0_0_1B.tif", "picture");
  data.makeFolder("QueImagesTemp/keep");
  data.writeFile("Que/1A2B.ldf", "VX2_LAYOUT_V1\r\nDEFINE\r\nIMAGE:" + kept.string() + ",0,10.0\r\nEND\r\n");

  {
    WorkstationApp app(0, windows, options());
    ASSERT_EQ(app.Start(), WorkstationApp::Started::kReady);
    // Written back as 1234, in hundredths; the page width 1000.9 is written as 1000, cut rather
    // than rounded.
    page.BandSizeTop = 12.34f;
    page.Options = 0x80;
    page.PageWidth = 1000.9;
    app.setUnit(3);
    ASSERT_TRUE(app.Exit().ok());
  }
  auto dword = [&](const char* name) { return settings.readDword(WorkstationSettingsKey("Settings"), name); };
  EXPECT_EQ(dword("Band_size_top"), 1234u);
  EXPECT_EQ(dword("Options"), 0x80u);
  EXPECT_EQ(dword("PaperWidth"), 1000u);
  EXPECT_EQ(dword("Unit"), 3u);
  EXPECT_TRUE(fs::exists(kept)) << "a waiting job still names it";
  EXPECT_FALSE(fs::exists(done));
  EXPECT_TRUE(fs::is_directory(temp / "keep"));

  // The next start reads what the exit wrote.
  LayoutView next;
  // A fresh page, so what the next start shows can only come from what Exit stored.
  WorkstationApp::Options again = options();
  again.page = &next;
  WorkstationApp app(0, windows, std::move(again));
  ASSERT_EQ(app.Start(), WorkstationApp::Started::kReady);
  EXPECT_FLOAT_EQ(next.BandSizeTop, 12.34f);
  EXPECT_EQ(next.PageWidth, 1000);
  EXPECT_EQ(app.unit(), 3);
}

TEST_F(WorkstationAppTest, TheGuideSetAndTheSwitchedOnMaskGridComeBackAfterExit) {
  selectStoredPrinter(kPrinter);
  {
    WorkstationApp app(0, windows, options());
    ASSERT_EQ(app.Start(), WorkstationApp::Started::kReady);
    // Exit saves the guide set under its name and remembers the name as LastGuideLine, so the next
    // start loads it back.
    page.Guides.name = "Banner";
    page.Guides.lines = {GuideLine{0, 250.5f, GuideType::kHorizontal, 1, 0}};
    page.MaskSettings.enabled = true;
    page.MaskSettings.columns = 3;
    page.MaskSettings.rows = 2;
    ASSERT_TRUE(SaveMaskPreset(page.MaskSettings, data.str(), "Shop").ok());
    page.MaskSettings.columns = 1;  // changed after the save: the preset wins at the next start
    ASSERT_TRUE(app.Exit().ok());
  }
  EXPECT_EQ(settings.readString(WorkstationSettingsKey("Settings"), "LastGuideLine"), "Banner");
  EXPECT_TRUE(fs::exists(fs::path(data.str()) / "guidelines" / "Banner.gui"));

  LayoutView next;
  WorkstationApp::Options again = options();
  again.page = &next;
  WorkstationApp app(0, windows, std::move(again));
  ASSERT_EQ(app.Start(), WorkstationApp::Started::kReady);
  EXPECT_EQ(next.Guides.name, "Banner");
  ASSERT_EQ(next.Guides.count(), 1);
  EXPECT_FLOAT_EQ(next.Guides.lines[0].y, 250.5f);
  EXPECT_TRUE(next.MaskSettings.enabled);
  EXPECT_EQ(next.MaskSettings.name, "Shop");
  EXPECT_EQ(next.MaskSettings.columns, 3);
}

TEST_F(WorkstationAppTest, AnUnreadableWaitingLayoutKeepsEveryImage) {
  const fs::path picture = data.writeFile("QueImagesTemp/rose.tif", "picture");
  // A layout too large to be read whole (sparse, so it takes no room).
  const fs::path huge = data.writeFile("Que/huge.ldf", "");
  // One byte over kMaxLayoutFileBytes makes the layout unreadable. The emptying then fails and
  // deletes nothing, since it cannot tell whether that layout names the picture.
  fs::resize_file(huge, kMaxLayoutFileBytes + 1);
  EXPECT_FALSE(EmptyTemporaryImages(data.str()).ok());
  EXPECT_TRUE(fs::exists(picture));
  fs::remove(huge);
  // With the layout gone nothing names the picture, so one file is deleted.
  EXPECT_EQ(EmptyTemporaryImages(data.str()).value(), 1);
  EXPECT_FALSE(fs::exists(picture));
}

TEST_F(WorkstationAppTest, AnotherCalibrationShowsInTheChooserAndEndsThePreview) {
  selectStoredPrinter(kPrinter);
  printer_fakes::WriteCalibration("Silk 720", queue_fakes::settingsRecord(test_driver::kFullRecordLength));
  WorkstationApp app(0, windows, options());
  ASSERT_EQ(app.Start(), WorkstationApp::Started::kReady);
  // The preview is switched on and the events cleared, so the checks below see only what selecting
  // a calibration causes.
  app.setCalibrationPreview(true);
  windows.events.clear();

  ASSERT_TRUE(app.driver().SelectCalibration("Silk 720", false));
  EXPECT_EQ(windows.of("chooser"), std::vector<std::string>{"Silk 720"});
  EXPECT_EQ(windows.of("white").size(), 1u);
  EXPECT_FALSE(app.calibrationPreview());
}

TEST_F(WorkstationAppTest, TheQueueIsAnsweredFromThePageAndTheBinding) {
  selectStoredPrinter(kPrinter);
  WorkstationApp app(0, windows, options());
  ASSERT_EQ(app.Start(), WorkstationApp::Started::kReady);
  // Set after Start: colourBandOptions reads the page when called, not the stored settings.
  page.Options = 0x8080;
  page.BandLevel = 40;
  page.BandSpaceLeft = 7.5f;

  EXPECT_EQ(app.currentPrinterName(), kPrinter);
  const ColourBandOptions bands = app.colourBandOptions();
  EXPECT_TRUE(bands.mirror);
  EXPECT_TRUE(bands.colourBands);
  EXPECT_EQ(bands.bandDensity, 40);
  EXPECT_EQ(bands.bandSpaceLeft, 7.5);
  EXPECT_TRUE(app.driverWantsJobName()) << "the test plug-in's capabilities hold 0x4";
  EXPECT_EQ(app.askJobName("1A2B"), "1A2B");

  // A job added through the application's queue is seen by the queue view.
  QueueEntry entry;
  std::string layout;
  // NewJobName fills the entry and layout name. AddJob must refresh the queue view once and ask
  // the starter to start this printer's queue.
  ASSERT_TRUE(app.queue().NewJobName(entry, layout, true).ok());
  ASSERT_TRUE(app.queue().AddJob(entry, "Roses", layout, queue_fakes::settingsRecord(), true, true).ok());
  EXPECT_EQ(windows.of("queue").size(), 1u);
  EXPECT_EQ(starter.started, std::vector<std::string>{kPrinter});
}

TEST_F(WorkstationAppTest, ColourwayCommandsActOnTheSelectedImage) {
  WorkstationApp app(0, windows, options());
  // With no object selected the command does nothing and nothing is shown.
  EXPECT_FALSE(app.RunColourwayCommand(11002)) << "no object selected";
  EXPECT_TRUE(windows.of("colourway").empty());

  auto object = std::make_unique<LayoutObject>();
  object->kind = ObjectKind::kImage;
  LayoutObject* image = page.AddObject(std::move(object)).value();
  page.SelectObject(image, false);
  // A new image starts on the command 11000 colourway.
  EXPECT_TRUE(app.ColourwayChecked(11000));
  // Command 11003 gives colourway 3 and marks the image for reloading; the window is told the new
  // index.
  EXPECT_TRUE(app.RunColourwayCommand(11003));
  EXPECT_EQ(image->colorway, 3);
  EXPECT_TRUE(image->reloadPending);
  EXPECT_EQ(windows.of("colourway"), std::vector<std::string>{"3"});
  EXPECT_TRUE(app.ColourwayChecked(11003));
  EXPECT_FALSE(app.ColourwayChecked(11000));
  // Only ids from 11000 upward and below 11100 are shown to be colourway commands here; both
  // neighbours are not.
  EXPECT_FALSE(WorkstationApp::IsColourwayCommand(11100));
  EXPECT_FALSE(WorkstationApp::IsColourwayCommand(10999));
}

// A layout file opened as the operator's files replaces the page: its images come from
// their files with the layout's settings, an image that is gone keeps its place, and each
// image asks for its preview; a file that is no layout is shown and leaves the page.
TEST_F(WorkstationAppTest, LayoutFilesReplaceThePage) {
  WorkstationApp app(0, windows, options());
  page.PageWidth = 1000;
  const fs::path picture = data.path() / "rose.tif";
  pxf_test::TiffSpec spec;
  spec.width = 20;
  spec.height = 10;
  pxf_test::writeTiff(picture, spec);
  // Fields after an image's file name, position and sizes, shared by both images; the first
  // image's fields carry the contrast 5 and rendering 1 checked below.
  const std::string tail = ",0.000000,0.000000,1.00,5,0,0,3,0,16, , ,0,0,0,0,0,0,0,0,0\r\n";
  const fs::path layout = data.writeFile("job.ldf", "VX2_LAYOUT_V1\r\nWHITE_MANAGEMENT 2\r\nDEFINE\r\nIMAGE:" +
                                                        picture.string() + ",0,30,40,2,1,2,1" + tail +
                                                        "END\r\nDEFINE\r\nIMAGE:/gone/lost.tif,0,100,100,50,50,50,50" +
                                                        tail + "END\r\n");
  app.AddImages({layout.string()});
  ASSERT_EQ(page.ObjectCount(), 2);
  const LayoutObject& rose = *page.Object(0);
  EXPECT_EQ(rose.kind, ObjectKind::kImage);
  EXPECT_EQ(rose.imagePath, picture.string());
  EXPECT_DOUBLE_EQ(rose.x, 30);
  EXPECT_DOUBLE_EQ(rose.y, 40);
  EXPECT_EQ(rose.contrast, 5);
  EXPECT_EQ(rose.rendering, 1);
  EXPECT_GT(rose.imageWidthMm, 0);
  EXPECT_TRUE(rose.reloadPending);
  // The image whose file is gone keeps its place as a missing-image object at x 100, not dropped.
  EXPECT_EQ(page.Object(1)->kind, ObjectKind::kMissingImage);
  EXPECT_DOUBLE_EQ(page.Object(1)->x, 100);
  EXPECT_EQ(page.WhiteManagement, 2);
  EXPECT_EQ(windows.of("white").size(), 1u);

  // A file without the layout header is reported once, and the page keeps its two objects.
  const fs::path junk = data.writeFile("junk.ldf", "not a layout\r\n");
  app.AddImages({junk.string()});
  EXPECT_EQ(page.ObjectCount(), 2);
  ASSERT_EQ(windows.of("error").size(), 1u);
  EXPECT_EQ(windows.of("error")[0].rfind("Invalid layout format", 0), 0u);
}

// An image that cannot be opened is named with the reason, a colourway file's line and
// what is wrong with it among them; the page keeps what it had.
TEST_F(WorkstationAppTest, AnImageThatCannotBeOpenedIsShownWithTheReason) {
  WorkstationApp app(0, windows, options());
  page.PageWidth = 1000;
  const fs::path design = data.path() / "roses.tif";
  pxf_test::writeInkTiff(design, 2, 1, {"Leaf", "Petal"}, {{255, 0}, {0, 255}});
  data.writeFile("roses.colorways", "[Spring]\nLeaf = rgb 20 140 40\nStem = rgb 1 2 3\n");
  app.AddImages({design.string()});
  EXPECT_EQ(page.ObjectCount(), 0);
  EXPECT_EQ(windows.of("message"), std::vector<std::string>{"Cannot open image " + design.string() +
                                                            "\nroses.colorways line 3: the design has no channel \"Stem\""});
}

// Texts of a layout take the width the workstation's font gives them, as they had when
// they were made; a font that does not open leaves the layout readable, its texts sized
// by an estimate, and is tried again at the next layout.
TEST_F(WorkstationAppTest, LayoutTextsAreMeasuredInTheWorkstationsFont) {
  // Each character is as wide as the text is high, so widths are easy to predict.
  struct SquareCells : text_measure::Measurer {
    text_measure::Extent MeasureText(std::string_view text, int height) override {
      return {static_cast<int>(text.size()) * height, height};
    }
  };
  int opens = 0;
  bool fontInstalled = false;
  WorkstationApp::Options o = options();
  // Counts each attempt to open the font, which fails until fontInstalled is set.
  o.openTextMeasurer = [&]() -> platform::Result<std::unique_ptr<text_measure::Measurer>> {
    ++opens;
    if (!fontInstalled) return platform::Error{"the font file is missing"};
    return std::unique_ptr<text_measure::Measurer>(std::make_unique<SquareCells>());
  };
  WorkstationApp app(0, windows, std::move(o));
  const fs::path layout = data.writeFile(
      "texts.ldf", "VX2_LAYOUT_V1\r\nDEFINE\r\nISOLATED_TEXT 10.000000,20.000000,0.000000,10.000000,0,LEFT,Sale\r\nEND\r\n");

  ASSERT_TRUE(app.LoadLayout(layout.string()).ok());
  ASSERT_EQ(page.ObjectCount(), 1);
  // Without the font the width is estimated from the height: 0.6 × 10 × 4 characters gives 24.
  EXPECT_DOUBLE_EQ(page.Object(0)->width, 24);  // 0.6 x 10 mm x 4 characters
  fontInstalled = true;
  for (int load = 0; load < 2; ++load) {
    ASSERT_TRUE(app.LoadLayout(layout.string()).ok());
    ASSERT_EQ(page.ObjectCount(), 1);
    // Measured: 4 characters × height 10 gives 40, and the height stays 10.
    EXPECT_DOUBLE_EQ(page.Object(0)->width, 40);
    EXPECT_DOUBLE_EQ(page.Object(0)->height, 10);
  }
  // One failed open at the first load, one that succeeds at the second, and the third load reuses
  // the measurer.
  EXPECT_EQ(opens, 2) << "the font is kept once it opened";
}

TEST_F(WorkstationAppTest, OverlongCalibrationFolderNamesAreReportedOnce) {
  WorkstationApp app(0, windows, options());
  // A name exactly kMaxListedCalibrationName long is still accepted, so no message.
  fs::create_directories(fs::path(GetCalibrationRoot()) / std::string(kMaxListedCalibrationName, 'a'));
  app.CheckCalibrationNames();
  EXPECT_TRUE(windows.of("message").empty());

  fs::create_directories(fs::path(GetCalibrationRoot()) / std::string(kMaxListedCalibrationName + 1, 'b'));
  fs::create_directories(fs::path(GetCalibrationRoot()) / std::string(kMaxListedCalibrationName + 2, 'c'));
  // Two overlong names give one message, not one per folder.
  app.CheckCalibrationNames();
  EXPECT_EQ(windows.of("message"), std::vector<std::string>{std::string(kCalibrationNamesTooLongText)});
}

TEST(SerialTrigger, ListensOnTheDriversPortUntilStoppedAndNeverTwice) {
  std::atomic<int> port{0};
  std::atomic<int> listeners{0};
  std::atomic<int> active{0};
  std::atomic<int> mostActive{0};
  // Records the port it was given and how many listeners ran and ran at once, then blocks until
  // Stop clears keepRunning.
  SerialTrigger trigger([&](int p, const std::atomic<bool>& keepRunning) {
    port = p;
    ++listeners;
    mostActive = std::max(mostActive.load(), ++active);
    keepRunning.wait(true);
    --active;
  });

  // In these cases the port comes from the capabilities' top four bits: 0x3 gives port 3, 0xF
  // gives 15, and none there means no listener starts.
  trigger.Start(0x206);  // no port in the capabilities
  EXPECT_FALSE(trigger.running());
  trigger.Start(0x30000206);
  EXPECT_TRUE(trigger.running());
  ASSERT_TRUE(WaitFor([&] { return port == 3; }));
  // A start while a listener runs starts no second one; listeners ends at 2, one per port.
  trigger.Start(0x30000206);  // runs already
  trigger.Stop();
  EXPECT_FALSE(trigger.running());
  trigger.Start(0xF0000000);  // waits for the stopped listener before the next one
  ASSERT_TRUE(WaitFor([&] { return port == 15; }));
  EXPECT_EQ(listeners, 2);
  // The restart waited for the stopped listener, so two never ran at once.
  EXPECT_EQ(mostActive, 1);
}

// A stopped listener may be held far longer than a read: by a question it waits on the
// user-interface thread to answer. A start asked on that thread must not wait for it, or
// neither would ever go on; the next listener still opens the port only after it.
TEST(SerialTrigger, StartNeverWaitsForAStoppedListenerThatIsStillBusy) {
  // Holds the port 1 listener busy after Stop, standing in for a question the user-interface
  // thread has not answered.
  std::atomic<bool> released{false};
  std::atomic<int> active{0};
  std::atomic<int> mostActive{0};
  std::atomic<int> lastPort{0};
  SerialTrigger trigger([&](int port, const std::atomic<bool>& keepRunning) {
    mostActive = std::max(mostActive.load(), ++active);
    lastPort = port;
    keepRunning.wait(true);
    if (port == 1) released.wait(false);
    --active;
  });
  trigger.Start(0x10000000);
  ASSERT_TRUE(WaitFor([&] { return lastPort == 1; }));
  trigger.Stop();

  // Started on another thread, so a start that waited for the busy listener would show as a
  // timeout instead of hanging the test.
  std::future<void> started = std::async(std::launch::async, [&] { trigger.Start(0x20000000); });
  const bool returnedAtOnce = started.wait_for(test_support::kGenerousDeadline) == std::future_status::ready;
  EXPECT_TRUE(returnedAtOnce);
  // The port 2 listener must not have run yet while the first is still busy.
  EXPECT_EQ(lastPort, 1) << "the next listener ran beside the busy one";
  released = true;
  released.notify_all();
  started.get();
  // Once the busy listener ends, the deferred listener opens port 2 without another Start.
  EXPECT_TRUE(WaitFor([&] { return lastPort == 2; }));
  EXPECT_TRUE(trigger.running());
  EXPECT_EQ(mostActive, 1);
}

TEST(SerialTrigger, EndsWhenItsListenerEndsAndCannotRunWithoutOne) {
  // A listener that returns at once ends the trigger by itself, with no Stop.
  SerialTrigger printedOnce([](int, const std::atomic<bool>&) {});
  printedOnce.Start(0x10000000);
  EXPECT_TRUE(WaitFor([&] { return !printedOnce.running(); }));

  // With no listener, Start does nothing and the trigger never runs.
  SerialTrigger none{SerialTrigger::Listener{}};
  none.Start(0x10000000);
  EXPECT_FALSE(none.running());
}

}  // namespace
