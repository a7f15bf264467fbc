// The end of a job when its server cannot finish it: killed once its page has ended but
// before the job log took the run, killed with a cut run kept beside a job that waits to
// print again, or unable to write its queue at all (a file-size limit). Each job is
// logged once, printed once, and the chain of servers goes on from where the last one
// stopped. Through the test plug-in, which records every call.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/queue_view/queue_view_model.h"
#include "foundation/records/job_log_record.h"
#include "foundation/records/print_server_heads.h"
#include "foundation/records/queue_entry.h"
#include "foundation/records/run_record.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/test_plugin_two_jobs_folder.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/read_only_file.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace page_end_end_to_end {
namespace {

namespace fs = std::filesystem;
using e2e::WaitFor;
using test_driver::AllRows;

using test_driver::kPrinter;
constexpr const char* kCalibration = "E2E Page End";

class JobEnd : public e2e::TestPluginTwoJobsFolder {
 protected:
  JobEnd() : TestPluginTwoJobsFolder(kCalibration) {}

  // The job's files went to Done with it, and its run record, logged, went away.
  void ExpectFilesDone(const std::string& job) const {
    SCOPED_TRACE(job);
    for (const char* extension : {".ldf", ".cfg"}) {
      EXPECT_TRUE(fs::exists(que() / "Done" / (job + extension))) << extension;
      EXPECT_FALSE(fs::exists(que() / (job + extension))) << extension;
    }
    EXPECT_FALSE(fs::exists(que() / (job + ".run")));
    EXPECT_FALSE(fs::exists(que() / "Done" / (job + ".run")));
  }

  // Queues both jobs with no server to print them: the servers the adds start find the
  // queue served by this test and end at once. `whileServed` runs before the test lets go.
  void QueueBothUnserved(const std::function<void()>& whileServed = {}) {
    fs::create_directories(que());
    const platform::Result<std::string> lockFile = queuefiles::ServerLockPath(data().string(), kPrinter);
    ASSERT_TRUE(lockFile) << lockFile.error();
    queuefiles::ServerLock served;
    const platform::Result<bool> serving = served.tryAcquire(*lockFile);
    ASSERT_TRUE(serving && *serving) << serving.error();
    ASSERT_EQ(Add(first), 0);
    ASSERT_EQ(Add(second), 0);
    ASSERT_TRUE(WaitFor([&] { return ServersEnded(); }));
    if (whileServed) whileServed();
  }

  // `printsrv <printer>` started by hand: its exit code and what it said on its terminal.
  std::pair<int, std::string> RunServerByHand() { return RunByHand("printsrv", {kPrinter}); }

  // How many print servers have started so far, by the line each writes to its debug log
  // as it starts.
  std::size_t ServerStarts() const {
    constexpr std::string_view kStarted = "printsrv started";
    std::size_t starts = 0;
    std::error_code none;  // no debug log yet
    for (const fs::directory_entry& file : fs::directory_iterator(data() / "VXSdebug", none)) {
      const std::string text = test_support::FileContents(file.path());
      for (std::size_t at = text.find(kStarted); at != std::string::npos; at = text.find(kStarted, at + 1)) ++starts;
    }
    return starts;
  }

  // The records the job log holds of the job.
  std::vector<JobLogRecord> LoggedRuns(const std::string& job) const {
    std::vector<JobLogRecord> runs;
    for (const JobLogRecord& record : JobLog())
      if (record.jobName == job) runs.push_back(record);
    return runs;
  }
};

// The run's end is kept beside the job before the job log takes it; the log's lock, held
// here as a program reading the log would hold it, keeps the server between the two,
// holding the queue with the job still at its head, until it is killed (the machine
// went off). The next server logs the kept run and drops the job without printing it
// again; the job behind it prints once.
TEST_F(JobEnd, AServerKilledBeforeTheLogTookItsRunLeavesTheJobLoggedOnceNotPrintedAgain) {
  fs::create_directories(que() / "Done");
  auto logLock = queuefiles::LockedFile::acquire(joblog::JobLogPath(data().string()), {}, queuefiles::CreateFile::Yes);
  ASSERT_TRUE(logLock && *logLock);

  // The suspend file holds the first job at its first line while the second is queued.
  std::ofstream(suspendFile()) << "";
  ASSERT_EQ(Add(first), 0);
  ASSERT_EQ(Add(second), 0);
  fs::remove(suspendFile());

  QueueEntry head;
  std::optional<runrecord::EndedRun> kept;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    if (queue.empty()) return false;
    head = queue[0];
    kept = *runrecord::FindEnded(data().string(), head.jobName, head.startTime);
    return kept.has_value();
  }));
  EXPECT_EQ(kept->record.result, "OK");
  EXPECT_EQ(calls.calls("EndPrinterPage").size(), 1u);
  // Killed at once: the server waits for the log only for a while (30 s) before it marks
  // the head as not logged.
  ASSERT_NO_FATAL_FAILURE(KillServer());
  logLock->reset();

  const std::vector<QueueEntry> left = Queue();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].jobName, head.jobName);
  EXPECT_EQ(left[0].status, kQueuePrinting);
  EXPECT_TRUE(JobLog().empty());

  StartServer();
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 2 && Idle(); }));
  const std::vector<JobLogRecord> log = JobLog();
  EXPECT_EQ(log[0], kept->record);
  EXPECT_EQ(log[1].jobName, left[1].jobName);
  EXPECT_EQ(log[1].result, "OK");
  const int height = calls.firstPageHeight();
  EXPECT_EQ(calls.pageRows(), (std::vector<std::vector<int>>{AllRows(height), AllRows(height)}));
  EXPECT_EQ(calls.calls("EndPrinterPage").size(), 2u);
  for (const QueueEntry& job : left) ExpectFilesDone(job.jobName);
}

