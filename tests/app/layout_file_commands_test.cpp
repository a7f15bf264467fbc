// Saving and opening layouts from the main window: a saved layout opens again with its
// image where it was; the name decides between layout file and archive, exactly.

#include "app/commands/layout_file_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/startup/workstation_app.h"
#include "layout/layout_archive.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/queue_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Answers No and keeps the errors shown.
class QuietWindows : public WorkstationWindows {
 public:
  std::vector<std::string> errors;
  void showError(std::string_view text) override { errors.emplace_back(text); }
  void showWarning(std::string_view) override {}
  void showInformation(std::string_view) override {}
  void showMessage(std::string_view) override {}
  bool askYesNo(std::string_view) override { return false; }
  bool runPrinterSelection(PrinterDriver&) override { return false; }
  void showCalibration(std::string_view) override {}
  void refreshWhiteManagement() override {}
  void selectColourway(int) override {}
  void refreshQueue() override {}
  void showInkUse(const LoggedJobInk&) override {}
};

class LayoutFileCommandsTest : public testing::Test {
 protected:
  void SetUp() override { printer_fakes::ForgetSettingsAndCalibrations(); }
  void TearDown() override { printer_fakes::ForgetSettingsAndCalibrations(); }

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
    page.PageWidth = 1000;
    const fs::path picture = data.path() / "rose.tif";
    pxf_test::TiffSpec spec;
    spec.width = 20;
    spec.height = 10;
    pxf_test::writeTiff(picture, spec);
    LayoutObject* rose = app.ImportImage(picture.string()).value();
    rose->x = 30;
    rose->y = 40;
  }

  test_support::ScratchFolder data;
  test_driver::PluginFolder plugins;
  printer_fakes::FakeCalibrations calibrations;
  queue_fakes::FakeStarter starter;
  LayoutView page;
  QuietWindows windows;
};

TEST(LayoutFileName, OnlyTheExactLayoutExtensionIsALayoutFile) {
  EXPECT_TRUE(IsLayoutFileName("/jobs/layout.ldf"));
  EXPECT_FALSE(IsLayoutFileName("/jobs/layout.LDF"));
  EXPECT_FALSE(IsLayoutFileName("/jobs/layout.lsd"));
  EXPECT_FALSE(IsLayoutFileName("/jobs/layout.ldf.bak"));
}

TEST_F(LayoutFileCommandsTest, ASavedLayoutOpensAgainAsFileOrArchive) {
  WorkstationApp app(0, windows, options());
  PlaceRose(app);
  const std::string file = (data.path() / "saved.ldf").string();
  ASSERT_TRUE(SaveLayout(app, file).ok());
  const std::string archive = (data.path() / "saved.LDF").string();
  ASSERT_TRUE(WriteLayoutArchive(page, archive, archive, WorkstationLayoutContext(app)).ok());

  for (const std::string& path : {file, archive}) {
    SCOPED_TRACE(path);
    page.DeleteAllObjects();
    ASSERT_TRUE(OpenLayout(app, path).ok());
    ASSERT_EQ(page.ObjectCount(), 1);
    EXPECT_EQ(page.Object(0)->kind, ObjectKind::kImage);
    EXPECT_EQ(fs::path(page.Object(0)->imagePath).filename(), "rose.tif");
    EXPECT_DOUBLE_EQ(page.Object(0)->x, 30);
    EXPECT_DOUBLE_EQ(page.Object(0)->y, 40);
  }
}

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

}  // namespace
