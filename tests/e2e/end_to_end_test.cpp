// The road of a print job through the real programs: `Tessaro -add` queues a layout and
// starts `printsrv`, which prints it through the test plug-in and starts itself again for
// the next job; a job whose server was killed goes on once the workstation opens or the
// operator resumes it. The test plug-in records every call it gets.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QAction>
#include <QMessageBox>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/queue_view/queue_view_widget.h"
#include "calibration/store/calibration_store.h"
#include "caltools/queue/queue_status.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/job_log_record.h"
#include "foundation/records/queue_entry.h"
#include "platform/child_process.h"
#include "tests/app/qt_test_application.h"
#include "tests/app/queue_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/read_only_file.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace end_to_end {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using e2e::WaitFor;
using test_driver::AllRows;
using test_driver::Call;

using test_driver::kPrinter;
// The plug-in's other model of the test printer's group, for a second queue.
constexpr const char* kSecondPrinter = "Test JV-B";
constexpr const char* kCalibration = "E2E Silk";

// Four colour patches of 20 x 20 mm, one ink each, one under the other: at 720 dpi a page
// of 567 pixels and 2267 lines.
std::string SampleLayout() {
  std::string text = "VX2_LAYOUT_V1\r\n";
  for (int ink = 0; ink < 4; ++ink) {
    text += "COLOR:0.000000," + std::to_string(ink * 20) + ".000000,20.000000,20.000000,CHANNEL";
    for (int channel = 0; channel < 4; ++channel) text += channel == ink ? ",255" : ",0";
    text += ",\r\n";
  }
  return text;
}

class EndToEnd : public e2e::ProgramFolderTest {
 protected:
  EndToEnd()
      : ProgramFolderTest(kPrinter, kCalibration, fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {
    calibration_test::SyntheticCalibration::Options calibration;
    calibration.name = kCalibration;
    calibration.recordLength = test_driver::kFullRecordLength;
    calibration_test::SyntheticCalibration::Write(calibration);
    layout = root.writeFile("spool/Sample.ldf", SampleLayout());
  }

  std::size_t LinesSent() const { return calls.calls("SendPrinterLine").size(); }

  // Waits until the server is paused by the suspend file with the job at its head. The
  // server writes the head record back only on its way into the pause and then again and
  // again while paused, each time with the lines it handed over: a write-back after which
  // no line was sent and that counts every line sent shows the pause, however slowly the
  // server runs.
  void WaitUntilPaused() {
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<QueueEntry> queue = Queue();
      return !queue.empty() && queue[0].status == kQueuePrinting && queue[0].totalLines > 100 && LinesSent() > 0;
    }));
    ASSERT_TRUE(WaitFor([&] {
      const std::size_t sent = LinesSent();
      const std::optional<fs::file_time_type> written = QueueWritten();
      if (!written || !WaitFor([&] { return QueueWritten() != written; }, 10s)) return false;
      const std::vector<QueueEntry> queue = Queue();
      const std::vector<std::vector<int>> pages = calls.pageRows();
      return LinesSent() == sent && !queue.empty() && !pages.empty() && !pages.back().empty() &&
             static_cast<int>(queue[0].currentLine) == pages.back().back() + 1;
    }));
  }

  // When the queue file was last written.
  std::optional<fs::file_time_type> QueueWritten() const {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(queueFile(), error);
    return error ? std::nullopt : std::optional<fs::file_time_type>(time);
  }

  // Waits until the server has met a printer that is not ready and waits for it.
  void WaitUntilWaitingForThePrinter() {
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<QueueEntry> queue = Queue();
      return !queue.empty() && queue[0].status == kQueuePrinterNotReady;
    }));
  }

  test_driver::CallLog calls;
  fs::path layout;
};

