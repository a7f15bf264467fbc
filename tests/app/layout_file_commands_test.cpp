// Saving and opening layouts from the main window: a saved layout opens again with its
// image where it was; the name decides between layout file and archive, exactly.

#include "app/commands/layout_file_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup/workstation_app.h"
#include "calibration/object/klt_class.h"
#include "layout/layout_archive.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/quiet_windows.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// SetUp and TearDown both clear the stored settings and calibrations, so no test sees what another
// wrote.
class LayoutFileCommandsTest : public testing::Test {
 protected:
  void SetUp() override { printer_fakes::ForgetSettingsAndCalibrations(); }
  void TearDown() override { printer_fakes::ForgetSettingsAndCalibrations(); }

  // Each call builds new options that point at the fixture's members, which outlive any app built
  // in a test body.
  WorkstationApp::Options options() {
    WorkstationApp::Options o;
    o.programFolder = plugins.str();
    o.dataFolder = data.str();
    o.startServer = starter.starter();
    o.openCalibration = calibrations.opener();
    o.page = &page;
    return o;
  }

  // One image of the page at (30, 40).
  void PlaceRose(WorkstationApp& app) {
    // The page width is set before the import, so the image is placed on a 1000 mm page.
    page.PageWidth = 1000;
    const fs::path picture = data.path() / "rose.tif";
    pxf_test::TiffSpec spec;
    spec.width = 20;
    spec.height = 10;
    pxf_test::writeTiff(picture, spec);
    // The 20 by 10 TIFF is written into the scratch folder and imported through the app like a
    // user's file; the test fails here if the import reports an error.
    LayoutObject* rose = app.ImportImage(picture.string()).value();
    rose->x = 30;
    rose->y = 40;
  }

  test_support::ScratchFolder data;
  test_driver::PluginFolder plugins;
  printer_fakes::FakeCalibrations calibrations;
  queue_fakes::FakeStarter starter;
  LayoutView page;
  // Answers No and keeps the errors shown.
  workstation_fakes::QuietWindows windows;
};

// Only the exact lower-case ".ldf" at the very end counts. Capitals, another extension or a
// trailing suffix make the name an archive name.
TEST(LayoutFileName, OnlyTheExactLayoutExtensionIsALayoutFile) {
  EXPECT_TRUE(IsLayoutFileName("/jobs/layout.ldf"));
  EXPECT_FALSE(IsLayoutFileName("/jobs/layout.LDF"));
  EXPECT_FALSE(IsLayoutFileName("/jobs/layout.lsd"));
  EXPECT_FALSE(IsLayoutFileName("/jobs/layout.ldf.bak"));
}

// The same page is written as a layout file under ".ldf" and as an archive under ".LDF". Because
// the name alone decides, each file is opened by its own reader.
TEST_F(LayoutFileCommandsTest, ASavedLayoutOpensAgainAsFileOrArchive) {
  WorkstationApp app(0, windows, options());
  PlaceRose(app);
  const std::string file = (data.path() / "saved.ldf").string();
  ASSERT_TRUE(SaveLayout(app, file).ok());
  const std::string archive = (data.path() / "saved.LDF").string();
  ASSERT_TRUE(WriteLayoutArchive(page, archive, archive, WorkstationLayoutContext(app)).ok());

  for (const std::string& path : {file, archive}) {
    SCOPED_TRACE(path);
    // The page is emptied before each open, so the one object found must come from the file.
    page.DeleteAllObjects();
    ASSERT_TRUE(OpenLayout(app, path).ok());
    ASSERT_EQ(page.ObjectCount(), 1);
    EXPECT_EQ(page.Object(0)->kind, ObjectKind::kImage);
    EXPECT_EQ(fs::path(page.Object(0)->imagePath).filename(), "rose.tif");
    EXPECT_DOUBLE_EQ(page.Object(0)->x, 30);
    EXPECT_DOUBLE_EQ(page.Object(0)->y, 40);
  }
}

// SaveLayout writes a layout file even under a capitalised name. Opening goes by the name and
// reads it as an archive, which fails and leaves the earlier object in place.
TEST_F(LayoutFileCommandsTest, ALayoutFileNamedInCapitalsIsReadAsAnArchiveAndRefused) {
  WorkstationApp app(0, windows, options());
  PlaceRose(app);
  const std::string capitals = (data.path() / "layout.LDF").string();
  ASSERT_TRUE(SaveLayout(app, capitals).ok());
  EXPECT_FALSE(OpenLayout(app, capitals).ok());
  // The page is as it was.
  ASSERT_EQ(page.ObjectCount(), 1);
  EXPECT_DOUBLE_EQ(page.Object(0)->x, 30);
}

