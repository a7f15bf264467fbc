#pragma once
// What the end-to-end tests of a page's end share, for any plug-in that prints into a FIFO
// port: the page ending while the printer holds bytes it has not taken, the job held
// suspended by its server, and held jobs resumed as the workstation resumes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/records/job_log_record.h"
#include "foundation/records/queue_entry.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/fifo_port_reader.h"
#include "tests/support/fifo_printer.h"

namespace e2e {

inline constexpr const char* kSuspending = "Suspending...";
inline constexpr const char* kSuspended = "Suspended";

// `Folder` is a ProgramFolderTest whose plug-in's port is the FIFO fifo().
template <class Folder>
class JobEndFolder : public Folder {
 protected:
  // The head shows every line of its page handed over while the printer holds bytes it has
  // not taken: the server waits in the page's end, past its last write-back. The load's
  // progress counts to 100 of 100 before the page, so the page is told by its size.
  bool PageEnds(const test_support::FifoPrinter& printer, QueueEntry& head) const {
    const std::vector<QueueEntry> queue = this->Queue();
    if (queue.empty()) return false;
    head = queue[0];
    return head.status == kQueuePrinting && head.totalLines > 100 && head.currentLine == head.totalLines &&
           printer.unread() > 0;
  }

  // The job alone in the queue, held suspended by its server, and no server left.
  bool HeldSuspended(const std::string& job) const {
    const std::vector<QueueEntry> queue = this->Queue();
    return queue.size() == 1 && queue[0].jobName == job && queue[0].status == kQueueSuspended &&
           queue[0].statusText == kSuspended && this->ServersEnded();
  }

  // Queues the layout with the printer stopped and suspends the job once its page ends;
  // the job is then held, unlogged. The printer stays until the job is held or, when it is
  // `switchedOff`, goes as soon as the Suspend is written. `head` is the head as the page
  // ended.
  void SuspendAtThePageEnd(bool switchedOff, QueueEntry& head) {
    {
      test_support::FifoPrinter printer(this->fifo());
      ASSERT_TRUE(printer.open());
      ASSERT_EQ(this->Add(this->layout), 0);
      ASSERT_TRUE(WaitFor([&] { return PageEnds(printer, head); }));
      this->WorkstationSets(kQueueSuspended, kSuspending);
      if (!switchedOff) {
        ASSERT_TRUE(WaitFor([&] { return HeldSuspended(head.jobName); }));
      }
    }
    ASSERT_TRUE(WaitFor([&] { return HeldSuspended(head.jobName); }));
    ExpectHeldUnlogged(head.jobName);
  }

  // A job held suspended starts over when resumed: nothing of its run is kept, nothing
  // logged, and its files wait in the queue's folder.
  void ExpectHeldUnlogged(const std::string& job) const {
    const std::vector<QueueEntry> queue = this->Queue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].currentLine, 0u);
    EXPECT_EQ(queue[0].startTime, 0);
    EXPECT_TRUE(LoggedResults(job).empty());
    for (const char* extension : {".ldf", ".cfg"}) {
      EXPECT_TRUE(std::filesystem::exists(this->que() / (job + extension))) << extension;
      EXPECT_FALSE(std::filesystem::exists(this->que() / "Done" / (job + extension))) << extension;
    }
  }

  // Resumes the held job as the workstation does, with a printer that takes data again:
  // the job prints once, whole, logged "OK" once. The one stream the printer got.
  std::vector<std::uint8_t> ResumeAndPrintOnce(const std::string& job) {
    FifoPortReader reader(this->fifo());
    this->WorkstationSets(kQueueQueued, "");
    this->StartServer();
    if (!WaitFor([&] { return !LoggedResults(job).empty() && this->Idle(); }) ||
        !WaitFor([&] { return reader.streams().size() == 1; })) {
      ADD_FAILURE() << "the resumed job " << job << " did not print once";
      return {};
    }
    ExpectLoggedOkAndDone(job);
    return reader.streams()[0];
  }

  // The results the job log holds for the job, in order.
  std::vector<std::string> LoggedResults(const std::string& job) const {
    std::vector<std::string> results;
    for (const JobLogRecord& record : this->JobLog())
      if (record.jobName == job) results.push_back(record.result);
    return results;
  }

  void ExpectLoggedOkAndDone(const std::string& job) const {
    SCOPED_TRACE(job);
    EXPECT_EQ(LoggedResults(job), std::vector<std::string>{"OK"});
    for (const char* extension : {".ldf", ".cfg"}) {
      EXPECT_TRUE(std::filesystem::exists(this->que() / "Done" / (job + extension))) << extension;
      EXPECT_FALSE(std::filesystem::exists(this->que() / (job + extension))) << extension;
    }
  }

  // Waits until the chain of servers has ended with every job left in the queue held by a
  // Suspend, resumes those as the workstation does and starts the server. How many. Only
  // a queue that no server would take is the chain's end: a queued job waits for the
  // server being started.
  std::size_t ResumeSuspendedJobs() {
    std::vector<QueueEntry> left;
    const bool ended = WaitFor([&] {
      left = this->Queue();
      return std::all_of(left.begin(), left.end(),
                         [](const QueueEntry& job) {
                           return job.status == kQueueSuspended && job.statusText == kSuspended;
                         }) &&
             this->ServersEnded();
    });
    if (!ended) {
      std::string jobs;
      for (const QueueEntry& job : left)
        jobs += " " + job.jobName + " (" + std::to_string(job.status) + " " + job.statusText + ")";
      ADD_FAILURE() << "the queue did not end with held jobs only:" << jobs;
      return 0;
    }
    if (left.empty()) return 0;
    this->WorkstationEdits([](std::vector<QueueEntry>& records) {
      for (QueueEntry& record : records) {
        record.status = kQueueQueued;
        record.statusText.clear();
      }
    });
    this->StartServer();
    return left.size();
  }
};

}  // namespace e2e