TEST_F(EndToEnd, AddedLayoutsPrintInOrderThroughThePlugIn) {
  const fs::path second = root.writeFile("spool/Second.ldf", SampleLayout());
  ASSERT_EQ(Add(layout), 0);
  ASSERT_EQ(Add(second), 0);
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 2 && Idle(); }));

  const std::vector<JobLogRecord> log = JobLog();
  EXPECT_EQ(log[0].description, "Sample.ldf");
  EXPECT_EQ(log[1].description, "Second.ldf");
  for (const JobLogRecord& record : log) {
    EXPECT_EQ(record.result, "OK");
    EXPECT_EQ(record.calibrationName, kCalibration);
    EXPECT_NEAR(record.width, 20.0, 0.1);
    EXPECT_NEAR(record.height, 80.0, 0.2);
    EXPECT_GT(record.inkUse[0], 0.0f);
    EXPECT_TRUE(fs::exists(que() / "Done" / (record.jobName + ".ldf")));
    EXPECT_TRUE(fs::exists(que() / "Done" / (record.jobName + ".cfg")));
    EXPECT_FALSE(fs::exists(que() / (record.jobName + ".ldf")));
  }

  // Every line of both pages reached the plug-in, in order, each page whole.
  const int height = calls.firstPageHeight();
  EXPECT_NEAR(height, 2267, 2);
  EXPECT_EQ(calls.pageRows(), (std::vector<std::vector<int>>{AllRows(height), AllRows(height)}));
  // The first line carries the first patch: full ink in the first channel only.
  const std::vector<Call> lines = calls.calls("SendPrinterLine");
  EXPECT_EQ(lines.front().args[1].substr(0, 16), "ff000000ff000000");
  const std::vector<Call> modes = calls.calls("SetPrinterMode");
  ASSERT_EQ(modes.size(), 2u);
  const std::vector<std::uint8_t> record = test_driver::HexBytes(modes[0].args[0]);
  EXPECT_EQ(ConstDevmodeView(std::span<const std::uint8_t>(record)).modelName(), kPrinter);
  EXPECT_EQ(ConstDevmodeView(std::span<const std::uint8_t>(record)).calibrationName(), kCalibration);
}

// A data folder named relative to the folder the workstation is started in: the server
// it starts works in another folder and still serves that queue, so the job prints.
TEST_F(EndToEnd, ALayoutAddedWithARelativeDataFolderPrints) {
  const fs::path previous = fs::current_path();
  fs::current_path(root.path());
  {
    test_driver::ScopedEnv relative("TESSARO_DATA_DIR", "data");
    ASSERT_EQ(Add(layout), 0);
  }
  fs::current_path(previous);
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  EXPECT_EQ(JobLog()[0].result, "OK");
  EXPECT_EQ(calls.pageRows(), (std::vector<std::vector<int>>{AllRows(calls.firstPageHeight())}));
}

TEST_F(EndToEnd, InternalJobsArePrintedButNeitherLoggedNorKept) {
  // The workstation's queue, as the Print command fills it for copies: the first job
  // named plainly, the next one internal.
  queue_fakes::FakeHost host;
  host.printer = kPrinter;
  CQueStatus::Options options;
  options.startServer = [](const std::string&) { return platform::Status::success(); };
  CQueStatus queue(host, options);
  ASSERT_TRUE(queue.OpenQueue().ok());
  std::vector<std::uint8_t> settings = ReadCalibrationCfg(kCalibration).value();
  DevmodeView(settings).setModelName(kPrinter);
  std::vector<std::string> names;
  for (bool first : {true, false}) {
    QueueEntry entry;
    std::string path;
    ASSERT_TRUE(queue.NewJobName(entry, path, first).ok());
    fs::copy_file(layout, path, fs::copy_options::overwrite_existing);
    entry.copies = 2;
    entry.currentCopy = first ? 0 : 1;
    ASSERT_TRUE(queue.AddJob(entry, "Copies", path, settings, false, false).ok());
    names.push_back(entry.jobName);
  }
  ASSERT_EQ(names[1].front(), '!');
  StartServer();
  ASSERT_TRUE(WaitFor([&] { return calls.pageRows().size() == 2 && Idle(); }));

  const std::vector<JobLogRecord> log = JobLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].jobName, names[0]);
  EXPECT_TRUE(fs::exists(que() / "Done" / (names[0] + ".ldf")));
  for (const char* extension : {".ldf", ".cfg"}) {
    EXPECT_FALSE(fs::exists(que() / (names[1] + extension)));
    EXPECT_FALSE(fs::exists(que() / "Done" / (names[1] + extension)));
  }
  EXPECT_EQ(calls.pageRows()[1], AllRows(calls.firstPageHeight()));
}

