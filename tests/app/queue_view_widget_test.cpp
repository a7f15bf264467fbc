// The queue view offscreen: its item model under Qt's model checks, a job queued as the
// Print command queues it, shown by the view's own tick and steered with the mouse, a
// command that was not done saying why, a queue file it cannot write shown with a
// warning, Resume of a job whose print server is gone, and its headings and the head
// job's progress, times and speed whole beside the command buttons in any font, and a
// text cut in its column whole in its tool tip.

#include "app/queue_view/queue_view_widget.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/queue_view/queue_table_model.h"
#include "foundation/records/job_reason_file.h"
#include "foundation/records/status_text_fit.h"
#include "tests/app/application_font.h"
#include "tests/app/qt_test_application.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/queue_view_fakes.h"
#include "tests/support/full_disk.h"
#include "tests/support/read_only_file.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using namespace std::chrono_literals;
using queue_view_fakes::Job;

// Far beyond the view's one-second tick on a loaded machine.
using test_support::kDeadlineMs;

// The views' clock stands still here.
constexpr std::int64_t kNow = queue_fakes::kNoon;

// The head job, printing `currentLine` of `totalLines` since `secondsAgo` (0: no start
// time); without a settings record a line is a metre.
QueueEntry PrintingHead(std::uint32_t currentLine, std::uint32_t totalLines, std::int64_t secondsAgo) {
  QueueEntry head = Job("Banner", kQueuePrinting);
  head.currentLine = currentLine;
  head.totalLines = totalLines;
  head.startTime = secondsAgo == 0 ? 0 : static_cast<std::int32_t>(kNow - secondsAgo);
  return head;
}

// "name:status" of each record, in queue order.
std::vector<std::string> Described(const std::vector<QueueEntry>& records) {
  std::vector<std::string> lines;
  for (const QueueEntry& entry : records) lines.push_back(entry.jobName + ":" + std::to_string(entry.status));
  return lines;
}

// The width the view itself asks of a column to show every cell of it unelided.
int WholeCellsWidth(const QAbstractItemView& view, int column) { return view.sizeHintForColumn(column); }

class QueueViewWidgetTest : public testing::Test {
 protected:
  void SetUp() override { qt_test::EnsureApplication(); }

  QueueViewModel::Options options() {
    QueueViewModel::Options o;
    o.dataFolder = data.str();
    o.startServer = starter.starter();
    o.endServer = ender.ender();
    o.serverServes = [this](const std::string&, const std::string&) { return platform::Result<bool>(serverServes); };
    o.clock = [] { return kNow; };
    return o;
  }

  void Touch() {
    std::filesystem::last_write_time(folder.queueFile(), std::filesystem::last_write_time(folder.queueFile()) + 2s);
  }

  static QString Cell(const QAbstractItemModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString();
  }

  // Runs `check` on a new view, 1200 x 200 and shown, in each desktop font; stops at the
  // first fatal failure.
  template <typename Check>
  void InEveryDesktopFont(Check check) {
    for (const QFont& font : qt_test::DesktopFonts()) {
      const qt_test::ApplicationFont useFont(font);
      SCOPED_TRACE(font.toString().toStdString());
      QueueViewModel model(host, viewHost, options());
      QueueViewWidget view(model);
      view.resize(1200, 200);
      view.show();
      check(view);
      if (HasFatalFailure()) return;
    }
  }

  test_support::ScratchFolder data;
  queue_fakes::FakeHost host;
  queue_fakes::FakeStarter starter;
  queue_view_fakes::FakeViewHost viewHost;
  queue_view_fakes::FakeEnder ender;
  // What the queue's server lock file tells: a server serves the queue unless a test says
  // otherwise, so the view's own tick starts none.
  bool serverServes = true;
  queue_view_fakes::QueueFolder folder{data.path(), host.printer};
};

