// The printed job list and the ink window driven offscreen: the rows and the totals row,
// the job buttons following mouse clicks only, a double click loading the job, Delete
// taking the chosen rows away, and the ink window's animation and fill. Screenshots of
// both are kept.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "app/history/ink_usage_window.h"
#include "app/history/job_history_dialog.h"
#include "app/printer/printer_driver.h"
#include "tests/app/pinned_time_zone.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/widget_testing.h"

namespace {

namespace fs = std::filesystem;

class RecordingHistoryHost : public JobHistoryHost {
 public:
  // Every question is answered yes, so Delete goes ahead without a dialog. The price of 40 and the
  // fixed time 0 keep the computed columns stable.
  bool askYesNo(std::string_view) override { return true; }
  void showInformation(std::string_view) override {}
  void showError(std::string_view text) override { errors.emplace_back(text); }
  void loadLayout(const std::string& path) override { loaded.push_back(path); }
  void adoptJobSettings(const std::string&) override {}
  void showLoggedJobInk(int fromEnd, const std::string&) override { inkFromEnd.push_back(fromEnd); }
  int inkPrice() const override { return 40; }
  std::int64_t now() const override { return 0; }
  std::string documentsFolder() const override { return {}; }

  std::vector<std::string> loaded, errors;
  std::vector<int> inkFromEnd;
};

class HistoryWidgetsTest : public testing::Test {
 protected:
  void SetUp() override {
    qt_test::EnsureApplication();
    // Three jobs are appended to the log. Job 1 is aborted and only job 2 has a customer.
    // Durations are 1800 × (i + 1) seconds: 30 + 60 + 90 minutes give the 3:00:00 total.
    const std::string log = joblog::JobLogPath(data_.str());
    fs::create_directories(fs::path(log).parent_path());
    for (int i = 0; i < 3; ++i) {
      JobLogRecord job{.jobName = "J" + std::to_string(i), .description = "Design " + std::to_string(i),
                       .result = i == 1 ? "Aborted" : "OK", .calibrationName = "Silk 720"};
      // Start times are built in the pinned local zone, so the shown dates do not depend on the
      // machine's zone.
      job.startTime = static_cast<std::int32_t>(time_zone::LocalTime(2026, 3, 16 + i, 9, 0));
      job.endTime = job.startTime + 1800 * (i + 1);
      job.width = 1600;
      job.height = 1000.f * (i + 1);
      job.inkUse = {12, 8, 4, 6};
      job.customer = i == 2 ? "Rossi SpA" : "";
      ASSERT_TRUE(joblog::AppendJobLogRecord(log, job).ok());
    }
  }

  static void Click(QTreeWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Clicks go to the centre of the row's rectangle on the viewport, where the list receives
    // mouse input.
    const QRect box = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, box.center());
  }

  time_zone::Pinned zone_;
  test_support::ScratchFolder data_;
  RecordingHistoryHost host_;
};

TEST_F(HistoryWidgetsTest, TheJobListFollowsClicksAndDeletesTheChosenRows) {
  JobHistoryDialog dialog(data_.str(), host_);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTreeWidget* list = dialog.list();
  EXPECT_EQ(dialog.windowTitle(), "Printed job list");
  ASSERT_EQ(list->topLevelItemCount(), 3);
  // Rows are newest first, so the latest job, Design 2, is row 0.
  EXPECT_EQ(list->topLevelItem(0)->text(0), "Design 2");
  EXPECT_EQ(list->headerItem()->text(7), "Cost/Linear m");
  EXPECT_EQ(list->topLevelItem(0)->text(7), "0.40");
  EXPECT_EQ(list->topLevelItem(0)->text(8), "Rossi SpA");
  EXPECT_EQ(dialog.totals()->headerItem()->text(0), "3 printed jobs");
  EXPECT_EQ(dialog.totals()->headerItem()->text(4), "3:00:00");
  EXPECT_TRUE(dialog.grab().save(QString::fromStdString((widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / "printed-job-list.png").string())));

  auto* load = dialog.findChild<QPushButton*>("load");
  auto* remove = dialog.findChild<QPushButton*>("delete");
  EXPECT_FALSE(load->isEnabled());
  // The keyboard alone leaves the job buttons as they were.
  list->setFocus();
  // Setting the current item in code, with no mouse click, leaves Load disabled.
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_FALSE(load->isEnabled());
  Click(list, 1);
  EXPECT_TRUE(load->isEnabled());
  EXPECT_TRUE(remove->isEnabled());

  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                     list->visualItemRect(list->topLevelItem(1)).center());
  ASSERT_FALSE(host_.loaded.empty());
  // The loaded layout's file name is the job name with .ldf.
  EXPECT_EQ(fs::path(host_.loaded.back()).filename(), "J1.ldf");

  Click(list, 0);
  // A plain click on row 0 and a Control click on row 2 choose both. Delete then removes them from
  // the list, the totals and the log file.
  Click(list, 2, Qt::ControlModifier);
  remove->click();
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "Design 1");
  EXPECT_EQ(dialog.totals()->headerItem()->text(0), "1 printed jobs");
  EXPECT_EQ(joblog::ReadJobLog(joblog::JobLogPath(data_.str())).value().size(), 1u);

  dialog.findChild<QPushButton*>("usedInk")->click();
  // Row 0, the one job left, is asked for as 1 from the end.
  EXPECT_EQ(host_.inkFromEnd, (std::vector<int>{1}));
}

TEST_F(HistoryWidgetsTest, TheInkWindowAnimatesUntilItsFirstFill) {
  InkUsageWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), "Ink consumption information");
  // The half-second timer may already have ticked while the window was being shown.
  const QString shown = window.summary(0);
  ASSERT_TRUE(shown.startsWith("Initializing .")) << shown.toStdString();
  window.tick();
  // Each tick adds one dot while no fill has come.
  EXPECT_EQ(window.summary(0), shown + ".");

  LoggedJobInk ink;
  ink.inkCount = 4;
  // 10 + 5 + 5 + 0.004 = 20.004 ml, shown to one decimal as 20.0.
  ink.inkUse = {10, 5, 5, 0.004f};
  ink.inkIds = {1, 8, 11, 6};
  ink.headOrder = {0, 1, 2, 3};
  ink.width = 1600;
  ink.height = 2000;
  window.Show(LoggedJobInkView(ink));
  window.tick();  // the fill ended the animation
  EXPECT_EQ(window.summary(0), "Total used ink: 20.0 ml ");
  EXPECT_EQ(window.rowName(1), "Cyan");
  EXPECT_EQ(window.rowAmount(0), "10.00 ml");
  EXPECT_EQ(window.rowName(5), "Not used");
  EXPECT_TRUE(window.grab().save(QString::fromStdString((widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / "ink-consumption.png").string())));
}

}  // namespace