TEST_F(EndToEnd, TheSuspendFileAndTheWorkstationsRequestsSteerARunningJob) {
  std::ofstream(suspendFile()) << "";
  ASSERT_EQ(Add(layout), 0);
  WaitUntilPaused();

  // Paused: the head shows the job printing, its size and how far it got.
  std::vector<QueueEntry> queue = Queue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].statusText, "Printing...");
  EXPECT_EQ(queue[0].totalLines, static_cast<std::uint32_t>(calls.firstPageHeight()));
  EXPECT_EQ(queue[0].rasterHeight, calls.firstPageHeight());
  EXPECT_EQ(queue[0].currentLine, LinesSent());  // the lines handed over
  EXPECT_LT(LinesSent(), static_cast<std::size_t>(calls.firstPageHeight()));
  EXPECT_NE(queue[0].startTime, 0);

  // A second server for the same queue ends at once and touches nothing.
  const std::size_t modes = calls.calls("SetPrinterMode").size();
  EXPECT_EQ(Run("printsrv", {kPrinter}), 0);
  EXPECT_EQ(calls.calls("SetPrinterMode").size(), modes);
  EXPECT_TRUE(Server().has_value());

  // Suspend: the page is aborted and the job waits at the head, not logged.
  WorkstationSets(kQueueSuspended, "Suspending...");
  ASSERT_TRUE(WaitFor([&] { return ServersEnded() && Queue().at(0).status == kQueueSuspended; }));
  queue = Queue();
  EXPECT_EQ(queue[0].statusText, "Suspended");
  EXPECT_EQ(queue[0].currentLine, 0u);
  EXPECT_EQ(calls.calls("AbortPrinterJob").size(), 1u);
  EXPECT_EQ(calls.calls("EndPrinterPage").size(), 1u);
  EXPECT_TRUE(JobLog().empty());

  // Resumed, it prints again from its first line; deleted while paused, it is logged as
  // aborted with the lines sent and leaves the queue.
  WorkstationSets(kQueueQueued, "");
  StartServer();
  ASSERT_TRUE(WaitFor([&] { return calls.pageRows().size() == 2 && !calls.pageRows()[1].empty(); }));
  WaitUntilPaused();
  EXPECT_EQ(calls.pageRows()[1].front(), 0);
  WorkstationSets(kQueueDeleteRequested, "Deleting...");
  ASSERT_TRUE(WaitFor([&] { return Idle(); }));
  const std::vector<JobLogRecord> log = JobLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].result, "Aborted");
  EXPECT_NEAR(log[0].height, calls.pageRows()[1].size() * 25.4 / 720, 0.01);
  EXPECT_TRUE(fs::exists(que() / "Done" / (log[0].jobName + ".ldf")));
}

TEST_F(EndToEnd, AServerKilledMidJobLeavesTheJobToPrintAgain) {
  std::ofstream(suspendFile()) << "";
  ASSERT_EQ(Add(layout), 0);
  WaitUntilPaused();
  ASSERT_NO_FATAL_FAILURE(KillServer());

  // The queue is whole and its head still printable.
  std::vector<QueueEntry> queue = Queue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].status, kQueuePrinting);
  EXPECT_TRUE(fs::exists(que() / (queue[0].jobName + ".ldf")));

  fs::remove(suspendFile());
  StartServer();
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  EXPECT_EQ(JobLog()[0].result, "OK");
  ASSERT_EQ(calls.pageRows().size(), 2u);
  EXPECT_EQ(calls.pageRows()[1], AllRows(calls.firstPageHeight()));
}