TEST_F(QueueViewWidgetTest, TheItemModelKeepsQtsRulesWhileTheQueueChanges) {
  folder.write({Job("A"), Job("B")});
  QueueViewModel model(host, viewHost, options());
  model.Tick();
  QueueTableModel table(model);
  QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.setChangeListener([&] { table.Sync(); });

  EXPECT_EQ(table.columnCount(), 7);
  EXPECT_EQ(table.headerData(0, Qt::Horizontal).toString(), "Print Job Name");
  EXPECT_EQ(table.headerData(6, Qt::Horizontal).toString(), "Average");
  EXPECT_EQ(table.data(table.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHCenter,
            Qt::AlignHCenter);

  struct Step {
    const char* what;
    std::vector<QueueEntry> queue;
    std::vector<QString> jobColumn;
    std::vector<QString> statusColumn;
  } steps[] = {
      {"a group comes", {Job("A"), Job("G0", 0, 3, 0), Job("G1", 0, 3, 1), Job("G2", 0, 3, 2)},
       {"A.tif", "SEQUENCE[3] - G0.tif"}, {"", ""}},
      {"a status changes", {Job("A", kQueuePrinting), Job("G0", 0, 3, 0), Job("G1", 0, 3, 1), Job("G2", 0, 3, 2)},
       {"A.tif", "SEQUENCE[3] - G0.tif"}, {"", ""}},
      {"A printed", {Job("G0", 0, 3, 0), Job("G1", 0, 3, 1), Job("G2", 0, 3, 2)}, {"SEQUENCE[3] - G0.tif"}, {""}},
      {"the queue empties", {}, {}, {}},
  };
  steps[1].queue[0].statusText = "Printing...";
  steps[1].statusColumn[0] = "Printing...";
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    folder.write(step.queue, false);
    Touch();
    model.Tick();
    std::vector<QString> jobs, statuses;
    for (int row = 0; row < table.rowCount(); ++row) {
      jobs.push_back(Cell(table, row, kJobNameColumn));
      statuses.push_back(Cell(table, row, kStatusColumn));
    }
    EXPECT_EQ(jobs, step.jobColumn);
    EXPECT_EQ(statuses, step.statusColumn);
  }
  model.setChangeListener({});
}

// A job stopped with a reason too long for its record: the status cell's tool tip shows
// the whole reason the print server kept beside the job until the operator resumes it,
// which takes that reason away; a deleted job takes it with its other files.
TEST_F(QueueViewWidgetTest, TheStatusTipShowsTheWholeReasonUntilTheJobIsResumed) {
  const std::string reason =
      "Flowers_of_the_summer_garden_collection1.psd cannot be read: Flowers_of_the_summer_garden_collection1.colorways "
      "line 6: the design has no channel \"Spot Red\"";
  auto failed = [](const char* name, std::string text) {
    QueueEntry entry = Job(name, kQueueError);
    entry.statusText = std::move(text);
    return entry;
  };
  folder.write(
      {failed("A", FitStatusText(reason)), failed("B", FitStatusText(reason)), failed("C", "Printer not found")});
  ASSERT_TRUE(queuefiles::KeepFullReason(data.str(), "A", reason).ok());
  ASSERT_TRUE(queuefiles::KeepFullReason(data.str(), "B", reason).ok());
  QueueViewModel model(host, viewHost, options());
  model.Tick();
  QueueTableModel table(model);
  model.setChangeListener([&] { table.Sync(); });
  auto tip = [&](int row, QueueColumn column) { return table.data(table.index(row, column), Qt::ToolTipRole); };

  EXPECT_EQ(tip(0, kStatusColumn).toString().toStdString(), reason);
  EXPECT_EQ(tip(2, kStatusColumn).toString(), "Printer not found");
  EXPECT_FALSE(tip(0, kJobNameColumn).isValid());

  model.SelectRow(0);
  ASSERT_EQ(model.Run(QueueCommand::kResume), CommandOutcome::kDone);
  EXPECT_FALSE(std::filesystem::exists(folder.jobFile("A", "reason")));
  EXPECT_TRUE(folder.hasFiles("A"));
  EXPECT_FALSE(tip(0, kStatusColumn).isValid());

  model.SelectRow(1);
  ASSERT_EQ(model.Run(QueueCommand::kDelete), CommandOutcome::kDone);
  EXPECT_FALSE(std::filesystem::exists(folder.jobFile("B", "reason")));
  model.setChangeListener({});
}

