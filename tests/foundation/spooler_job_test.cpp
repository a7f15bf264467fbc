// Spooled raw output against a fake spooler: which queue a job goes to, what happens when
// the spooler refuses, how the wait reports progress into the queue record, passes on a
// delete request and gives up. The wait's clock is the test's own: a poll costs no time.

#include "foundation/spooler/spooler_job.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/log/debug_log.h"
#include "platform/byte_order.h"
#include "tests/support/fake_spooler.h"
#include "tests/support/scratch_folder.h"

namespace {

using spooler::JobProgress;
using spooler::QueueInfo;
using Bytes = std::vector<std::uint8_t>;
using fake_spooler::FakeJob;
using fake_spooler::FakeSpooler;
using Entry = std::array<std::uint8_t, QueueEntry::kSize>;

// What the wait's status callback saw; it answers like the print server, which copies a
// delete request of the operator into the record.
struct CallbackLog {
  Entry* entry = nullptr;
  int calls = 0;
  int deleteAtCall = -1;  // the call that finds a delete request; -1 none
};
CallbackLog* currentCallbackLog = nullptr;

int RecordingCallback(int wait) {
  EXPECT_EQ(wait, 1);
  CallbackLog& log = *currentCallbackLog;
  if (log.calls++ == log.deleteAtCall) {
    (*log.entry)[180] = kQueueDeleteRequested;
    return kQueueDeleteRequested;
  }
  return 0;
}

std::string StatusText(const Entry& entry) { return platform::loadFixedText(entry, 100, QueueEntry::kStatusTextWidth); }
std::int32_t TotalLines(const Entry& entry) { return platform::loadLE<std::int32_t>(entry, 184); }
std::int32_t CurrentLine(const Entry& entry) { return platform::loadLE<std::int32_t>(entry, 188); }

constexpr char kPrefix[] = "EPSON Stylus Pro 4000";

class SpoolerJobTest : public testing::Test {
 protected:
  void SetUp() override {
    callbackLog_.entry = &entry_;
    currentCallbackLog = &callbackLog_;
    platform::storeFixedText(entry_, 100, QueueEntry::kStatusTextWidth, "Printing...");
  }
  void TearDown() override { currentCallbackLog = nullptr; }

  // A job whose `size` bytes were handed to the spooler and the document closed.
  std::unique_ptr<spooler::SpoolerJob> spooledJob(std::size_t size) {
    auto job = std::make_unique<spooler::SpoolerJob>(spooler_, options());
    std::string error;
    EXPECT_EQ(job->OpenSpoolerJob(kPrefix, error), 1) << error;
    EXPECT_EQ(job->WriteSpooler(Bytes(size, 0x1B)), 0);
    job->CloseSpoolerJob();
    return job;
  }

  // Every poll notes the record as the queue view would see it, then runs `onPoll`.
  spooler::SpoolerJobOptions options() {
    spooler::SpoolerJobOptions options;
    options.lowerPriority = false;
    options.sleep = [this](std::chrono::milliseconds interval) {
      EXPECT_EQ(interval, std::chrono::milliseconds(1000));
      linesAtPolls_.push_back(CurrentLine(entry_));
      textsAtPolls_.push_back(StatusText(entry_));
      if (onPoll_) onPoll_(static_cast<int>(linesAtPolls_.size()) - 1);
    };
    return options;
  }

  int wait(spooler::SpoolerJob& job) { return job.WaitSpoolerJob(kPrefix, entry_, RecordingCallback); }
  const FakeJob& onlyJob() const { return spooler_.jobs.begin()->second; }