// The workstation's Delete reaches the queue but not the server, killed (the machine
// restarted) while the job waited for the printer or inside its page, there paused by the
// suspend file. The next server finishes the Delete: the job is logged "Aborted", with
// the lines of its last write-back, only when its page had begun; the job behind prints
// once, whole.
struct LeftDelete {
  const char* name;
  bool pageBegun;
};

void PrintTo(const LeftDelete& c, std::ostream* out) { *out << c.name; }

class ADeleteAKilledServerLeft : public EndToEnd, public testing::WithParamInterface<LeftDelete> {};

TEST_P(ADeleteAKilledServerLeft, IsFinishedByTheNextServer) {
  const bool pageBegun = GetParam().pageBegun;
  std::optional<test_driver::ScopedEnv> notReady;
  if (pageBegun) {
    std::ofstream(suspendFile()) << "";
  } else {
    notReady.emplace("TESSARO_TEST_DRIVER_NOT_READY", "1000000");
  }
  ASSERT_EQ(Add(layout), 0);
  if (pageBegun) {
    WaitUntilPaused();
  } else {
    WaitUntilWaitingForThePrinter();
  }
  ASSERT_EQ(Add(root.writeFile("spool/Second.ldf", SampleLayout())), 0);
  ASSERT_NO_FATAL_FAILURE(KillServer());
  const QueueEntry left = Queue().at(0);
  WorkstationSets(kQueueDeleteRequested, "Deleting...");

  notReady.reset();
  fs::remove(suspendFile());
  StartServer();
  ASSERT_TRUE(WaitFor([&] { return Idle(); }));
  const std::vector<JobLogRecord> log = JobLog();
  ASSERT_EQ(log.size(), pageBegun ? 2u : 1u);
  if (pageBegun) {
    EXPECT_EQ(log[0].jobName, left.jobName);
    EXPECT_EQ(log[0].result, "Aborted");
    EXPECT_NEAR(log[0].height, left.currentLine * 25.4 / 720, 0.01);
  }
  EXPECT_NE(log.back().jobName, left.jobName);
  EXPECT_EQ(log.back().result, "OK");
  for (const char* extension : {".ldf", ".cfg"}) {
    EXPECT_FALSE(fs::exists(que() / (left.jobName + extension))) << extension;
    EXPECT_EQ(fs::exists(que() / "Done" / (left.jobName + extension)), pageBegun) << extension;
  }
  const std::vector<std::vector<int>> pages = calls.pageRows();
  ASSERT_EQ(pages.size(), pageBegun ? 2u : 1u);
  EXPECT_EQ(pages.back(), AllRows(calls.firstPageHeight()));
}

INSTANTIATE_TEST_SUITE_P(Moments, ADeleteAKilledServerLeft,
                         testing::Values(LeftDelete{"WaitingForThePrinter", false},
                                         LeftDelete{"InsideThePage", true}),
                         [](const testing::TestParamInfo<LeftDelete>& test) { return std::string(test.param.name); });

TEST_F(EndToEnd, AddRefusesWhatItCannotQueue) {
  EXPECT_EQ(Run("Tessaro", {"-add", "No such calibration", layout.string()}), 4);
  EXPECT_EQ(Run("Tessaro", {"-add", kCalibration, (root.path() / "missing.ldf").string()}), 5);
  EXPECT_EQ(Run("Tessaro", {"/backup/Silk.cds"}), 8);
  EXPECT_EQ(Run("Tessaro", {"-add", kCalibration, layout.string(), "/backup/Silk.cds"}), 9);
  EXPECT_TRUE(Queue().empty());
  EXPECT_FALSE(Server().has_value());
}