TEST_F(QueueViewWidgetTest, AQueuedJobShowsAndTheOperatorSuspendsResumesAndDeletesIt) {
  QueueViewModel model(host, viewHost, options());
  QueueViewWidget view(model);
  view.resize(900, 300);
  view.show();
  QAbstractItemModel& table = *view.model();
  EXPECT_EQ(table.rowCount(), 0);
  EXPECT_FALSE(view.commandButton(QueueCommand::kSuspend)->isEnabled());

  // Queued as the Print command queues a job, through a queue object of its own.
  queue_fakes::FakeClock clock(1'700'000'000);
  CQueStatus printQueue(host, CQueStatus::Options{data.str(), &clock, starter.starter(), {10ms, 2000ms}});
  ASSERT_TRUE(printQueue.OpenQueue());
  QueueEntry entry;
  std::string ldf;
  ASSERT_TRUE(printQueue.NewJobName(entry, ldf, true));
  std::ofstream(ldf) << "VX2_LAYOUT_V1\r\n";
  ASSERT_TRUE(printQueue.AddJob(entry, "Banner.tif", ldf, queue_fakes::settingsRecord(), true, true));

  ASSERT_TRUE(QTest::qWaitFor([&] { return table.rowCount() == 1; }, kDeadlineMs));
  EXPECT_EQ(Cell(table, 0, kJobNameColumn), "Banner.tif");

  const QPoint firstRow = view.visualRect(table.index(0, 0)).center();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, firstRow);
  EXPECT_EQ(model.selectedRow(), 0);
  EXPECT_TRUE(view.commandButton(QueueCommand::kSuspend)->isEnabled());

  QTest::mouseClick(view.commandButton(QueueCommand::kSuspend), Qt::LeftButton);
  EXPECT_EQ(folder.read().at(0).status, kQueueSuspended);
  EXPECT_EQ(Cell(table, 0, kStatusColumn), "Suspended");
  EXPECT_EQ(model.selectedRow(), 0);

  QTest::mouseClick(view.commandButton(QueueCommand::kResume), Qt::LeftButton);
  EXPECT_EQ(folder.read().at(0).status, kQueueQueued);
  EXPECT_EQ(Cell(table, 0, kStatusColumn), "");

  // A click below the rows selects nothing, and the buttons grey.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(firstRow.x(), view.viewport()->height() - 5));
  EXPECT_FALSE(model.hasSelection());
  EXPECT_FALSE(view.commandButton(QueueCommand::kResume)->isEnabled());

  // The right button selects the job and opens the menu of the four commands.
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, firstRow);
  auto* menu = view.findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(model.selectedRow(), 0);
  menu->hide();
  view.commandAction(QueueCommand::kDelete)->trigger();
  EXPECT_TRUE(folder.read().empty());
  EXPECT_FALSE(folder.hasFiles(entry.jobName));
  EXPECT_EQ(table.rowCount(), 0);
  EXPECT_FALSE(view.commandButton(QueueCommand::kDelete)->isEnabled());
}

// The text of the warning the view shows, once it shows; the box is closed and gone
// afterwards, so that the next warning is a new one.
std::string TakeWarning(QueueViewWidget& view) {
  QMessageBox* box = nullptr;
  if (!QTest::qWaitFor([&] { return (box = view.findChild<QMessageBox*>()) != nullptr && box->isVisible(); },
                       kDeadlineMs))
    return "no warning";
  const std::string text = box->text().toStdString();
  box->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.findChild<QMessageBox*>() == nullptr; }, kDeadlineMs));
  return text;
}

