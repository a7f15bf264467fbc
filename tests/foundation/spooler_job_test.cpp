// Spooled raw output against a fake spooler: which queue a job goes to, what happens when
// the spooler or the disk refuses, how the wait hands the job over and reports the share
// taken into the queue record, passes on a delete request and gives up. The wait's clock
// is the test's own: a poll costs no time.

#include "foundation/spooler/spooler_job.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/log/debug_log.h"
#include "foundation/spooler/spooler_queue_texts.h"
#include "platform/byte_order.h"
#include "tests/support/fake_spooler.h"
#include "tests/support/full_disk.h"
#include "tests/support/queue_text_match.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/scratch_folder.h"

namespace {

using spooler::JobProgress;
using spooler::QueueInfo;
using Bytes = std::vector<std::uint8_t>;
using fake_spooler::FakeJob;
using fake_spooler::FakeSpooler;
using Entry = std::array<std::uint8_t, QueueEntry::kSize>;

std::string StatusText(const Entry& entry) { return platform::loadFixedText(entry, 100, QueueEntry::kStatusTextWidth); }
std::int32_t TotalLines(const Entry& entry) { return platform::loadLE<std::int32_t>(entry, 184); }
std::int32_t CurrentLine(const Entry& entry) { return platform::loadLE<std::int32_t>(entry, 188); }

// What the wait's status callback saw; it answers like the print server, which copies a
// delete request of the operator into the record.
struct CallbackLog {
  Entry* entry = nullptr;
  int calls = 0;
  int deleteAtCall = -1;             // the call that finds the request; -1 none
  std::uint8_t request = kQueueDeleteRequested;  // the operator's: delete, or suspend
  std::vector<std::int32_t> lines;  // the progress at each call
};
CallbackLog* currentCallbackLog = nullptr;

int LoggingCallback(int wait) {
  EXPECT_EQ(wait, 1);
  CallbackLog& log = *currentCallbackLog;
  log.lines.push_back(CurrentLine(*log.entry));
  if (log.calls++ == log.deleteAtCall) {
    (*log.entry)[180] = log.request;
    return log.request;
  }
  return 0;
}

constexpr char kPrefix[] = "EPSON Stylus Pro 4000";

class SpoolerJobTest : public testing::Test {
 protected:
  void SetUp() override {
    callbackLog_.entry = &entry_;
    currentCallbackLog = &callbackLog_;
    platform::storeFixedText(entry_, 100, QueueEntry::kStatusTextWidth, "Printing...");
  }
  void TearDown() override { currentCallbackLog = nullptr; }

  // A job whose `size` bytes were written and its document closed; the spooler gets them
  // from the wait.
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

  int wait(spooler::SpoolerJob& job) { return job.WaitSpoolerJob(kPrefix, entry_, LoggingCallback); }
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

// The debug log's console lines while the object lives, through a pipe (a file could not
// be written while the disk is full).
class ConsoleLog {
 public:
  ConsoleLog() {
    EXPECT_EQ(::pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0);
    platform::resetDebugLogForTesting();
    platform::setDebugLogHooksForTesting({nullptr, 0, fds_[1]});
    SetDebugLogFlag(1);
  }
  ~ConsoleLog() {
    platform::resetDebugLogForTesting();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  ConsoleLog(const ConsoleLog&) = delete;
  ConsoleLog& operator=(const ConsoleLog&) = delete;

  // Everything logged so far; the pipe holds far more than a test logs.
  const std::string& text() {
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds_[0], buffer, sizeof buffer)) > 0;) text_.append(buffer, static_cast<std::size_t>(got));
    return text_;
  }

 private:
  int fds_[2] = {-1, -1};
  std::string text_;
};

