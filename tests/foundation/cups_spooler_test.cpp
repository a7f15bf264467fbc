// Spooled raw output through a real CUPS scheduler: each test starts its own cupsd on a
// private socket with a private configuration, and its queues write into files of the
// test's folder. The test is skipped, with the reason, where cupsd cannot start.

#include "foundation/spooler/cups_spooler.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/spooler/spooler_job.h"
#include "platform/byte_order.h"
#include "platform/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/private_cupsd.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using test_support::PrivateCupsd;
using test_support::FileContents;
using test_support::TestQueue;
using Bytes = std::vector<std::uint8_t>;
using Entry = std::array<std::uint8_t, QueueEntry::kSize>;

constexpr char kModel[] = "EPSON Stylus Pro 4000";

// The job's state as the scheduler reports it, asked directly rather than through the
// code under test.
int JobState(const std::string& socket, int job) {
  http_t* http = httpConnect2(socket.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000,
                              nullptr);
  if (http == nullptr) return 0;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ipp_t* response = cupsDoRequest(http, request, "/");
  ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  const int value = state != nullptr ? ippGetInteger(state, 0) : 0;
  ippDelete(response);
  httpClose(http);
  return value;
}

// What the print server's status callback sees at each report of the wait; it may answer
// the first with a delete request of the operator, as the print server passes one on.
struct Reports {
  Entry* entry = nullptr;
  std::vector<std::int32_t> lines;
  bool deleteAtFirst = false;
  std::function<void()> atFirst;
};
Reports* reports = nullptr;

int RecordingCallback(int) {
  reports->lines.push_back(platform::loadLE<std::int32_t>(*reports->entry, 188));
  if (reports->lines.size() > 1) return 0;
  if (reports->atFirst) reports->atFirst();
  if (!reports->deleteAtFirst) return 0;
  (*reports->entry)[180] = kQueueDeleteRequested;
  return kQueueDeleteRequested;
}

class CupsSpoolerTest : public testing::Test {
 protected:
  void startScheduler(const std::vector<TestQueue>& queues) {
    std::string why;
    cupsd_ = PrivateCupsd::start(queues, why);
    if (cupsd_ == nullptr) GTEST_SKIP() << "No private CUPS scheduler: " << why;
    spooler_.emplace(cupsd_->socket());
  }

  spooler::SpoolerJobOptions fastPolls() const {
    spooler::SpoolerJobOptions options;
    options.pollInterval = std::chrono::milliseconds(100);
    options.maxPolls = 600;  // a minute
    options.lowerPriority = false;
    return options;
  }

  std::unique_ptr<PrivateCupsd> cupsd_;
  std::optional<spooler::CupsSpooler> spooler_;
};