// A FIFO under an image's or a layout's name would hold the window for ever if it were
// opened and read.
TEST_F(LayoutFileCommandsTest, AFifoNamedAsImageLayoutOrArchiveIsRefusedAtOnceAndThePageStaysUsable) {
  WorkstationApp app(0, windows, options());
  PlaceRose(app);
  const std::string saved = (data.path() / "saved.ldf").string();
  ASSERT_TRUE(SaveLayout(app, saved).ok());

  // Adapts the import's result to a status that carries its error text, so both kinds of opener
  // fit one table.
  const auto importImage = [&app](const std::string& path) -> platform::Status {
    platform::Result<LayoutObject*> imported = app.ImportImage(path);
    if (!imported) return platform::Error{imported.error()};
    return {};
  };
  const auto openLayout = [&app](const std::string& path) { return OpenLayout(app, path); };
  const struct {
    const char* name;
    std::function<platform::Status(const std::string&)> open;
  } cases[] = {{"pipe.tif", importImage}, {"pipe.png", importImage}, {"pipe.ldf", openLayout}, {"pipe.lsd", openLayout}};
  // Two image names and two layout names are tried. Each case checks that the open returns at once
  // with an error naming the path, and that the page still holds the rose at x 30.
  for (const auto& [name, open] : cases) {
    SCOPED_TRACE(name);
    const fs::path fifo = test_support::MakeFifo(data.path() / name);
    // The guard covers the case's scope and is asked right after the open whether it had to
    // release a waiting load; false is expected.
    test_support::FifoGuard guard(fifo);
    const platform::Status opened = open(fifo.string());
    EXPECT_FALSE(guard.stopAndTellIfReleased()) << "the load waited for a writer";
    ASSERT_FALSE(opened.ok());
    // Images say it after their path and a colon, layouts and archives after their path.
    EXPECT_NE(opened.error().find(fifo.string()), std::string::npos) << opened.error();
    EXPECT_NE(opened.error().find("not a regular file"), std::string::npos) << opened.error();
    ASSERT_EQ(page.ObjectCount(), 1);
    EXPECT_DOUBLE_EQ(page.Object(0)->x, 30);
  }
  // No folder named "pipe" may remain after the refused archive.
  EXPECT_FALSE(fs::exists(data.path() / "pipe")) << "the refused archive left its folder";

  // A real layout still opens afterwards, which shows the refused loads left the app usable.
  page.DeleteAllObjects();
  ASSERT_TRUE(OpenLayout(app, saved).ok());
  EXPECT_EQ(page.ObjectCount(), 1);
}

// A calibration is selected through a started app with the full test driver. Its extra black
// levels, densities and ink limit are then the values the saved file must carry while the page
// holds none of its own.
TEST_F(LayoutFileCommandsTest, TheWrittenLayoutCarriesTheCalibrationsExtraBlackUnlessThePageHoldsItsOwn) {
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterName", "Test JV-A").ok());
  ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterDriver", std::string(test_driver::kFullPlugin)).ok());
  plugins.install(test_driver::kFullPlugin);
  printer_fakes::WriteCalibration("Silk 720", queue_fakes::settingsRecord(test_driver::kFullRecordLength));
  WorkstationApp app(0, windows, options());
  ASSERT_EQ(app.Start(), WorkstationApp::Started::kReady);
  ASSERT_TRUE(app.driver().SelectCalibration("Silk 720", false));
  CalibrationParms& parms = app.driver().calibration()->parms;
  parms.extraBlackLevels = 40;
  // Densities are 10 + i, so the written values 10 to 21 show which channels went into the line
  // and in what order.
  for (int i = 0; i < kExtraBlackDensityCount; ++i) parms.extraBlackDensities[static_cast<std::size_t>(i)] = 10 + i;
  parms.rgbInkLimit = 260;
  PlaceRose(app);

  // The layout is saved and read back in binary mode, so each line keeps the '\r' that getline
  // leaves before '\n'. Only the extra black and ink limit lines are collected.
  const auto headLines = [&] {
    const std::string file = (data.path() / "written.ldf").string();
    EXPECT_TRUE(SaveLayout(app, file).ok());
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
      if (line.starts_with("EXTRA_BLACK") || line.starts_with("INK_LIMIT")) lines.push_back(line);
    return lines;
  };
  // The twelve parameters are the densities of channels 1 to 12; the last four are not written.
  EXPECT_EQ(headLines(), (std::vector<std::string>{"EXTRA_BLACK 40,10,11,12,13,14,15,16,17,18,19,20,21\r",
                                                    "INK_LIMIT 260\r"}));

  // Once the page's override is on, the page's own level, parameters and ink limit replace the
  // calibration's, an ink limit of 0 included.
  page.ExtraBlackOverride = true;
  page.ExtraBlack = 7;
  page.ExtraBlackParams.fill(1);
  page.InkLimit = 0;
  EXPECT_EQ(headLines(), (std::vector<std::string>{"EXTRA_BLACK 7,1,1,1,1,1,1,1,1,1,1,1,1\r", "INK_LIMIT 0\r"}));
}

}  // namespace