// The operator suspends the printing job, moves the next one to the top and resumes the
// first, in one write while the suspend file holds its page at its first line: its server
// cuts the page, keeps the cut run beside the job, marked to wait to print again, and is
// killed (the machine went off) while the job log's lock, held here as a program reading
// the log would hold it, keeps the run out of the log. The operator then deletes the
// waiting job in the view. The job leaves the queue only with its run: the job log ends
// with exactly that run once, no file of the job stays in Que, and the job moved to the
// top prints once.
TEST_F(JobEnd, ADeletedJobWhoseCutRunTheLogHasNotTakenLeavesWithItsRunLoggedOnce) {
  fs::create_directories(que() / "Done");
  auto logLock = queuefiles::LockedFile::acquire(joblog::JobLogPath(data().string()), {}, queuefiles::CreateFile::Yes);
  ASSERT_TRUE(logLock && *logLock);

  std::ofstream(suspendFile()) << "";
  ASSERT_EQ(Add(first), 0);
  ASSERT_EQ(Add(second), 0);
  QueueEntry cut;
  std::string next;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    if (queue.size() != 2 || queue[0].status != kQueuePrinting || !PageBegun(queue[0])) return false;
    cut = queue[0];
    next = queue[1].jobName;
    return true;
  }));
  WorkstationEdits([](std::vector<QueueEntry>& records) {
    ASSERT_EQ(records.size(), 2u);
    records[0].status = kQueueQueued;
    records[0].statusText.clear();
    std::swap(records[0], records[1]);
  });

  std::optional<runrecord::EndedRun> kept;
  ASSERT_TRUE(WaitFor([&] {
    kept = *runrecord::FindEnded(data().string(), cut.jobName, cut.startTime);
    return kept.has_value();
  }));
  EXPECT_EQ(kept->record.result, "Aborted");
  EXPECT_EQ(kept->after, runrecord::AfterRun::kWaitsAgain);
  ASSERT_NO_FATAL_FAILURE(KillServer());
  logLock->reset();
  fs::remove(suspendFile());
  ASSERT_TRUE(JobLog().empty());
  const std::vector<QueueEntry> left = Queue();
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(left[1].jobName, cut.jobName);
  ASSERT_EQ(left[1].status, kQueueQueued);

  OperatorView view(*this);
  view.model.Refresh(true);
  ASSERT_EQ(view.model.rows().size(), 2u);
  ASSERT_EQ(view.model.rows()[1].jobName, cut.jobName);
  view.model.SelectRow(1);
  ASSERT_EQ(view.model.Run(QueueCommand::kDelete), CommandOutcome::kDone) << view.model.lastError();

  ASSERT_TRUE(WaitFor([&] { return Idle(); }));
  EXPECT_EQ(LoggedRuns(cut.jobName), std::vector<JobLogRecord>{kept->record});
  const std::vector<JobLogRecord> printed = LoggedRuns(next);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].result, "OK");
  for (std::string_view extension : queuefiles::kJobFileExtensions) {
    EXPECT_FALSE(fs::exists(que() / (cut.jobName + "." + std::string(extension)))) << extension;
  }
  const int height = calls.firstPageHeight();
  EXPECT_EQ(calls.pageRows().size(), 2u);
  EXPECT_EQ(calls.pageRows().back(), AllRows(height));
}