TEST_F(CupsSpoolerTest, AJobsBytesArriveUnchangedAtTheDevice) {
  startScheduler({{"Office", "HP LaserJet 4250"}, {"Proof", std::string(kModel) + " raw"}});
  if (IsSkipped()) return;

  // Every byte value, and more than one buffer of the connection.
  Bytes data(300000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 131 + i / 256) & 0xFF);

  spooler::SpoolerJob job(*spooler_, fastPolls());
  std::string error;
  ASSERT_EQ(job.OpenSpoolerJob(kModel, error), 1) << error;
  for (std::size_t offset = 0; offset < data.size(); offset += 7000) {
    const std::size_t count = std::min<std::size_t>(7000, data.size() - offset);
    ASSERT_EQ(job.WriteSpooler(std::span(data).subspan(offset, count)), 0);
  }
  job.CloseSpoolerJob();
  // Until the wait hands it over the job waits in the queue, held and without its bytes.
  EXPECT_EQ(JobState(cupsd_->socket(), job.jobId()), IPP_JSTATE_HELD);

  Entry entry{};
  Reports seen{.entry = &entry};
  reports = &seen;
  EXPECT_EQ(job.WaitSpoolerJob(kModel, entry, RecordingCallback), 1) << FileContents(cupsd_->errorLog());
  reports = nullptr;
  // The share the scheduler has taken, at each percent while it takes the bytes in
  // pieces of 64 KiB, then all of it while the job is printed and when it has left.
  ASSERT_GE(seen.lines.size(), 6u);
  EXPECT_EQ(std::vector<std::int32_t>(seen.lines.begin(), seen.lines.begin() + 4),
            (std::vector<std::int32_t>{21, 43, 65, 87}));
  for (std::size_t i = 4; i < seen.lines.size(); ++i) EXPECT_EQ(seen.lines[i], 100) << i;
  EXPECT_EQ(platform::loadLE<std::int32_t>(entry, 188), 100);
  EXPECT_EQ(platform::loadFixedText(entry, 100, QueueEntry::kStatusTextWidth), "Waiting...");
  EXPECT_EQ(JobState(cupsd_->socket(), job.jobId()), IPP_JSTATE_COMPLETED);

  const std::string printed = FileContents(cupsd_->deviceFile("Proof"));
  EXPECT_EQ(printed.size(), data.size());
  EXPECT_TRUE(printed == std::string(data.begin(), data.end()));
  EXPECT_FALSE(fs::exists(cupsd_->deviceFile("Office")));

  // A model no queue was set up for.
  spooler::SpoolerJob other(*spooler_, fastPolls());
  EXPECT_EQ(other.OpenSpoolerJob("EPSON Stylus Pro 7600", error), 0);
  EXPECT_EQ(error, "Printer not found!");
}

TEST_F(CupsSpoolerTest, ADeleteRequestCancelsTheSpooledJob) {
  // The queue is stopped, so a job handed over waits in the spooler until it is cancelled.
  startScheduler({{"Proof", kModel, true}});
  if (IsSkipped()) return;

  struct Case {
    const char* name;
    bool deleteBefore;  // else at the first report, once the job is handed over
  };
  for (const Case c : {Case{"before the hand-over", true}, Case{"while the job waits to print", false}}) {
    SCOPED_TRACE(c.name);
    spooler::SpoolerJob job(*spooler_, fastPolls());
    std::string error;
    ASSERT_EQ(job.OpenSpoolerJob(kModel, error), 1) << error;
    ASSERT_EQ(job.WriteSpooler(Bytes(5000, 0x55)), 0);
    job.CloseSpoolerJob();

    Entry entry{};
    entry[180] = c.deleteBefore ? kQueueDeleteRequested : 0;
    Reports seen{.entry = &entry, .deleteAtFirst = !c.deleteBefore};
    int stateAtFirstReport = 0;
    seen.atFirst = [&] { stateAtFirstReport = JobState(cupsd_->socket(), job.jobId()); };
    reports = &seen;
    EXPECT_EQ(job.WaitSpoolerJob(kModel, entry, RecordingCallback), 1) << FileContents(cupsd_->errorLog());
    reports = nullptr;
    // Handed over, the job was released to print; deleted before, it never was.
    EXPECT_EQ(stateAtFirstReport, c.deleteBefore ? IPP_JSTATE_CANCELED : IPP_JSTATE_PENDING);
    EXPECT_EQ(JobState(cupsd_->socket(), job.jobId()), IPP_JSTATE_CANCELED);
  }
  EXPECT_FALSE(fs::exists(cupsd_->deviceFile("Proof")));
}

TEST_F(CupsSpoolerTest, TheDevmodeSizeIsThatOfTheQueuesDefaultSettings) {
  startScheduler({{"Proof", kModel}});
  if (IsSkipped()) return;
  EXPECT_GT(spooler::GetPrinterDevmodeSize(*spooler_, "Proof"), 156);
  EXPECT_EQ(spooler::GetPrinterDevmodeSize(*spooler_, "Office"), -1);
  spooler::CupsSpooler unreachable(cupsd_->socket() + ".none");
  EXPECT_EQ(spooler::GetPrinterDevmodeSize(unreachable, "Proof"), -1);
}

}  // namespace
