// The queue view's commands on jobs the real print server left, through the test plug-in,
// which records every call: the view removes no job whose run the job log has not taken.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
#include "tests/app/queue_fakes.h"
#include "tests/app/queue_view_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/calibration/synthetic_calibration.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace queue_view_end_to_end {
namespace {

namespace fs = std::filesystem;
using e2e::WaitFor;
using test_driver::kPrinter;

constexpr const char* kCalibration = "E2E Queue View";

class QueueViewEndToEnd : public e2e::ProgramFolderTest {
 protected:
  QueueViewEndToEnd()
      : ProgramFolderTest(kPrinter, kCalibration, fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {
    calibration_test::SyntheticCalibration::Options calibration;
    calibration.name = kCalibration;
    calibration.recordLength = test_driver::kFullRecordLength;
    calibration_test::SyntheticCalibration::Write(calibration);
    // Four 5 mm squares, one under the other: a page of 567 lines at 720 dpi.
    first = root.writeFile("spool/First.ldf", e2e::ChannelBandLayout(4, 5));
    second = root.writeFile("spool/Second.ldf", e2e::ChannelBandLayout(4, 5));
  }

  // The records the job log holds of the job.
  std::vector<JobLogRecord> LoggedRuns(const std::string& job) const {
    std::vector<JobLogRecord> runs;
    for (const JobLogRecord& record : JobLog())
      if (record.jobName == job) runs.push_back(record);
    return runs;
  }

  test_driver::CallLog calls;
  fs::path first;
  fs::path second;
};

// The operator suspends the printing job, moves the next one to the top and resumes the
// first, in one write while the suspend file holds its page at its first line: its server
// cuts the page, keeps the cut run beside the job, marked to wait to print again, and is
// killed (the machine went off) while the job log's lock, held here as a program reading
// the log would hold it, keeps the run out of the log. The operator then deletes the
// waiting job in the view. The job leaves the queue only with its run: the job log ends
// with exactly that run once, no file of the job stays in Que, and the job moved to the
// top prints once.
TEST_F(QueueViewEndToEnd, ADeletedJobWhoseCutRunTheLogHasNotTakenLeavesWithItsRunLoggedOnce) {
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
    kept = runrecord::FindEnded(data().string(), cut.jobName, cut.startTime);
    return kept.has_value();
  }));
  EXPECT_EQ(kept->record.result, "Aborted");
  EXPECT_EQ(kept->after, runrecord::AfterRun::kWaitsAgain);
  ASSERT_NO_FATAL_FAILURE(KillServer());
  // A killed process has left the process list a moment before its files are closed: the
  // Delete comes once the queue's lock is free, as the view would try it again.
  ASSERT_TRUE(WaitFor([&] {
    auto free = queuefiles::LockedFile::acquire(queueFile(), {}, queuefiles::CreateFile::No);
    return free && *free;
  }));
  logLock->reset();
  fs::remove(suspendFile());
  ASSERT_TRUE(JobLog().empty());
  const std::vector<QueueEntry> left = Queue();
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(left[1].jobName, cut.jobName);
  ASSERT_EQ(left[1].status, kQueueQueued);

  queue_fakes::FakeHost host;
  host.printer = kPrinter;
  queue_view_fakes::FakeViewHost viewHost;
  QueueViewModel model(host, viewHost, QueueViewOptions());
  model.Refresh(true);
  ASSERT_EQ(model.rows().size(), 2u);
  ASSERT_EQ(model.rows()[1].jobName, cut.jobName);
  model.SelectRow(1);
  ASSERT_EQ(model.Run(QueueCommand::kDelete), CommandOutcome::kDone) << model.lastError();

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
  EXPECT_EQ(calls.pageRows().back(), test_driver::AllRows(height));
}

}  // namespace
}  // namespace queue_view_end_to_end