// The machine restarted: every program was killed while the job of the first printer
// waited for the printer, and before the server of the second printer's job had begun.
// The workstation that opens starts both servers: each job prints once, whole, and is
// logged once.
TEST_F(EndToEnd, TheWorkstationThatOpensPrintsTheJobsKilledServersLeft) {
  std::optional<test_driver::ScopedEnv> notReady(std::in_place, "TESSARO_TEST_DRIVER_NOT_READY", "1000000");
  ASSERT_EQ(Add(layout), 0);
  WaitUntilWaitingForThePrinter();
  ASSERT_NO_FATAL_FAILURE(KillServer());
  notReady.reset();
  const std::string first = Queue().at(0).jobName;

  // The second printer's job, queued as the workstation queues one.
  queue_fakes::FakeHost host;
  host.printer = kSecondPrinter;
  CQueStatus::Options options;
  options.startServer = [](const std::string&) { return platform::Status::success(); };
  CQueStatus secondQueue(host, options);
  ASSERT_TRUE(secondQueue.OpenQueue().ok());
  std::vector<std::uint8_t> settings = ReadCalibrationCfg(kCalibration).value();
  DevmodeView(settings).setModelName(kSecondPrinter);
  QueueEntry second;
  std::string path;
  ASSERT_TRUE(secondQueue.NewJobName(second, path, true).ok());
  fs::copy_file(layout, path, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(secondQueue.AddJob(second, "Second.ldf", path, settings, false, false).ok());

  test_driver::ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  auto window = platform::ChildProcess::start((bin() / "Tessaro").string(), {}, {.inheritErrors = true});
  ASSERT_TRUE(window.ok()) << window.error();
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 2 && secondQueue.ReadQueue().count == 0 && Idle(); }));
  ASSERT_EQ(::kill(window->pid(), SIGTERM), 0);
  auto ended = window->wait(e2e::kDeadline);
  ASSERT_TRUE(ended.ok() && *ended) << "the workstation did not end on SIGTERM";

  // Each job once, its page whole. (The two servers printed at the same time, so the
  // plug-in's record of calls, written by both, is no count of pages.)
  std::set<std::string> logged;
  for (const JobLogRecord& record : JobLog()) {
    EXPECT_EQ(record.result, "OK");
    EXPECT_NEAR(record.height, 80.0, 0.2);
    EXPECT_TRUE(fs::exists(que() / "Done" / (record.jobName + ".ldf"))) << record.jobName;
    logged.insert(record.jobName);
  }
  EXPECT_EQ(logged, (std::set<std::string>{first, second.jobName}));
}

// A server killed while its job printed, was being deleted or waited for the printer left
// the job at the head with that status and nobody serving it. Resume in the queue view
// starts the server, which prints the job again from its start or finishes its Delete. A
// queue file that cannot be written makes Resume say why at the click and start nothing.
struct LeftHead {
  const char* name;
  std::uint8_t status;
  const char* result;  // the job log's
  std::size_t pages;   // begun, the killed server's included
};

void PrintTo(const LeftHead& c, std::ostream* out) { *out << c.name; }

class AHeadAKilledServerLeft : public EndToEnd, public testing::WithParamInterface<LeftHead> {};

