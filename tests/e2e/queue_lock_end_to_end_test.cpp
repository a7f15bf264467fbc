// One print server per queue whatever becomes of its lock file: removed while its server
// is in the middle of a page (a clean-up of Que), removed again, replaced by a new file.
// The servers started meanwhile, by hand and by -add, say that another serves the queue
// and end; the page and the job behind it print once each and are logged once each.
// Through the test plug-in, which records every call.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/records/job_log_record.h"
#include "foundation/records/queue_entry.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/test_plugin_two_jobs_folder.h"

namespace queue_lock_end_to_end {
namespace {

namespace fs = std::filesystem;
using e2e::WaitFor;
using test_driver::AllRows;
using test_driver::kPrinter;

constexpr const char* kCalibration = "E2E Queue Lock";

class QueueLock : public e2e::TestPluginTwoJobsFolder {
 protected:
  QueueLock() : TestPluginTwoJobsFolder(kCalibration) {}

  fs::path lockFile() const { return que() / (std::string(kPrinter) + ".lock"); }
};

TEST_F(QueueLock, AServerMidPageKeepsItsQueueWhateverBecomesOfItsLockFile) {
  // The suspend file holds the page after its first line.
  std::ofstream(suspendFile()) << "";
  ASSERT_EQ(Add(first), 0);
  QueueEntry printing;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    if (queue.empty()) return false;
    printing = queue[0];
    return printing.status == kQueuePrinting && printing.currentLine > 0;
  }));

  const std::string served = "another print server serves the queue of " + std::string(kPrinter) + " already";
  auto byHand = [&](const char* change) {
    SCOPED_TRACE(change);
    const auto [code, said] = RunByHand("printsrv", {kPrinter});
    EXPECT_EQ(code, 0) << said;
    EXPECT_NE(said.find(served), std::string::npos)
        << "a server started by hand after the lock file was " << change
        << " did not say that another serves the queue: " << said;
  };
  fs::remove(lockFile());
  byHand("removed");
  // The server by hand made a new one.
  ASSERT_TRUE(fs::remove(lockFile()));
  // Its server ends at once; it would print the job behind the page only once that page ended.
  ASSERT_EQ(Add(second), 0);
  fs::rename(root.writeFile("replacement.lock", ""), lockFile());
  byHand("replaced by a new file");

  ASSERT_TRUE(WaitFor([&] { return RunningServers() == 1u; }));
  const std::vector<QueueEntry> queue = Queue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].jobName, printing.jobName);
  EXPECT_EQ(queue[0].startTime, printing.startTime) << "another server took the page being printed";
  EXPECT_EQ(calls.calls("StartPrinterPage").size(), 1u) << "a later server printed the page being printed again";

  fs::remove(suspendFile());
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() >= 2 && Idle(); }));
  const std::vector<JobLogRecord> log = JobLog();
  ASSERT_EQ(log.size(), 2u) << "a job was logged twice";
  EXPECT_EQ(log[0].jobName, printing.jobName);
  EXPECT_EQ(log[1].jobName, queue[1].jobName);
  for (const JobLogRecord& run : log) EXPECT_EQ(run.result, "OK") << run.jobName;
  const int height = calls.firstPageHeight();
  EXPECT_EQ(calls.pageRows(), (std::vector<std::vector<int>>{AllRows(height), AllRows(height)}))
      << "a page was printed twice or in part";
}

}  // namespace
}  // namespace queue_lock_end_to_end