// On a full data folder the queue file cannot be rewritten: each command leaves the queue
// as it was and tells the operator why.
TEST_F(QueueViewWidgetTest, ACommandTheQueueFileCannotTakeSaysWhy) {
  folder.write({Job("A"), Job("B")});
  QueueViewModel model(host, viewHost, options());
  QueueViewWidget view(model);
  view.resize(900, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.model()->rowCount() == 2; }, kDeadlineMs));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.model()->index(1, 0)).center());
  ASSERT_EQ(model.selectedRow(), 1);

  const std::string noRoom = std::strerror(EFBIG);
  for (const QueueCommand command :
       {QueueCommand::kDelete, QueueCommand::kSuspend, QueueCommand::kResume, QueueCommand::kMoveToTop}) {
    SCOPED_TRACE(view.commandAction(command)->text().toStdString());
    ASSERT_TRUE(view.commandButton(command)->isEnabled());
    {
      const test_support::FullDisk full;
      QTest::mouseClick(view.commandButton(command), Qt::LeftButton);
    }
    EXPECT_EQ(Described(folder.read()), (std::vector<std::string>{"A:0", "B:0"}));
    EXPECT_EQ(TakeWarning(view), std::string(QueueCommandName(command)) +
                                     " of the job \"B.tif\" failed and left the queue as it was: cannot write Que/" +
                                     host.printer + ".que: " + noRoom);
  }
  EXPECT_TRUE(starter.started.empty());
}

// A queue file the workstation may read but not write: the view shows its jobs and a
// warning that says why they cannot be changed.
TEST_F(QueueViewWidgetTest, AQueueFileThatCannotBeWrittenShowsItsJobsAndSaysWhy) {
  folder.write({Job("A"), Job("B")});
  const test_support::ReadOnlyFile readOnly(folder.queueFile());
  if (!readOnly.failure().empty()) GTEST_SKIP() << readOnly.failure();
  QueueViewModel model(host, viewHost, options());
  QueueViewWidget view(model);
  view.resize(900, 300);
  view.show();
  const std::string queueFile = "Que/" + host.printer + ".que";
  EXPECT_EQ(TakeWarning(view), "the jobs of " + queueFile + " are shown, but no command can change them: " +
                                   "cannot write " + queueFile + ": " + readOnly.refusal());
  EXPECT_EQ(view.model()->rowCount(), 2);
}

// A command kept for the lock is given up at a tick when the lock stays held: the view
// says so then, not at the click.
TEST_F(QueueViewWidgetTest, ACommandGivenUpWhileTheLockStaysHeldSaysWhy) {
  folder.write({Job("A"), Job("B")});
  QueueViewModel::Options o = options();
  o.commandTicks = 1;
  QueueViewModel model(host, viewHost, std::move(o));
  QueueViewWidget view(model);
  view.resize(900, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.model()->rowCount() == 2; }, kDeadlineMs));
  auto lock = queuefiles::LockedFile::acquire(folder.queueFile().string(), {10ms, 2000ms}, queuefiles::CreateFile::No);
  ASSERT_TRUE(lock && *lock);
  model.SelectRow(1);

  QTest::mouseClick(view.commandButton(QueueCommand::kSuspend), Qt::LeftButton);
  EXPECT_EQ(model.pendingCommands(), 1u);
  EXPECT_EQ(view.findChild<QMessageBox*>(), nullptr);
  EXPECT_EQ(TakeWarning(view), "Suspend of the job \"B.tif\" was given up: the queue stayed locked by another program");
  EXPECT_EQ(model.pendingCommands(), 0u);
  EXPECT_EQ(Described(folder.read()), (std::vector<std::string>{"A:0", "B:0"}));
}