TEST_P(AHeadAKilledServerLeft, GoesOnWhenTheOperatorResumesIt) {
  const LeftHead& left = GetParam();
  std::optional<test_driver::ScopedEnv> notReady;
  if (left.status == kQueuePrinterNotReady) {
    notReady.emplace("TESSARO_TEST_DRIVER_NOT_READY", "1000000");
    ASSERT_EQ(Add(layout), 0);
    WaitUntilWaitingForThePrinter();
  } else {
    std::ofstream(suspendFile()) << "";
    ASSERT_EQ(Add(layout), 0);
    WaitUntilPaused();
  }
  ASSERT_NO_FATAL_FAILURE(KillServer());
  if (left.status == kQueueDeleteRequested) WorkstationSets(kQueueDeleteRequested, "Deleting...");
  notReady.reset();
  fs::remove(suspendFile());
  ASSERT_EQ(Queue().at(0).status, left.status);

  qt_test::EnsureApplication();
  QueueViewModel::Options options = QueueViewOptions();
  int starts = 0;
  options.startServer = [&starts, start = std::move(options.startServer)](const std::string& printer) {
    ++starts;
    return start(printer);
  };
  // The view would start the server of such a head by itself at its tick: kept out, so
  // that the start seen is Resume's.
  options.serverServes = [](const std::string&, const std::string&) { return platform::Result<bool>(true); };
  OperatorView queueView(*this, std::move(options));
  QueueViewModel& model = queueView.model;
  QueueViewWidget view(model);
  view.show();
  ASSERT_EQ(view.model()->rowCount(), 1);
  model.SelectRow(0);
  {
    const test_support::ReadOnlyFile readOnly(queueFile());
    if (!readOnly.failure().empty()) GTEST_SKIP() << readOnly.failure();
    view.commandAction(QueueCommand::kResume)->trigger();
    auto* warning = view.findChild<QMessageBox*>();
    ASSERT_NE(warning, nullptr) << "no warning at the click";
    EXPECT_EQ(warning->text().toStdString(),
              "Resume of the job \"" + model.rows()[0].texts[kJobNameColumn] +
                  "\" failed and left the queue as it was: cannot open " +
                  fs::relative(queueFile(), data()).string() + ": " + readOnly.refusal());
    warning->close();
    EXPECT_EQ(starts, 0);
  }

  view.commandAction(QueueCommand::kResume)->trigger();
  EXPECT_EQ(starts, 1);
  ASSERT_TRUE(WaitFor([&] { return Idle(); }));
  const std::vector<JobLogRecord> log = JobLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].result, left.result);
  const std::vector<std::vector<int>> pages = calls.pageRows();
  ASSERT_EQ(pages.size(), left.pages);
  if (log[0].result == "OK") {
    EXPECT_EQ(pages.back(), AllRows(calls.firstPageHeight()));
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, AHeadAKilledServerLeft,
                         testing::Values(LeftHead{"Printing", kQueuePrinting, "OK", 2},
                                         LeftHead{"BeingDeleted", kQueueDeleteRequested, "Aborted", 1},
                                         LeftHead{"WaitingForThePrinter", kQueuePrinterNotReady, "OK", 1}),
                         [](const testing::TestParamInfo<LeftHead>& test) { return std::string(test.param.name); });

// The spool service tells its client from the exit code whether the job was queued: a
// write past the file-size limit is a failed write with its code, never the signal.
TEST_F(EndToEnd, AddUnderAFileSizeLimitEndsWithItsFailureCode) {
  struct sigaction current {};
  ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &current), 0);
  ASSERT_EQ(current.sa_handler, SIG_DFL);  // as a shell starts the spool service
  // Nothing at all; the layout's copy but not its settings record; all but the queue record.
  for (const rlim_t limit : {rlim_t{0}, rlim_t{600}, rlim_t{2000}}) {
    SCOPED_TRACE(limit);
    int code = -1;
    {
      test_support::FileSizeLimit limited(limit);
      code = Run("Tessaro", {"-add", kCalibration, layout.string()});
    }
    EXPECT_GT(code, 0);
    EXPECT_LT(code, 128) << "ended by signal " << code - 128;
    EXPECT_TRUE(Queue().empty());
    EXPECT_FALSE(Server().has_value());
  }
  EXPECT_EQ(Add(layout), 0);  // with room again
}

}  // namespace
}  // namespace end_to_end
