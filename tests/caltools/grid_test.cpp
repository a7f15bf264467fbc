/*
 * Tests the grid calibration tool: how spacing is normalised, how the print area is edited with
 * print enabled only for line grids, the page text that WriteGridPage writes against a golden
 * file, and printing through CQueStatus. The print tests run a real queue in a scratch data folder
 * with a fake host, clock and server starter. They then find the queued .ldf and .cfg files and
 * read the page back with composer::ReadLayoutPage, checking its object count and extent.
 */
#include "caltools/grid/grid_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "caltools/queue/queue_status.h"
#include "foundation/records/driver_devmode.h"
#include "printsrv/composer/layout_reader.h"
#include "tests/app/queue_fakes.h"
#include "tests/printsrv/composer_test_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_dialog_services.h"
#include "tests/support/scratch_folder.h"

namespace {

using caltools::RecordingDialogServices;
using namespace std::chrono_literals;

TEST(GridSetup, SpacingIsAMultipleOfFiveOfAtLeastFive) {
  // Typed values go to the nearest multiple of five, with halves going up, and 5 is the smallest
  // result. So 12 → 10, 12.5 → 15, 52.4 → 50, and 2, 0 and -20 all → 5.
  const std::pair<double, double> cases[] = {{12, 10}, {12.5, 15}, {2, 5}, {0, 5}, {-20, 5}, {50, 50}, {52.4, 50}};
  for (const auto& [typed, kept] : cases) EXPECT_EQ(NormalisedGridSpacing(typed), kept) << typed;
}

TEST(GridSetup, ThePrintAreaIsThePageAndPrintNeedsLines) {
  RecordingDialogServices services;
  GridDialog dialog(services);
  dialog.type = GridDialog::kCross;
  // The page size is cut down to whole units: 1615.7 × 2999.9 gives 1615 × 2999.
  dialog.Open(1615.7, 2999.9, 0);
  EXPECT_EQ(dialog.printWidth, 1615);
  EXPECT_EQ(dialog.printHeight, 2999);
  EXPECT_TRUE(dialog.typeEnabled());
  // A cross grid cannot be printed; choosing kLines enables print.
  EXPECT_FALSE(dialog.printEnabled());
  dialog.OnType(GridDialog::kLines);
  EXPECT_TRUE(dialog.printEnabled());

  struct Case {
    void (GridDialog::*edit)(int);
    int typed, width, height;
  };
  // The cases run in order on one dialog, so each starts from the one before. A width of 2000 is
  // refused and 1615 stays. A negative width or height becomes 0, and the later cases keep the
  // width of 0. A height of 90000 is kept.
  const Case cases[] = {{&GridDialog::OnPrintWidth, 2000, 1615, 2999},
                        {&GridDialog::OnPrintWidth, -5, 0, 2999},
                        {&GridDialog::OnPrintHeight, -3, 0, 0},
                        {&GridDialog::OnPrintHeight, 90000, 0, 90000}};
  for (const Case& c : cases) {
    (dialog.*c.edit)(c.typed);
    EXPECT_EQ(dialog.printWidth, c.width) << c.typed;
    EXPECT_EQ(dialog.printHeight, c.height) << c.typed;
  }

  GridDialog linesOnly(services);
  // This edition fixes the type to kLines and disables the type choice, so print is available at
  // once.
  linesOnly.Open(900, 1000, GridDialog::kLinesOnlyEdition);
  EXPECT_EQ(linesOnly.type, GridDialog::kLines);
  EXPECT_FALSE(linesOnly.typeEnabled());
  EXPECT_TRUE(linesOnly.printEnabled());
}

// Lines every 10 mm across 120 mm, bold at 0, 50 and 100; rows every 20 mm down 400 mm,
// whose labels stand at 0 and 300 only.
TEST(GridPage, MatchesTheGoldenPage) {
  std::ostringstream page;
  WriteGridPage(page, {10, 20, 120, 400}, 4);
  const std::string golden = test_support::FileContents(std::filesystem::path(CALTOOLS_GOLDEN_DIR) / "grid_page.ldf");
  EXPECT_EQ(page.str(), golden);
  EXPECT_NE(golden.find("COLOR:50,0,0.500000,400,CHANNEL,255,0,0,0,\r\n"), std::string::npos);
  EXPECT_NE(golden.find("COLOR:60,0,0.200000,400,CHANNEL,255,0,0,0,\r\n"), std::string::npos);
  EXPECT_NE(golden.find("TEXT:110,300,0,3,0,LEFT,110\r\n"), std::string::npos);
  // No label is written for the row at 150; the only labels stand at 0 and 300.
  EXPECT_EQ(golden.find("TEXT:110,150,"), std::string::npos);

  // Spacings below 10 mm write smaller labels.
  std::ostringstream fine;
  WriteGridPage(fine, {5, 5, 10, 10}, 1);
  EXPECT_NE(fine.str().find("TEXT:5,0,0,2,0,LEFT,5\r\n"), std::string::npos);
}

class GridPrint : public ::testing::Test {
 protected:
  // Each queue in these tests uses the scratch folder, the fake clock and the fake starter in
  // place of the real ones, with lock waits of 10 ms and 2000 ms.
  CQueStatus::Options Options() {
    CQueStatus::Options o;
    o.dataFolder = data.str();
    o.clock = &clock;
    o.startServer = starter.starter();
    o.lockWait = {10ms, 2000ms};
    return o;
  }
  test_support::ScratchFolder data;
  queue_fakes::FakeHost host;
  queue_fakes::FakeClock clock{0x65A1B2C3};
  queue_fakes::FakeStarter starter;
  RecordingDialogServices services;
};

TEST_F(GridPrint, QueuesTheGridPageThatThePrintServerReads) {
  CQueStatus queue(host, Options());
  ASSERT_TRUE(queue.OpenQueue());
  GridDialog dialog(services);
  dialog.Open(120, 400, 0);
  // 12 is normalised to 10, which makes this page the same as the golden one written with spacing
  // 10.
  dialog.spacingX = 12;  // normalised to 10 before printing
  dialog.spacingY = 20;
  dialog.type = GridDialog::kLines;
  const std::vector<std::uint8_t> settings = queue_fakes::settingsRecord(252, 4);
  ASSERT_TRUE(dialog.OnPrint(queue, settings));
  EXPECT_EQ(dialog.spacingX, 10);
  // A successful print shows the operator no message.
  EXPECT_TRUE(services.messages.empty());

  ASSERT_EQ(queue.ReadAll(), 1);
  const std::filesystem::path folder = data.path() / "Que";
  std::filesystem::path ldf, cfg;
  // Only one job is queued, so the folder holds one .ldf and one .cfg for the loop to find.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".ldf") ldf = entry.path();
    if (entry.path().extension() == ".cfg") cfg = entry.path();
  }
  ASSERT_FALSE(ldf.empty());
  EXPECT_EQ(test_support::FileContents(ldf), test_support::FileContents(std::filesystem::path(CALTOOLS_GOLDEN_DIR) / "grid_page.ldf"));
  const std::string record = test_support::FileContents(cfg);
  ASSERT_GE(record.size(), 66u);
  EXPECT_EQ(record[65], 4);  // a plain calibration print
  // Bytes 60 to 63 of the queued settings record must be zero.
  EXPECT_EQ(record.substr(60, 4), std::string(4, '\0'));