// A server under a file-size limit below the queue's size writes its head only in part,
// in place: it does not print a job whose start the queue cannot take, shows why at the
// head and starts no next server, which would meet the same. Resumed once the limit is
// gone, each job prints once.
TEST_F(JobEnd, AServerThatCannotWriteTheQueuePrintsNothingAndStopsTheChain) {
  ASSERT_NO_FATAL_FAILURE(QueueBothUnserved([&] {
    // Started by hand meanwhile, a server says why it ends at once.
    const auto [code, said] = RunServerByHand();
    EXPECT_EQ(code, 0);
    EXPECT_NE(said.find("another print server serves the queue of " + std::string(kPrinter) + " already"),
              std::string::npos)
        << said;
  }));
  ASSERT_GT(fs::file_size(queueFile()), 1024u);

  // A queue file the server may not write takes none of it either: the server says why at
  // once and ends with 2, and the head stays as it was.
  {
    const std::vector<QueueEntry> before = Queue();
    std::pair<int, std::string> ran;
    {
      const test_support::ReadOnlyFile readOnly(queueFile());
      if (!readOnly.failure().empty()) GTEST_SKIP() << readOnly.failure();
      ran = RunServerByHand();
    }
    EXPECT_EQ(ran.first, 2);
    EXPECT_NE(ran.second.find("printsrv cannot write the queue of " + std::string(kPrinter) + ": cannot write Que/" +
                              kPrinter + ".que: " + test_support::ReadOnlyFile::refusal()),
              std::string::npos)
        << ran.second;
    EXPECT_EQ(Queue(), before);
  }

  // Under a limit of 0 nothing at all can be written; under one below the queue's size the
  // head is written in place only in part. Either way the server says why and ends with 2.
  for (const rlim_t limit : {rlim_t{0}, rlim_t{1024}}) {
    SCOPED_TRACE(limit);
    std::pair<int, std::string> ran;
    {
      test_support::FileSizeLimit limited(limit);
      ran = RunServerByHand();
    }
    EXPECT_EQ(ran.first, 2);
    EXPECT_NE(ran.second.find("printsrv cannot write the queue of " + std::string(kPrinter) + ": "), std::string::npos)
        << ran.second;
  }
  ASSERT_TRUE(WaitFor([&] { return ServersEnded(); }));
  std::vector<QueueEntry> queue = Queue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].status, kQueueError);
  // Shortened to fit the record, the text shows its fault first.
  EXPECT_NE(queue[0].statusText.find("The job is not printed: the queue cannot be written"), std::string::npos)
      << queue[0].statusText;
  EXPECT_TRUE(calls.calls("StartPrinterPage").empty());
  EXPECT_TRUE(JobLog().empty());

  WorkstationSets(kQueueQueued, "");
  StartServer();
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 2 && Idle(); }));
  const std::vector<JobLogRecord> log = JobLog();
  for (std::size_t job = 0; job < log.size(); ++job) {
    EXPECT_EQ(log[job].jobName, queue[job].jobName);
    EXPECT_EQ(log[job].result, "OK");
    ExpectFilesDone(queue[job].jobName);
  }
  const int height = calls.firstPageHeight();
  EXPECT_EQ(calls.pageRows(), (std::vector<std::vector<int>>{AllRows(height), AllRows(height)}));
}