// A head that prints, is being deleted or waits for the printer, left by a server that was
// killed: Resume leaves it as it is and starts the server, besides the start the view's
// tick gives such a head by itself.
TEST_F(QueueViewWidgetTest, ResumeOfAHeadWhoseServerIsGoneStartsTheServer) {
  serverServes = false;
  for (const std::uint8_t status : {kQueuePrinting, kQueueDeleteRequested, kQueuePrinterNotReady}) {
    SCOPED_TRACE(static_cast<int>(status));
    folder.write({Job("A", status), Job("B")});
    QueueViewModel model(host, viewHost, options());
    QueueViewWidget view(model);
    view.resize(900, 300);
    view.show();
    ASSERT_EQ(view.model()->rowCount(), 2);
    model.SelectRow(0);

    const std::size_t started = starter.started.size();
    view.commandAction(QueueCommand::kResume)->trigger();
    EXPECT_EQ(starter.started.size(), started + 1);
    EXPECT_EQ(Described(folder.read()), (std::vector<std::string>{"A:" + std::to_string(status), "B:0"}));
    EXPECT_EQ(view.findChild<QMessageBox*>(), nullptr);
  }
}

// A command that does not apply to the job changes nothing and says why at once.
TEST_F(QueueViewWidgetTest, ACommandThatDoesNotApplySaysWhy) {
  folder.write({Job("A", kQueuePrinting), Job("B")});
  QueueViewModel model(host, viewHost, options());
  QueueViewWidget view(model);
  view.resize(900, 300);
  view.show();
  ASSERT_EQ(view.model()->rowCount(), 2);
  model.SelectRow(0);

  view.commandAction(QueueCommand::kMoveToTop)->trigger();
  EXPECT_EQ(TakeWarning(view),
            "Move to top of the job \"A.tif\" was not carried out: it keeps its place: the print server works on it");
  EXPECT_EQ(Described(folder.read()), (std::vector<std::string>{"A:2", "B:0"}));
  EXPECT_TRUE(starter.started.empty());
}

TEST_F(QueueViewWidgetTest, EveryHeadingShowsWholeAtItsFirstWidthAndTheButtonsLeaveItsTextFree) {
  constexpr QueueCommand kCommandsShown[] = {QueueCommand::kDelete, QueueCommand::kSuspend, QueueCommand::kResume,
                                             QueueCommand::kMoveToTop};
  InEveryDesktopFont([&](QueueViewWidget& view) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QHeaderView& header = *view.horizontalHeader();
    const QFontMetrics metrics(header.font());
    // The header writes a heading between margins of this width, left-aligned or centred.
    const int margin = view.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    for (int column = 0; column < kQueueColumnCount; ++column) {
      const QString heading = view.model()->headerData(column, Qt::Horizontal).toString();
      SCOPED_TRACE(heading.toStdString());
      const int textWidth = metrics.horizontalAdvance(heading);
      const int section = header.sectionSize(column);
      EXPECT_LE(textWidth + 2 * margin, section) << "cut at its first width";
      const int textLeft = header.sectionViewportPosition(column) +
                           (kQueueColumnLooks[column].centred ? (section - textWidth) / 2 : margin);
      const QRect text(textLeft, 0, textWidth, header.height());
      for (const QueueCommand command : kCommandsShown) {
        const QRect button = view.commandButton(command)->geometry();
        EXPECT_FALSE(button.intersects(text)) << "a button at x " << button.x() << " covers the text from x "
                                              << text.x() << " to " << text.right();
      }
    }
    // The buttons stand in the job name's heading, apart from each other.
    QRect previous;
    for (const QueueCommand command : kCommandsShown) {
      const QRect button = view.commandButton(command)->geometry();
      EXPECT_LE(button.right(), header.sectionViewportPosition(kJobNameColumn) + header.sectionSize(kJobNameColumn));
      EXPECT_FALSE(button.intersects(previous));
      previous = button;
    }
  });
}