  // One object per line and label, covering 120.5 x 400.2 mm (at one dot a millimetre).
  composer_test::FakeCalibration calibration(4);
  composer::LayoutReadOptions read;
  // 25.4 dots per inch is one dot per millimetre, so page coordinates read in millimetres.
  read.xResolution = read.yResolution = 25.4;
  read.context.calibration = &calibration;
  read.context.bytesPerPixel = 4;
  platform::Result<composer::LayoutPage> page = composer::ReadLayoutPage(ldf.string(), read);
  ASSERT_TRUE(page) << page.error();
  // 13 is the number of positions at 0, 10, …, 120 and 21 the number at 0, 20, …, 400, for 81
  // objects in all.
  EXPECT_EQ(page->objects.size(), std::size_t(13 + 13 * 2 + 21 + 21));
  EXPECT_EQ(page->minX, 0);
  EXPECT_EQ(page->minY, 0);
  EXPECT_GE(page->right, 120);
  EXPECT_GE(page->bottom, 400);
}

TEST_F(GridPrint, ReportsAMissingCalibrationAndARefusedJob) {
  CQueStatus queue(host, Options());
  ASSERT_TRUE(queue.OpenQueue());
  GridDialog dialog(services);
  dialog.Open(120, 400, 0);
  dialog.type = GridDialog::kLines;
  // Empty settings mean no calibration: printing fails and only the calibration message is shown.
  EXPECT_FALSE(dialog.OnPrint(queue, {}));
  EXPECT_EQ(services.LastMessage(), std::string(kGridNeedsCalibration));

  // A full queue refuses the job: the operator is told and no page is left behind.
  std::vector<QueueEntry> full(CQueStatus::kFullQueue);
  for (std::size_t i = 0; i < full.size(); ++i) full[i].jobName = "q" + std::to_string(i);
  queue_fakes::WriteQueueFile((data.path() / "Que" / (host.printer + ".que")).string(), full);
  services.messages.clear();
  EXPECT_FALSE(dialog.OnPrint(queue, queue_fakes::settingsRecord()));
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].icon, caltools::MessageIcon::kError);
  // The refused job must leave no .ldf page in the queue folder.
  for (const auto& entry : std::filesystem::directory_iterator(data.path() / "Que"))
    EXPECT_NE(entry.path().extension(), ".ldf") << entry.path();
}

}  // namespace