// The job log cannot take records (a folder in the place of Que/Done/log2): the job
// printed whole waits at the head, failed, its run kept beside it. The operator deletes it
// in the queue view, which leaves that Delete to a print server: the server cannot log the
// run either, keeps the Delete, shows why (whole in the row's tip) and starts no next
// one, so the Delete starts one server, not a chain; one started by hand says why and
// leaves the queue as it was. Once the log is mended, the next server finishes the Delete
// with no second one: the run logged once, the job's files in Que/Done, and the job
// behind it prints.
TEST_F(JobEnd, ADeleteWhileTheJobLogCannotTakeRecordsStartsNoChainAndEndsOnceTheLogIsMended) {
  const fs::path log = joblog::JobLogPath(data().string());
  ASSERT_NO_FATAL_FAILURE(QueueBothUnserved([&] {
    fs::remove(log);
    fs::create_directories(log);
  }));
  StartServer();
  QueueEntry failed;
  std::string next;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    if (queue.size() != 2 || queue[0].status != kQueueError || !ServersEnded()) return false;
    failed = queue[0];
    next = queue[1].jobName;
    return true;
  }));
  EXPECT_NE(failed.statusText.find("could not be logged"), std::string::npos) << failed.statusText;
  ASSERT_TRUE(*runrecord::FindEnded(data().string(), failed.jobName, failed.startTime));
  EXPECT_EQ(calls.calls("EndPrinterPage").size(), 1u);
  const std::size_t started = ServerStarts();

  OperatorView view(*this);
  view.model.Refresh(true);
  ASSERT_EQ(view.model.rows().size(), 2u);
  view.model.SelectRow(0);
  ASSERT_EQ(view.model.Run(QueueCommand::kDelete), CommandOutcome::kDone) << view.model.lastError();
  std::vector<QueueEntry> held;
  ASSERT_TRUE(WaitFor([&] {
    held = Queue();
    return held.size() == 2 && held[0].status == kQueueDeleteRequested && held[0].statusText != "Deleting..." &&
           ServersEnded();
  })) << "the Delete's server did not end showing why the Delete waits; " << ServerStarts() - started
       << " servers started since the Delete";
  EXPECT_EQ(ServerStarts(), started + 1) << "the Delete started a chain of print servers";
  EXPECT_EQ(held[0].jobName, failed.jobName);
  view.model.Refresh(true);
  ASSERT_EQ(view.model.rows().size(), 2u);
  const std::string tip = view.model.FullStatusText(view.model.rows()[0]);
  EXPECT_EQ(tip.rfind("The job is deleted once its run can be logged: ", 0), 0u) << tip;
  EXPECT_NE(tip.find("Que/Done/log2"), std::string::npos) << tip;

  const auto [code, said] = RunServerByHand();
  EXPECT_EQ(code, 0);
  EXPECT_NE(said.find("printsrv: the Delete of the job " + failed.jobName + " waits: " + tip), std::string::npos)
      << said;
  EXPECT_EQ(Queue(), held);
  EXPECT_TRUE(ServersEnded());

  fs::remove(log);
  StartServer();
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 2 && Idle(); }));
  const std::vector<JobLogRecord> logged = JobLog();
  EXPECT_EQ(logged[0].jobName, failed.jobName);
  EXPECT_EQ(logged[0].result, "OK");
  EXPECT_EQ(logged[0].startTime, failed.startTime);
  EXPECT_EQ(logged[1].jobName, next);
  EXPECT_EQ(logged[1].result, "OK");
  ExpectFilesDone(failed.jobName);
  ExpectFilesDone(next);
  EXPECT_EQ(calls.calls("EndPrinterPage").size(), 2u);  // the deleted job did not print again
}

// A queued job whose settings file is gone cannot print: its server fails it at the head
// with the file it misses, where the operator sees it, and the job behind it waits for
// the operator's decision instead of a queue stalled with nothing said. Deleted, the job
// lets the next one print.
TEST_F(JobEnd, AJobWithoutItsSettingsFileFailsAtTheHeadSayingSo) {
  ASSERT_NO_FATAL_FAILURE(QueueBothUnserved());
  const std::vector<QueueEntry> queued = Queue();
  ASSERT_EQ(queued.size(), 2u);
  ASSERT_TRUE(fs::remove(que() / (queued[0].jobName + ".cfg")));

  StartServer();
  ASSERT_TRUE(WaitFor([&] { return ServersEnded() && Queue().at(0).status == kQueueError; }));
  const std::vector<QueueEntry> failed = Queue();
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].statusText, "Settings file not found! (Que/" + queued[0].jobName + ".cfg)");
  EXPECT_EQ(failed[1].status, kQueueQueued);
  EXPECT_TRUE(calls.calls("StartPrinterPage").empty());
  EXPECT_TRUE(JobLog().empty());

  // The operator deletes it: the job behind prints.
  WorkstationSets(kQueueDeleteRequested, "Deleting...");
  StartServer();
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  EXPECT_EQ(JobLog()[0].jobName, queued[1].jobName);
  EXPECT_EQ(JobLog()[0].result, "OK");
}

// A named pipe in place of a job's settings file, which no one writes: opened as a file,
// it would hold its server, and with it the queue's lock, for good. The server fails the
// job at the head saying why, ends, and the next server can take the queue.
TEST_F(JobEnd, ASettingsFileThatIsAPipeFailsTheJobWithoutHoldingTheQueue) {
  ASSERT_NO_FATAL_FAILURE(QueueBothUnserved());
  const std::vector<QueueEntry> queued = Queue();
  ASSERT_EQ(queued.size(), 2u);
  const fs::path settings = que() / (queued[0].jobName + ".cfg");
  ASSERT_TRUE(fs::remove(settings));
  test_support::FifoGuard guard(test_support::MakeFifo(settings));

  StartServer();
  ASSERT_TRUE(WaitFor([&] { return ServersEnded() && Queue().at(0).status == kQueueError; }));
  EXPECT_EQ(Queue()[0].statusText, "Settings file unusable: Que/" + queued[0].jobName + ".cfg is not a regular file");
  EXPECT_TRUE(calls.calls("StartPrinterPage").empty());
  const auto [code, said] = RunServerByHand();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(said.find("another print server serves the queue"), std::string::npos) << said;
  EXPECT_FALSE(guard.stopAndTellIfReleased()) << "a server waited on the pipe";
}

}  // namespace
}  // namespace page_end_end_to_end