  FakeSpooler spooler_;
  Entry entry_{};
  CallbackLog callbackLog_;
  std::vector<std::int32_t> linesAtPolls_;
  std::vector<std::string> textsAtPolls_;
  std::function<void(int)> onPoll_;
};

TEST_F(SpoolerJobTest, AJobGoesToTheFirstQueueWhosePrinterModelBeginsWithThePrefix) {
  struct Case {
    const char* prefix;
    int result;
    const char* queue;  // or the error text
  };
  const Case cases[] = {
      {"EPSON Stylus Pro 4000", 1, "Proof1"},
      {"EPSON Stylus Pro 4000 raw", 1, "Proof1"},
      {"HP", 1, "Office"},
      {"epson stylus pro 4000", 0, "Printer not found!"},
      {"EPSON Stylus Pro 40000", 0, "Printer not found!"},
      {"", 0, "Printer not found!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    spooler_.openedQueues.clear();
    spooler::SpoolerJob job(spooler_, options());
    std::string error;
    ASSERT_EQ(job.OpenSpoolerJob(c.prefix, error), c.result);
    if (c.result == 1) {
      EXPECT_EQ(spooler_.openedQueues, std::vector<std::string>{c.queue});
      EXPECT_EQ(error, "");
    } else {
      EXPECT_TRUE(spooler_.openedQueues.empty());
      EXPECT_EQ(error, c.queue);
    }
  }

  // A spooler that cannot be reached lists no queue.
  spooler_.queueList.clear();
  spooler::SpoolerJob job(spooler_, options());
  std::string error;
  EXPECT_EQ(job.OpenSpoolerJob(kPrefix, error), 0);
  EXPECT_EQ(error, "Printer not found!");
}

TEST_F(SpoolerJobTest, ARefusedJobIsReportedAndLeavesNothingInTheSpooler) {
  test_support::ScratchFolder folder;
  const std::filesystem::path consolePath = folder.path() / "console";
  const int console = ::open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(console, 0);
  platform::resetDebugLogForTesting();
  platform::setDebugLogHooksForTesting({nullptr, 0, console});
  SetDebugLogFlag(1);

  struct Case {
    const char* name;
    bool FakeSpooler::*refusal;
    const char* errorText;  // what the caller's text says afterwards
    const char* logLine;
  };
  const Case cases[] = {
      {"queue", &FakeSpooler::refuseOpen, "OpenPrinter failed!", nullptr},
      {"job", &FakeSpooler::refuseJob, "untouched", "SPOOLER StartDocPrinter error: 1030\r\n"},
      {"document", &FakeSpooler::refuseDocument, "untouched", "SPOOLER StartPagePrinter error: 1030\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSpooler spooler;
    spooler.*c.refusal = true;
    spooler::SpoolerJob job(spooler, options());
    std::string error = "untouched";
    EXPECT_EQ(job.OpenSpoolerJob(kPrefix, error), 0);
    EXPECT_EQ(error, c.errorText);
    EXPECT_EQ(job.WriteSpooler(Bytes{1, 2, 3}), 1);
    // A job the spooler created for a document it then refused would wait there for ever.
    for (const auto& [id, created] : spooler.jobs) EXPECT_EQ(created.cancels, 1) << id;
    if (c.logLine != nullptr) {
      std::ifstream in(consolePath, std::ios::binary);
      const std::string log(std::istreambuf_iterator<char>(in), {});
      EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    }
  }
  platform::resetDebugLogForTesting();
  ::close(console);
}

TEST_F(SpoolerJobTest, WritesReachTheJobAndAreCounted) {
  spooler::SpoolerJob job(spooler_, options());
  std::string error;
  ASSERT_EQ(job.OpenSpoolerJob(kPrefix, error), 1);
  EXPECT_EQ(job.WriteSpooler(Bytes{0x1B, '@'}), 0);
  EXPECT_EQ(job.WriteSpooler(Bytes{}), 0);
  EXPECT_EQ(job.WriteSpooler(Bytes{'\f'}), 0);
  EXPECT_EQ(job.bytesWritten(), 3u);

  // A failed write leaves the counter; the caller aborts the job.
  spooler_.failWrites = true;
  EXPECT_EQ(job.WriteSpooler(Bytes{1, 2}), 1);
  EXPECT_EQ(job.bytesWritten(), 3u);
  spooler_.failWrites = false;

  job.CloseSpoolerJob();
  EXPECT_EQ(job.WriteSpooler(Bytes{1}), 1);
  EXPECT_EQ(onlyJob().data, (Bytes{0x1B, '@', '\f'}));
  EXPECT_TRUE(onlyJob().finished);
  EXPECT_EQ(onlyJob().cancels, 0);
}

TEST_F(SpoolerJobTest, AJobLeftOpenIsCancelledByTheNextOneAndByItsEnd) {
  {
    spooler::SpoolerJob job(spooler_, options());
    std::string error;
    ASSERT_EQ(job.OpenSpoolerJob(kPrefix, error), 1);
    ASSERT_EQ(job.OpenSpoolerJob(kPrefix, error), 1);
    ASSERT_EQ(spooler_.jobs.size(), 2u);
    EXPECT_EQ(spooler_.jobs.at(41).cancels, 1);
    EXPECT_EQ(spooler_.jobs.at(42).cancels, 0);
  }
  EXPECT_EQ(spooler_.jobs.at(42).cancels, 1);
}

TEST_F(SpoolerJobTest, TheWaitShowsHowMuchTheSpoolerHasSent) {
  std::unique_ptr<spooler::SpoolerJob> job = spooledJob(1000);
  spooler_.progressScript = {{.bytesLeft = 1000}, {.bytesLeft = 600}, {.bytesLeft = 250}, {.bytesLeft = 0}, {.ended = true}};

  EXPECT_EQ(wait(*job), 1);
  EXPECT_EQ(linesAtPolls_, (std::vector<std::int32_t>{0, 40, 75, 100}));
  EXPECT_EQ(entry_[180], kQueuePrinting);
  EXPECT_EQ(TotalLines(entry_), 100);
  EXPECT_EQ(CurrentLine(entry_), 100);
  EXPECT_EQ(StatusText(entry_), "Waiting...");
  // The print server hears of the job at the first poll and at the end.
  EXPECT_EQ(callbackLog_.calls, 2);
  EXPECT_EQ(onlyJob().cancels, 0);
}

TEST_F(SpoolerJobTest, TheStatusTextNamesTheCopyOfAJobOfSeveral) {
  struct Case {
    std::int8_t copies;
    std::int8_t currentCopy;
    const char* sending;
    const char* waiting;
  };
  const Case cases[] = {
      {0, 0, "Sending...", "Waiting..."},
      {3, 1, "Sending... (2/3)", "Waiting... (2/3)"},
      {3, 2, "Sending... (3/3)", "Waiting... (3/3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sending);
    spooler_ = FakeSpooler();
    spooler_.progressScript = {{.bytesLeft = 10}, {.ended = true}};
    textsAtPolls_.clear();
    entry_[181] = static_cast<std::uint8_t>(c.copies);
    entry_[182] = static_cast<std::uint8_t>(c.currentCopy);
    std::unique_ptr<spooler::SpoolerJob> job = spooledJob(10);
    EXPECT_EQ(wait(*job), 1);
    EXPECT_EQ(textsAtPolls_, std::vector<std::string>{c.sending});
    EXPECT_EQ(StatusText(entry_), c.waiting);
  }
}

TEST_F(SpoolerJobTest, ADeleteRequestCancelsTheSpooledJobOnce) {
  // The operator deletes the job while the wait polls: the print server's answer at the
  // first poll puts the request into the record, and the next poll cancels the job. The
  // spooler takes a few polls to end it; the wait does not ask again meanwhile.
  std::unique_ptr<spooler::SpoolerJob> job = spooledJob(100);
  spooler_.progressScript = {{.bytesLeft = 100}, {.bytesLeft = 100}, {.cancelling = true, .bytesLeft = 100},
                             {.bytesLeft = 100}, {.ended = true}};
  callbackLog_.deleteAtCall = 0;
  std::vector<int> cancelsAtPolls;
  onPoll_ = [&](int) { cancelsAtPolls.push_back(onlyJob().cancels); };

  EXPECT_EQ(wait(*job), 1);
  EXPECT_EQ(cancelsAtPolls, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(onlyJob().cancels, 1);
  EXPECT_EQ(entry_[180], kQueueDeleteRequested);
}

TEST_F(SpoolerJobTest, AJobDeletedBeforeTheWaitIsCancelledAtOnce) {
  std::unique_ptr<spooler::SpoolerJob> job = spooledJob(100);
  spooler_.progressScript = {{.bytesLeft = 100}, {.ended = true}};
  entry_[180] = kQueueDeleteRequested;

  EXPECT_EQ(wait(*job), 1);
  EXPECT_EQ(onlyJob().cancels, 1);
  EXPECT_EQ(entry_[180], kQueueDeleteRequested);
  EXPECT_EQ(textsAtPolls_, std::vector<std::string>{"Printing..."});
  EXPECT_EQ(StatusText(entry_), "Waiting...");
}

TEST_F(SpoolerJobTest, ARefusedCancelIsAskedForAgainAtTheNextPoll) {
  std::unique_ptr<spooler::SpoolerJob> job = spooledJob(100);
  spooler_.progressScript = {{.bytesLeft = 100}, {.bytesLeft = 100}, {.ended = true}};
  spooler_.refuseCancel = true;
  entry_[180] = kQueueDeleteRequested;

  EXPECT_EQ(wait(*job), 1);
  EXPECT_EQ(onlyJob().cancels, 3);
}

TEST_F(SpoolerJobTest, AJobThatNeverLeavesIsGivenUpAfter720Polls) {
  std::unique_ptr<spooler::SpoolerJob> job = spooledJob(1000);
  spooler_.progressScript = {{.bytesLeft = 500}};

  EXPECT_EQ(wait(*job), 0);
  EXPECT_EQ(linesAtPolls_.size(), 720u);
  EXPECT_EQ(linesAtPolls_.back(), 50);
  EXPECT_EQ(callbackLog_.calls, 720 / 4 + 1);
  EXPECT_EQ(StatusText(entry_), "Waiting...");
  EXPECT_EQ(CurrentLine(entry_), 100);
}

TEST_F(SpoolerJobTest, TheWaitEndsWithoutPollingWhenThereIsNothingToFollow) {
  struct Case {
    const char* name;
    std::function<void(FakeSpooler&)> arrange;
    int result;
    int callbacks;
  };
  const Case cases[] = {
      {"the job already left", [](FakeSpooler&) {}, 1, 1},
      {"no queue for the model", [](FakeSpooler& s) { s.queueList.resize(1); }, 0, 0},
      {"the queue cannot be opened", [](FakeSpooler& s) { s.refuseOpen = true; }, 0, 0},
      {"the spooler does not answer", [](FakeSpooler& s) { s.unreadableFromRead = 0; }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spooler_ = FakeSpooler();
    callbackLog_.calls = 0;
    std::unique_ptr<spooler::SpoolerJob> job = spooledJob(10);
    c.arrange(spooler_);
    EXPECT_EQ(wait(*job), c.result);
    EXPECT_TRUE(linesAtPolls_.empty());
    EXPECT_EQ(callbackLog_.calls, c.callbacks);
  }

  // No job was ever started: there is nothing the spooler could have sent.
  spooler_ = FakeSpooler();
  spooler::SpoolerJob unopened(spooler_, options());
  EXPECT_EQ(wait(unopened), 0);
  EXPECT_EQ(spooler_.reads, 0);
}

TEST_F(SpoolerJobTest, TheWaitHandsOverADocumentLeftOpen) {
  spooler::SpoolerJob job(spooler_, options());
  std::string error;
  ASSERT_EQ(job.OpenSpoolerJob(kPrefix, error), 1);
  ASSERT_EQ(job.WriteSpooler(Bytes{1, 2, 3}), 0);
  EXPECT_EQ(wait(job), 1);
  EXPECT_TRUE(onlyJob().finished);
  EXPECT_EQ(onlyJob().cancels, 0);
}

TEST_F(SpoolerJobTest, ASpoolerThatStopsAnsweringEndsTheWaitUnsent) {
  std::unique_ptr<spooler::SpoolerJob> job = spooledJob(10);
  spooler_.progressScript = {{.bytesLeft = 10}};
  spooler_.unreadableFromRead = 3;

  EXPECT_EQ(wait(*job), 0);
  EXPECT_EQ(linesAtPolls_.size(), 3u);
  EXPECT_EQ(StatusText(entry_), "Waiting...");
  EXPECT_EQ(CurrentLine(entry_), 100);
}

TEST(SpooledPercent, IsTheShareSentCutToAWholePercent) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  struct Case {
    std::uint64_t left;
    std::uint64_t written;
    int percent;
  };
  const Case cases[] = {
      {0, 0, 0},             // nothing written: no division
      {5, 0, 0},
      {1000, 1000, 0},
      {250, 1000, 75},
      {600, 1000, 40},       // not 39, as single precision would give
      {1, 3, 66},            // cut, not rounded
      {0, 1000, 100},
      {2048, 1000, 0},       // the spooler counts whole kilobytes
      {3 * kGiB, 6 * kGiB, 50},  // jobs beyond 4 GiB
  };
  for (const Case& c : cases)
    EXPECT_EQ(spooler::SpooledPercent(c.left, c.written), c.percent) << c.left << " of " << c.written;
}

}  // namespace