// The widest texts of the head's columns fit their cells in any font: a job done after
// the most metres, the fastest average, and times of five-digit hours.
TEST_F(QueueViewWidgetTest, TheHeadJobsProgressTimesAndSpeedShowWholeInAnyFont) {
  struct Case {
    const char* what;
    QueueEntry head;
    std::array<const char*, kQueueColumnCount - kProgressColumn> texts;  // Progress to Average
  };
  const Case cases[] = {
      {"done after the most metres", PrintingHead(99999, 99999, 0), {"100 % (99999.0m)", "", "", "", ""}},
      {"the fastest average",
       PrintingHead(99999, 99999, 3600),
       {"100 % (99999.0m)", "0:00:00", "1:00:00", "1:00:00", "99999.0(m/h)"}},
      {"the longest times",
       PrintingHead(1, 2, 45000 * 3600),
       {"50 % (1.0m)", "45000:00:00", "45000:00:00", "90000:00:00", "0.0(m/h)"}},
  };
  viewHost.record.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.write({c.head});
    InEveryDesktopFont([&](QueueViewWidget& view) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return view.model()->rowCount() == 1; }, kDeadlineMs));
      for (int column = kProgressColumn; column < kQueueColumnCount; ++column) {
        SCOPED_TRACE(kQueueColumnLooks[column].heading);
        ASSERT_EQ(Cell(*view.model(), 0, column), c.texts[column - kProgressColumn]);
        EXPECT_LE(WholeCellsWidth(view, column), view.columnWidth(column));
      }
    });
    if (HasFatalFailure()) return;
  }
}

// A cell too narrow for its text shows the whole text in its tool tip: a long job name, an
// estimate beyond the widest the column is sized for; a status keeps its own tip, the whole
// reason, cut or not.
TEST_F(QueueViewWidgetTest, ACellCutInItsColumnShowsItsWholeTextInItsToolTip) {
  const std::string longName = "Flowers_of_the_summer_garden_collection_final_proof";
  const std::string reason =
      "Flowers_of_the_summer_garden_collection1.psd cannot be read: Flowers_of_the_summer_garden_collection1.colorways "
      "line 6: the design has no channel \"Spot Red\"";
  // One line of a thousand in a thousand hours: a million hours in all.
  QueueEntry failed = Job("Failed", kQueueError);
  failed.statusText = FitStatusText(reason);
  folder.write({PrintingHead(1, 1000, 1000 * 3600), Job(longName), failed});
  ASSERT_TRUE(queuefiles::KeepFullReason(data.str(), "Failed", reason).ok());
  QueueViewModel model(host, viewHost, options());
  QueueViewWidget view(model);
  view.resize(900, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.model()->rowCount() == 3; }, kDeadlineMs));
  // The tool tip of a cell: what the view shows on a hover there, after any earlier tip
  // has gone.
  auto tipAt = [&](int row, int column) {
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, kDeadlineMs));
    const QPoint at = view.visualRect(view.model()->index(row, column)).center();
    QHelpEvent hover(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &hover);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  };

  struct Case {
    const char* what;
    int row;
    QueueColumn column;
    std::string tip;
  };
  const Case cases[] = {
      {"a name shown whole needs no tip", 0, kJobNameColumn, ""},
      {"a name cut", 1, kJobNameColumn, longName + ".tif"},
      {"a time shown whole needs no tip", 0, kElapsedColumn, ""},
      {"an estimate beyond the widest", 0, kEstimatedColumn, "1000000:00:00"},
      {"a status cut", 2, kStatusColumn, reason},
  };
  for (const Case& c : cases) EXPECT_EQ(tipAt(c.row, c.column), c.tip) << c.what;

  // Widened until the name shows whole, the row loses its tip.
  view.setColumnWidth(kJobNameColumn, WholeCellsWidth(view, kJobNameColumn));
  EXPECT_EQ(tipAt(1, kJobNameColumn), "");
}

}  // namespace