TEST_F(SpoolerJobTest, ARefusedJobIsReportedAndLeavesNothingInTheSpooler) {
  ConsoleLog log;
  struct Case {
    const char* name;
    bool FakeSpooler::*refusal;
    const char* errorText;  // what the caller's text says afterwards
    const char* logLine;
  };
  const Case cases[] = {
      {"queue", &FakeSpooler::refuseOpen, "OpenPrinter failed!", nullptr},
      {"job", &FakeSpooler::refuseJob, "The CUPS queue Proof1 does not take the job",
       "SPOOLER StartDocPrinter error: 1030\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSpooler spooler;
    spooler.*c.refusal = true;
    spooler::SpoolerJob job(spooler, options());
    std::string error = "untouched";
    EXPECT_EQ(job.OpenSpoolerJob(kPrefix, error), 0);
    EXPECT_EQ(error, c.errorText);
    EXPECT_TRUE(test_support::IsQueueTableText(error, {spooler::kSpoolerQueueTexts}));
    EXPECT_EQ(job.WriteSpooler(Bytes{1, 2, 3}), 1);
    EXPECT_TRUE(spooler.jobs.empty());
    if (c.logLine != nullptr) {
      EXPECT_NE(log.text().find(c.logLine), std::string::npos) << log.text();
    }
  }
}

// Without a spool file the job cannot be gathered: it waits with the reason, and the job
// created for it is cancelled.
TEST_F(SpoolerJobTest, AJobWithoutASpoolFileIsReportedAndCancelled) {
  test_support::ScratchFolder scratch;
  const std::string notAFolder = scratch.writeFile("file", "").string();
  const test_support::ScopedVariable temporary("TMPDIR", notAFolder.c_str());
  spooler::SpoolerJob job(spooler_, options());
  std::string error;
  EXPECT_EQ(job.OpenSpoolerJob(kPrefix, error), 0);
  EXPECT_TRUE(error.starts_with("The job's data cannot be spooled: cannot create the temporary folder " + notAFolder))
      << error;
  EXPECT_TRUE(test_support::IsQueueTableText(error, {spooler::kSpoolerQueueTexts}));
  EXPECT_EQ(onlyJob().cancels, 1);
  EXPECT_EQ(job.WriteSpooler(Bytes{1}), 1);
}

// A job the spooler will not take, or takes only in part, is cancelled there and the
// wait says it was not sent.
TEST_F(SpoolerJobTest, AJobTheSpoolerDoesNotTakeIsCancelledAndNotSent) {
  ConsoleLog log;
  struct Case {
    const char* name;
    bool FakeSpooler::*refusal;
    const char* logLine;
  };
  const Case cases[] = {
      {"document", &FakeSpooler::refuseDocument, "SPOOLER StartPagePrinter error: 1030\r\n"},
      {"write", &FakeSpooler::failWrites, "SPOOLER WritePrinter error: 1030\r\n"},
      {"end of document", &FakeSpooler::refuseFinish, "SPOOLER EndDocPrinter error: 1030\r\n"},
      {"release", &FakeSpooler::refuseRelease, "SPOOLER release error: 1030\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spooler_ = FakeSpooler();
    spooler_.progressScript = {{}};  // the job would never end by itself
    linesAtPolls_.clear();
    std::unique_ptr<spooler::SpoolerJob> job = spooledJob(100);
    spooler_.*c.refusal = true;
    EXPECT_EQ(wait(*job), 0);
    EXPECT_TRUE(linesAtPolls_.empty());
    EXPECT_EQ(onlyJob().cancels, 1);
    EXPECT_FALSE(onlyJob().released);
    EXPECT_EQ(StatusText(entry_), "Waiting...");
    EXPECT_NE(log.text().find(c.logLine), std::string::npos) << log.text();
    // It is not cancelled again when the job object goes.
    job.reset();
    EXPECT_EQ(onlyJob().cancels, 1);
  }
}

TEST_F(SpoolerJobTest, WritesAreCountedAndHandedOverByTheWait) {
  spooler::SpoolerJob job(spooler_, options());
  std::string error;
  ASSERT_EQ(job.OpenSpoolerJob(kPrefix, error), 1);
  EXPECT_EQ(job.WriteSpooler(Bytes{0x1B, '@'}), 0);
  EXPECT_EQ(job.WriteSpooler(Bytes{}), 0);
  EXPECT_EQ(job.WriteSpooler(Bytes{'\f'}), 0);
  EXPECT_EQ(job.bytesWritten(), 3u);

  // A full disk refuses a write and leaves the counter; the caller aborts the job.
  {
    ConsoleLog log;
    const test_support::FullDisk full;
    EXPECT_EQ(job.WriteSpooler(Bytes{1, 2}), 1);
    EXPECT_NE(log.text().find("SPOOLER WritePrinter error: the spool file takes no more"), std::string::npos);
  }
  EXPECT_EQ(job.bytesWritten(), 3u);

  // The job waits in the spooler, held and empty, until the wait hands it over.
  job.CloseSpoolerJob();
  EXPECT_EQ(job.WriteSpooler(Bytes{1}), 1);
  EXPECT_TRUE(onlyJob().data.empty());
  EXPECT_FALSE(onlyJob().released);
  EXPECT_EQ(wait(job), 1);
  EXPECT_EQ(onlyJob().data, (Bytes{0x1B, '@', '\f'}));
  EXPECT_TRUE(onlyJob().finished);
  EXPECT_TRUE(onlyJob().released);
  EXPECT_EQ(onlyJob().cancels, 0);
}

TEST_F(SpoolerJobTest, AJobNotHandedOverIsCancelledByTheNextOneAndByItsEnd) {
  {
    spooler::SpoolerJob job(spooler_, options());
    std::string error;
    ASSERT_EQ(job.OpenSpoolerJob(kPrefix, error), 1);
    ASSERT_EQ(job.OpenSpoolerJob(kPrefix, error), 1);
    ASSERT_EQ(spooler_.jobs.size(), 2u);
    EXPECT_EQ(spooler_.jobs.at(41).cancels, 1);
    EXPECT_EQ(spooler_.jobs.at(42).cancels, 0);
    // Closed, but never waited for: the spooler never had its bytes.
    ASSERT_EQ(job.WriteSpooler(Bytes{1}), 0);
    job.CloseSpoolerJob();
  }
  EXPECT_EQ(spooler_.jobs.at(42).cancels, 1);

  // A job handed over is the spooler's.
  {
    std::unique_ptr<spooler::SpoolerJob> job = spooledJob(10);
    EXPECT_EQ(wait(*job), 1);
    EXPECT_TRUE(spooler_.jobs.at(43).released);
  }
  EXPECT_EQ(spooler_.jobs.at(43).cancels, 0);
}

TEST_F(SpoolerJobTest, TheWaitShowsHowMuchOfTheJobTheSpoolerHasTaken) {
  // 200 KiB go over in pieces of 64 KiB: 32, 64 and 96 percent, then the rest.
  const std::size_t size = 200 * 1024;
  spooler::SpoolerJob job(spooler_, options());
  std::string error;
  ASSERT_EQ(job.OpenSpoolerJob(kPrefix, error), 1);
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  ASSERT_EQ(job.WriteSpooler(std::span(data).first(1000)), 0);
  ASSERT_EQ(job.WriteSpooler(std::span(data).subspan(1000)), 0);
  job.CloseSpoolerJob();
  spooler_.progressScript = {{}, {}, {.ended = true}};

  EXPECT_EQ(wait(job), 1);
  EXPECT_EQ(onlyJob().data, data);
  EXPECT_TRUE(onlyJob().released);
  // The print server hears of each percent while the bytes go over, then as it polls.
  EXPECT_EQ(callbackLog_.lines, (std::vector<std::int32_t>{32, 64, 96, 100, 100}));
  EXPECT_EQ(linesAtPolls_, (std::vector<std::int32_t>{100, 100}));
  EXPECT_EQ(entry_[180], kQueuePrinting);
  EXPECT_EQ(TotalLines(entry_), 100);
  EXPECT_EQ(CurrentLine(entry_), 100);
  EXPECT_EQ(StatusText(entry_), "Waiting...");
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
  spooler_.progressScript = {{}, {}, {.cancelling = true}, {}, {.ended = true}};
  callbackLog_.deleteAtCall = 0;
  std::vector<int> cancelsAtPolls;
  onPoll_ = [&](int) { cancelsAtPolls.push_back(onlyJob().cancels); };

  EXPECT_EQ(wait(*job), 1);
  EXPECT_EQ(cancelsAtPolls, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(onlyJob().cancels, 1);
  EXPECT_EQ(entry_[180], kQueueDeleteRequested);
}

TEST_F(SpoolerJobTest, AJobDeletedWhileItGoesOverIsCancelledWithTheRestUnsent) {
  // The print server answers the first report, at 32 percent, with the delete request.
  std::unique_ptr<spooler::SpoolerJob> job = spooledJob(200 * 1024);
  spooler_.progressScript = {{}, {}, {.ended = true}};
  callbackLog_.deleteAtCall = 0;

  EXPECT_EQ(wait(*job), 1);
  EXPECT_EQ(onlyJob().data.size(), 64u * 1024);
  EXPECT_FALSE(onlyJob().finished);
  EXPECT_FALSE(onlyJob().released);
  EXPECT_EQ(onlyJob().cancels, 1);
  // Followed until the spooler has ended it, at the share it had taken.
  EXPECT_EQ(linesAtPolls_, (std::vector<std::int32_t>{32, 32}));
  EXPECT_EQ(entry_[180], kQueueDeleteRequested);
}

TEST_F(SpoolerJobTest, AJobDeletedBeforeTheWaitIsCancelledAtOnce) {
  std::unique_ptr<spooler::SpoolerJob> job = spooledJob(100);
  entry_[180] = kQueueDeleteRequested;

  EXPECT_EQ(wait(*job), 1);
  EXPECT_EQ(onlyJob().cancels, 1);
  EXPECT_TRUE(onlyJob().data.empty());
  EXPECT_FALSE(onlyJob().released);
  EXPECT_EQ(entry_[180], kQueueDeleteRequested);
  EXPECT_EQ(textsAtPolls_, std::vector<std::string>{"Printing..."});
  EXPECT_EQ(linesAtPolls_, std::vector<std::int32_t>{0});
  EXPECT_EQ(StatusText(entry_), "Waiting...");
}

// A Suspend stops the job as a Delete does, wherever the wait meets it, and the job
// counts as cancelled on the operator's request: its page was not taken whole.
TEST_F(SpoolerJobTest, ASuspendOrADeleteCancelsTheJobWhereverTheWaitMeetsIt) {
  enum class Where { kBeforeTheWait, kWhileItGoesOver, kWhilePolling };
  for (const std::uint8_t request : {kQueueSuspended, kQueueDeleteRequested}) {
    for (const Where where : {Where::kBeforeTheWait, Where::kWhileItGoesOver, Where::kWhilePolling}) {
      SCOPED_TRACE(std::to_string(request) + " at " + std::to_string(static_cast<int>(where)));
      spooler_.jobs.clear();
      spooler_.reads = 0;
      entry_ = {};
      std::unique_ptr<spooler::SpoolerJob> job = spooledJob(where == Where::kWhileItGoesOver ? 200 * 1024 : 100);
      spooler_.progressScript = {{}, {}, {.ended = true}};
      callbackLog_ = {.entry = &entry_, .request = request};
      if (where == Where::kBeforeTheWait) {
        entry_[180] = request;
      } else {
        callbackLog_.deleteAtCall = 0;
      }
      EXPECT_EQ(wait(*job), 1);
      EXPECT_EQ(onlyJob().cancels, 1);
      EXPECT_TRUE(job->cancelledOnRequest());
      EXPECT_EQ(entry_[180], request);
    }
  }
}

TEST_F(SpoolerJobTest, ARefusedCancelIsAskedForAgainAtTheNextPoll) {
  std::unique_ptr<spooler::SpoolerJob> job = spooledJob(100);
  spooler_.progressScript = {{}, {}, {.ended = true}};
  spooler_.refuseCancel = true;
  entry_[180] = kQueueDeleteRequested;

  EXPECT_EQ(wait(*job), 1);
  EXPECT_EQ(onlyJob().cancels, 3);
}

TEST_F(SpoolerJobTest, AJobThatNeverLeavesIsGivenUpAfter720Polls) {
  std::unique_ptr<spooler::SpoolerJob> job = spooledJob(1000);
  spooler_.progressScript = {{}};

  EXPECT_EQ(wait(*job), 0);
  EXPECT_EQ(linesAtPolls_.size(), 720u);
  EXPECT_EQ(linesAtPolls_.back(), 100);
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
      {"the job already left", [](FakeSpooler& s) { s.progressScript = {{.ended = true}}; }, 1, 1},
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
  EXPECT_EQ(onlyJob().data, (Bytes{1, 2, 3}));
  EXPECT_TRUE(onlyJob().finished);
  EXPECT_TRUE(onlyJob().released);
  EXPECT_EQ(onlyJob().cancels, 0);
}

TEST_F(SpoolerJobTest, ASpoolerThatStopsAnsweringEndsTheWaitUnsent) {
  std::unique_ptr<spooler::SpoolerJob> job = spooledJob(10);
  spooler_.progressScript = {{}};
  spooler_.unreadableFromRead = 3;

  EXPECT_EQ(wait(*job), 0);
  EXPECT_EQ(linesAtPolls_.size(), 3u);
  EXPECT_EQ(StatusText(entry_), "Waiting...");
  EXPECT_EQ(CurrentLine(entry_), 100);
}

TEST(TakenPercent, IsTheShareTakenCutToAWholePercent) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  struct Case {
    std::uint64_t taken;
    std::uint64_t total;
    int percent;
  };
  const Case cases[] = {
      {0, 0, 0},  // a job without bytes: no division
      {0, 1000, 0},
      {750, 1000, 75},
      {400, 1000, 40},  // not 39, as single precision would give
      {2, 3, 66},       // cut, not rounded
      {1000, 1000, 100},
      {2048, 1000, 100},
      {3 * kGiB, 6 * kGiB, 50},  // jobs beyond 4 GiB
  };
  for (const Case& c : cases)
    EXPECT_EQ(spooler::TakenPercent(c.taken, c.total), c.percent) << c.taken << " of " << c.total;
}

TEST(GetPrinterDevmodeSize, IsTheQueuesDefaultSettingsSizePlus156) {
  FakeSpooler spooler;
  EXPECT_EQ(spooler::GetPrinterDevmodeSize(spooler, "Office"), 1356);
  EXPECT_EQ(spooler::GetPrinterDevmodeSize(spooler, "Proof1"), 156);
  EXPECT_EQ(spooler::GetPrinterDevmodeSize(spooler, "Proof2"), -1);
  spooler.settingsSizes["Office"] = std::size_t{1} << 40;
  EXPECT_EQ(spooler::GetPrinterDevmodeSize(spooler, "Office"), -1);
}

}  // namespace
