#include "printsrv/queue_access.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "calibration/folder/calibration_files.h"
#include "caltools/queue/queue_status.h"
#include "drivers/shared/entry_status.h"
#include "foundation/records/job_reason_file.h"
#include "foundation/records/run_record.h"
#include "platform/byte_order.h"
#include "platform/pxf/colourway_file.h"
#include "platform/regular_file.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "printsrv/composer/image_temp_file.h"
#include "printsrv/status_text_patterns.h"
#include "tests/app/queue_fakes.h"
#include "tests/printsrv/fast_queue_options.h"
#include "tests/printsrv/server_outcome_printer.h"
#include "tests/support/file_contents.h"
#include "tests/support/full_disk.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::int64_t kNow = 1705000000;

class ServerQueueTest : public testing::Test {
 protected:
  PrintServerQueue::Options options() const { return printsrv_test::FastQueueOptions(data.str(), kNow); }

  fs::path que() const { return data.path() / "Que"; }
  fs::path queueFile() const { return que() / (printer + ".que"); }

  // A queued job: its record, its layout file and its settings file.
  QueueEntry job(const std::string& name, std::uint8_t status = kQueueQueued) {
    QueueEntry entry;
    entry.jobName = name;
    entry.description = "design " + name;
    entry.status = status;
    entry.customer = "Tessitura Brennick";
    data.writeFile("Que/" + name + ".ldf", "VX2_LAYOUT_V1\r\n");
    std::vector<std::uint8_t> settings = queue_fakes::settingsRecord();
    data.writeFile("Que/" + name + ".cfg", std::string(settings.begin(), settings.end()));
    return entry;
  }

  void writeQueue(const std::vector<QueueEntry>& records) {
    fs::create_directories(que());
    queue_fakes::WriteQueueFile(queueFile(), records);
  }

  std::vector<QueueEntry> queueOnDisk() const { return queue_fakes::ReadQueueFile(queueFile()); }

  // The server's first steps with the head record: read it and mark it printing.
  void startPrinting(PrintServerQueue& server) {
    ASSERT_EQ(server.ReadFirstQueueEntry(), 1);
    server.BeginJobLog();
    QueueEntry entry = server.entry();
    entry.status = kQueuePrinting;
    entry.statusText = "Printing...";
    entry.startTime = static_cast<std::int32_t>(kNow - 60);
    server.setEntry(entry);
    ASSERT_EQ(server.UpdateQueueEntry(true), kUpdateWritten);
  }

  // The workstation's way of changing a record: under the queue lock, as its commands do.
  void workstationSets(int index, std::uint8_t status, const std::string& text) {
    CQueStatus::Options o;
    o.dataFolder = data.str();
    o.startServer = [](const std::string&) { return platform::Status::success(); };
    CQueStatus queue(host, o);
    ASSERT_TRUE(queue.OpenQueue());
    ASSERT_TRUE(queue.Lock());
    const int count = queue.ReadAll();
    ASSERT_GT(count, index);
    queue.records()[static_cast<std::size_t>(index)].status = status;
    queue.records()[static_cast<std::size_t>(index)].statusText = text;
    ASSERT_TRUE(queue.WriteAll(count));
    queue.Unlock(false);
  }

  test_support::ScratchFolder data;
  queue_fakes::FakeHost host;
  std::string printer = host.printer;
};

// A starting server takes a queued head, or one showing a status only a server writes
// (printing, being deleted, waiting for the printer, creating a preview): none works on it
// any more. A suspended or failed head waits for the operator.
TEST_F(ServerQueueTest, OnlyAHeadAServerTakesIsReadWithItsSettings) {
  struct Case {
    std::uint8_t status;
    int read;
  } cases[] = {{0, 1}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 1}, {7, 0}};
  for (const Case& c : cases) {
    writeQueue({job("65A1B2C30", c.status), job("65A1B2C40")});
    PrintServerQueue server(printer, options());
    EXPECT_EQ(server.ReadFirstQueueEntry(), c.read) << int{c.status};
    if (c.read) {
      EXPECT_EQ(server.entry().jobName, "65A1B2C30");
      EXPECT_EQ(server.settings(), queue_fakes::settingsRecord());
    }
  }
  PrintServerQueue server(printer, options());
  writeQueue({});
  EXPECT_EQ(server.ReadFirstQueueEntry(), 0);

  writeQueue({job("65A1B2C30")});
  fs::remove(que() / "65A1B2C30.cfg");
  EXPECT_EQ(server.ReadFirstQueueEntry(), 0);
  data.writeFile("Que/65A1B2C30.cfg", std::string(100, 'x'));  // shorter than any driver's record
  EXPECT_EQ(server.ReadFirstQueueEntry(), 0);

  QueueEntry escaping = job("65A1B2C50");
  escaping.jobName = "../65A1B2C50";
  writeQueue({escaping});
  EXPECT_EQ(server.ReadFirstQueueEntry(), 0);

  // A job name ends within its field: one that fills it, whose files are there, would be
  // cut when the record is written again.
  const std::string longest(QueueEntry::kJobNameWidth - 1, '7');
  writeQueue({job(longest)});
  EXPECT_EQ(server.ReadFirstQueueEntry(), 1);
  job(longest + "8");
  {
    std::fstream file(queueFile(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(longest.size()));
    file.put('8');
  }
  EXPECT_EQ(server.ReadFirstQueueEntry(), 0);
}

// A starting server waits for the queue's lock once, across the check of the head's run
// and the read of the head. A queue whose lock another program held through what was left
// of that wait, or that is no regular file, is said as such and is never taken for an
// empty queue; once it can be read, the head is taken again.
TEST_F(ServerQueueTest, AQueueThatCannotBeReadAtTheStartIsNoEmptyQueue) {
  writeQueue({job("65A1B2C30")});
  PrintServerQueue::Options shortWait = options();
  shortWait.lockBound = 200ms;
  PrintServerQueue server(printer, shortWait);
  EXPECT_EQ(server.CompleteEndedHead().run, PrintServerQueue::HeadRun::kNotEnded);
  {
    auto held = queuefiles::LockedFile::acquire(queueFile().string(), {}, queuefiles::CreateFile::No);
    ASSERT_TRUE(held && *held);
    EXPECT_EQ(server.ReadFirstQueueEntry(), 0);
    EXPECT_EQ(server.headUnread(), "the queue " + queueFile().string() + " stayed locked");
  }
  EXPECT_EQ(server.ReadFirstQueueEntry(), 1);
  EXPECT_EQ(server.headUnread(), "");

  fs::remove(queueFile());
  fs::create_directory(queueFile());
  PrintServerQueue another(printer, options());
  const PrintServerQueue::HeadCheck check = another.CompleteEndedHead();
  EXPECT_EQ(check.run, PrintServerQueue::HeadRun::kUnreadable);
  EXPECT_EQ(check.reason, queueFile().string() + " is not a regular file");
  EXPECT_EQ(another.ReadFirstQueueEntry(), 0);
  EXPECT_EQ(another.headUnread(), check.reason);
}

// The reads of a starting server share one wait for a held queue lock: when the check of
// the head's run got the lock only after waiting most of the bound, the read of the head
// waits only what is left of it. The wait pauses through the server's own sleep, and its
// clock measures it.
TEST_F(ServerQueueTest, TheReadsOfAStartingServerShareOneLockBound) {
  writeQueue({job("65A1B2C30")});
  auto holdLock = [&] { return queuefiles::LockedFile::acquire(queueFile().string(), {}, queuefiles::CreateFile::No); };
  auto held = holdLock();
  ASSERT_TRUE(held && *held);
  std::chrono::milliseconds clock{0};
  std::chrono::milliseconds waited{0};
  bool letGo = true;  // the other program lets the lock go after 6 s, the first time
  constexpr std::chrono::milliseconds kBound = 10s;
  PrintServerQueue::Options o = options();
  o.lockRetry = 100ms;
  o.lockBound = kBound;
  o.steadyClock = [&] { return clock; };
  o.sleep = [&](std::chrono::milliseconds wait) {
    clock += wait;
    waited += wait;
    // A read that waits on past the bound gets the lock in the end: the fault then fails
    // the test rather than holding it up for good.
    if ((letGo && waited >= 6s) || waited > 3 * kBound) held->reset();
  };
  PrintServerQueue server(printer, o);
  EXPECT_EQ(server.CompleteEndedHead().run, PrintServerQueue::HeadRun::kNotEnded);
  ASSERT_GE(waited, 6s) << "the check of the head's run did not wait for the held lock through the server's sleep";

  letGo = false;
  held = holdLock();
  ASSERT_TRUE(held && *held);
  EXPECT_EQ(server.ReadFirstQueueEntry(), 0);
  EXPECT_EQ(server.headUnread(), "the queue " + queueFile().string() + " stayed locked");
  EXPECT_LE(waited, o.lockBound) << "the start's reads share one lock bound: they waited " << waited.count()
                                 << " ms for the queue lock";
}

TEST_F(ServerQueueTest, WriteBackReplacesOnlyTheHeadRecord) {
  const QueueEntry second = job("65A1B2C40");
  writeQueue({job("65A1B2C30"), second});
  PrintServerQueue server(printer, options());
  startPrinting(server);

  // The driver reports through the record and calls back.
  QueueEntry entry = server.entry();
  entry.currentLine = 812;
  entry.totalLines = 25512;
  entry.statistics.levelCount = 1;
  entry.statistics.dotCounts[2][1] = 123456789;
  server.setEntry(entry);
  SetUpdateQueueTarget(&server);
  EXPECT_EQ(UpdateQueueEntryCallback(1), kUpdateWritten);
  SetUpdateQueueTarget(nullptr);
  EXPECT_EQ(UpdateQueueEntryCallback(1), kUpdateFailed);

  const std::vector<QueueEntry> records = queueOnDisk();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], entry);
  EXPECT_EQ(records[1], second);
}

TEST_F(ServerQueueTest, WorkstationRequestsAreAdoptedAndStayInTheFile) {
  struct Case {
    std::uint8_t request;
    const char* text;
  } cases[] = {{kQueueSuspended, "Suspending..."}, {kQueueDeleteRequested, "Deleting..."}};
  for (const Case& c : cases) {
    writeQueue({job("65A1B2C30")});
    PrintServerQueue server(printer, options());
    startPrinting(server);
    workstationSets(0, c.request, c.text);

    QueueEntry entry = server.entry();
    entry.currentLine = 500;
    server.setEntry(entry);
    EXPECT_EQ(server.UpdateQueueEntry(true), c.request);
    EXPECT_EQ(server.entry().status, c.request);
    const QueueEntry onDisk = queueOnDisk().at(0);
    EXPECT_EQ(onDisk.status, c.request);
    EXPECT_EQ(onDisk.statusText, c.text);
    EXPECT_EQ(onDisk.currentLine, 0u);  // the server's copy was not written
  }
}

TEST_F(ServerQueueTest, WriteBackWithoutWaitingGivesUpWhileTheLockIsHeld) {
  writeQueue({job("65A1B2C30")});
  PrintServerQueue server(printer, options());
  startPrinting(server);
  const std::vector<QueueEntry> before = queueOnDisk();

  auto held = queuefiles::LockedFile::acquire(queueFile().string(), {1ms, 0ms}, queuefiles::CreateFile::No);
  ASSERT_TRUE(held && *held);
  QueueEntry entry = server.entry();
  entry.currentLine = 999;
  server.setEntry(entry);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(server.UpdateQueueEntry(false), kUpdateBusy);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);  // under the 2000 ms a waiting one takes

  PrintServerQueue::Options shortWait = options();
  shortWait.lockBound = 100ms;
  PrintServerQueue impatient(printer, shortWait);
  ASSERT_EQ(impatient.ReadFirstQueueEntry(), 0);  // it cannot read under the held lock either
  held->reset();
  EXPECT_EQ(queueOnDisk(), before);
  EXPECT_EQ(server.UpdateQueueEntry(false), kUpdateWritten);
}

// The workstation moved the printing job down the queue (Move to top of another): its
// record is no longer written back, and the job ends where the record stands, as the
// record asks. Whole, it is logged "OK" and leaves; cut short, it is logged "Aborted"
// and waits there to be printed again; suspended or deleted there, that is the request.
TEST_F(ServerQueueTest, AJobMovedDownTheQueueEndsWhereItsRecordStands) {
  enum class End { kWhole, kCutShort, kSuspended };
  struct Case {
    const char* what;
    std::optional<std::uint8_t> asked;  // what the workstation wrote over the moved record
    int request;                        // what the write-back returns
    End end;
  };
  const Case cases[] = {
      {"printed whole", std::nullopt, kUpdateNotThisJob, End::kWhole},
      {"cut short", std::nullopt, kUpdateNotThisJob, End::kCutShort},
      {"suspended after the move", kQueueSuspended, kUpdateSuspend, End::kSuspended},
      {"suspended, printed whole", kQueueSuspended, kUpdateSuspend, End::kWhole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(que());
    writeQueue({job("65A1B2C30"), job("65A1B2C40")});
    PrintServerQueue server(printer, options());
    startPrinting(server);
    std::vector<QueueEntry> moved = queueOnDisk();
    std::swap(moved[0], moved[1]);
    writeQueue(moved);
    if (c.asked) workstationSets(1, *c.asked, "Suspending...");
    moved = queueOnDisk();

    EXPECT_EQ(server.UpdateQueueEntry(true), c.request);
    EXPECT_EQ(server.requestSeen(), c.request);
    EXPECT_EQ(queueOnDisk(), moved);  // nothing written back
    std::vector<QueueEntry> expected = moved;
    switch (c.end) {
      case End::kWhole:
        ASSERT_TRUE(server.CompleteQueueEntry(true, 720, 720, 100, 100));
        EXPECT_FALSE(server.headNotDropped());
        expected.erase(expected.begin() + 1);
        EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.ldf"));
        break;
      case End::kCutShort:
        ASSERT_TRUE(server.CompleteQueueEntry(false, 720, 720, 100, 100, true));
        expected[1].status = kQueueQueued;
        expected[1].statusText.clear();
        expected[1].startTime = 0;
        EXPECT_TRUE(fs::exists(que() / "65A1B2C30.ldf"));
        break;
      case End::kSuspended:
        ASSERT_TRUE(server.SuspendQueueEntry());
        expected[1].statusText = "Suspended";
        expected[1].startTime = 0;
        EXPECT_TRUE(fs::exists(que() / "65A1B2C30.ldf"));
        break;
    }
    EXPECT_EQ(queueOnDisk(), expected);
    const auto log = joblog::ReadJobLog(joblog::JobLogPath(data.str()));
    const std::size_t logged = log ? log->size() : 0;
    EXPECT_EQ(logged, c.end == End::kSuspended ? 0u : 1u);
    if (logged == 1) {
      EXPECT_EQ((*log)[0].result, c.end == End::kWhole ? "OK" : "Aborted");
    }
  }

  // On a full disk the queue's new copy has no room; the moved record is written over
  // itself in place, as a head record is.
  fs::remove_all(que());
  writeQueue({job("65A1B2C30"), job("65A1B2C40"), job("65A1B2C50")});
  {
    PrintServerQueue server(printer, options());
    startPrinting(server);
    std::vector<QueueEntry> moved = queueOnDisk();
    std::rotate(moved.begin(), moved.begin() + 2, moved.end());  // the last job to the top
    writeQueue(moved);
    workstationSets(1, kQueueSuspended, "Suspending...");
    EXPECT_EQ(server.UpdateQueueEntry(true), kUpdateSuspend);
    {
      // Room for the second record, not for a new copy of all three.
      const test_support::FullDisk full(2 * QueueEntry::kSize + 100);
      ASSERT_TRUE(server.SuspendQueueEntry());
    }
    const std::vector<QueueEntry> held = queueOnDisk();
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[1].jobName, "65A1B2C30");
    EXPECT_EQ(held[1].statusText, "Suspended");
    EXPECT_EQ(held[1].startTime, 0);
  }

  // A job whose record the workstation deleted is not written back, suspended or dropped.
  writeQueue({job("65A1B2C30")});
  PrintServerQueue server(printer, options());
  startPrinting(server);
  writeQueue({});
  EXPECT_EQ(server.UpdateQueueEntry(true), kUpdateNotThisJob);
  EXPECT_FALSE(server.SuspendQueueEntry());
  EXPECT_FALSE(server.CompleteQueueEntry(true, 720, 720, 100, 100));
  EXPECT_EQ(fs::file_size(queueFile()), 0u);
}

// A job deleted before its page began leaves with its files and no log record; only its
// own record, still asking to be deleted, is dropped. A queue that cannot be rewritten
// (a full disk) keeps the job at its head being deleted, files and all, and says so.
TEST_F(ServerQueueTest, ADiscardDropsOnlyThisJobBeingDeleted) {
  struct Case {
    const char* name;
    std::uint8_t status;  // of the head when the discard comes
    const char* text;
    bool fullDisk;
    bool discarded;
    bool headNotDropped;
  };
  const Case cases[] = {
      {"being deleted", kQueueDeleteRequested, "Deleting...", false, true, false},
      {"no longer asking to be deleted", kQueuePrinting, "Printing...", false, false, false},
      {"being deleted on a full disk", kQueueDeleteRequested, "Deleting...", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(que());
    const QueueEntry next = job("65A1B2C40");
    writeQueue({job("65A1B2C30"), next});
    data.writeFile("Que/65A1B2C30.reason", "the whole reason of an earlier stop");
    PrintServerQueue server(printer, options());
    startPrinting(server);
    ASSERT_TRUE(server.ReserveJobLog().ok());
    workstationSets(0, c.status, c.text);
    const std::vector<QueueEntry> before = queueOnDisk();

    platform::Status discarded;
    {
      std::optional<test_support::FullDisk> full;
      if (c.fullDisk) full.emplace(0);
      discarded = server.DiscardQueueEntry();
    }
    EXPECT_EQ(discarded.ok(), c.discarded);
    EXPECT_EQ(server.headNotDropped(), c.headNotDropped);
    EXPECT_EQ(queueOnDisk(), c.discarded ? std::vector<QueueEntry>{next} : before);
    for (const char* file : {"65A1B2C30.ldf", "65A1B2C30.cfg", "65A1B2C30.reason", "65A1B2C30.run"}) {
      EXPECT_EQ(fs::exists(que() / file), !c.discarded) << file;
      EXPECT_FALSE(fs::exists(que() / "Done" / file)) << file;
    }
    EXPECT_FALSE(fs::exists(joblog::JobLogPath(data.str())));
  }
}

TEST_F(ServerQueueTest, SuspendMarksTheHeadRecord) {
  writeQueue({job("65A1B2C30")});
  PrintServerQueue server(printer, options());
  startPrinting(server);
  ASSERT_TRUE(server.SuspendQueueEntry());
  const QueueEntry head = queueOnDisk().at(0);
  EXPECT_EQ(head.status, kQueueSuspended);
  EXPECT_EQ(head.statusText, "Suspended");
  EXPECT_EQ(head.currentLine, 0u);
  EXPECT_EQ(head.startTime, 0);
}

// At a stop the record shows the server's own text or one its driver wrote since: the
// reason kept beside the job is that text's whole, or there is none.
TEST_F(ServerQueueTest, AStopKeepsTheWholeReasonOfTheTextTheRecordShows) {
  test_support::ScopedVariable driverDataFolder("TESSARO_DATA_DIR", data.str().c_str());
  writeQueue({job("65A1B2C30")});
  PrintServerQueue server(printer, options());
  startPrinting(server);
  const fs::path kept = que() / "65A1B2C30.reason";
  const std::string unreadable =
      "Flowers_of_the_summer_garden_collection1.psd cannot be read: the design has no channel \"Spot Red\"";
  const std::string threading =
      "Printer not ready: the take-up reel stopped at 1250 mm; thread the fabric on the reel again and close the "
      "front cover";

  server.SetStatusText(unreadable);
  server.KeepFullReason();
  EXPECT_EQ(test_support::FileContents(kept), unreadable);

  driver_shared::WriteEntryStatus(server.entryBytes().data(), threading, kQueuePrinterNotReady);
  server.KeepFullReason();
  EXPECT_EQ(test_support::FileContents(kept), threading);

  // A text a driver wrote without keeping a reason: the server's earlier one does not apply.
  server.SetStatusText(unreadable);
  server.KeepFullReason();
  platform::storeFixedText(server.entryBytes(), 100, QueueEntry::kStatusTextWidth, "Printer offline");
  server.KeepFullReason();
  EXPECT_FALSE(fs::exists(kept));
}

// A reason a driver kept whole for a text of its own goes once that text is replaced, by
// the server's next text or by the job's end, so that a printed job takes no stale reason
// into Que/Done; the reason a job ended with goes there with its files.
TEST_F(ServerQueueTest, ADriversKeptReasonGoesOnceItsTextIsReplaced) {
  test_support::ScopedVariable driverDataFolder("TESSARO_DATA_DIR", data.str().c_str());
  const std::string threading =
      "Printer not ready: the take-up reel stopped at 1250 mm; thread the fabric on the reel again and close the "
      "front cover";
  const std::string lost = "Connection lost: the printer at 192.168.10.20 stopped answering while the page was sent";
  struct Case {
    const char* what;
    std::function<void(PrintServerQueue&)> then;  // after the driver's text
    std::string kept;  // Que/<job>.reason then; empty: none
    bool finished;
    std::string done;  // Que/Done/<job>.reason once the job ended; empty: none
  };
  const Case cases[] = {
      {"the printer becomes ready and the job prints",
       [](PrintServerQueue& server) { server.SetStatusText("Printing..."); }, "", true, ""},
      {"the job ends while the driver's text shows", [](PrintServerQueue&) {}, threading, true, ""},
      {"the job ends with the server's reason",
       [&](PrintServerQueue& server) {
         server.SetStatusText(lost);
         server.KeepEndReason();
       },
       lost, false, lost},
  };
  const fs::path kept = que() / "65A1B2C30.reason";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(que());
    writeQueue({job("65A1B2C30")});
    PrintServerQueue server(printer, options());
    startPrinting(server);
    server.SetStatusText("Printing...");
    driver_shared::WriteEntryStatus(server.entryBytes().data(), threading, kQueuePrinterNotReady);
    ASSERT_EQ(test_support::FileContents(kept), threading);

    c.then(server);
    EXPECT_EQ(test_support::FileContents(kept), c.kept);
    ASSERT_TRUE(server.CompleteQueueEntry(c.finished, 720, 720, 100, 100).ok());
    EXPECT_EQ(test_support::FileContents(que() / "Done" / "65A1B2C30.reason"), c.done);
    EXPECT_FALSE(fs::exists(kept));
  }
}

// The server's texts and their reasons are fitted knowing which of their parts are file
// names and paths: a name with blanks is shortened as one piece, and the fault stays whole.
// The record shows a text on one line.
TEST_F(ServerQueueTest, TheRecordShowsANameWithBlanksAsOnePiece) {
  const std::string design = "Rose garden summer collection 2026 final version";
  const std::string scratchCopy = "/tmp/Brennick-1000/printsrv-Tundra 1800/image4Fq9Zx.tmp";
  const std::string calibration = "Cotton satin summer 2026 first run";
  const std::string parms = "/home/operator/.local/share/Brennick/Klt/" + calibration + "/parms";
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {FillQueueText(composer::kImageUnreadableText, {design + ".tif", "the TIFF file is cut short"}),
       "Rose garden summe...inal version.tif cannot be read: the TIFF file is cut short"},
      {FillQueueText(composer::kColourwayMissingText, {"3", design + ".colorways", "2"}),
       "Colourway 3 not found: Rose garden summer co...26 final version.colorways has 2"},
      {FillQueueText(composer::kClipMaskFailedText,
                     {"roses.tif", FillQueueText(composer::kScratchWriteText, {scratchCopy, "Permission denied"})}),
       "Clip mask of roses.tif failed: cannot write /tmp/Br...Zx.tmp: Permission denied"},
      {FillQueueText(composer::kImageUnreadableText,
                     {"Summer roses big.psd", FillQueueText(platform::pxf::kColourwayLineText,
                                                            {"Summer roses big.colorways", "12",
                                                             "the design has no channel \"Spot Red\""})}),
       "The design has no channel \"Spot Red\" - Summer roses big.psd cannot be read..."},
      {FillQueueText(calibration_files::kCannotReadFileText,
                     {"parms", FillQueueText(platform::kNotRegularFileText, {parms})}),
       "Cannot read file 'parms': /home/operator/....t run/parms is not a regular file."},
      {FillQueueText(composer::kColourCalibrationUnfinishedText, {calibration}),
       "Calibration Cotton satin su...first run: its colour calibration is not finished"},
      {FillQueueText(composer::kColourCalibrationUnfinishedText, {"Cotton satin\r\nspring"}),
       "Calibration Cotton satin spring: its colour calibration is not finished"},
  };
  PrintServerQueue server(printer, options());
  for (const Case& c : cases) {
    server.SetStatusText(c.text);
    EXPECT_EQ(server.entry().statusText, c.shown) << c.text;
  }
}

TEST_F(ServerQueueTest, CompletionLogsDropsTheHeadAndMovesTheFiles) {
  struct Case {
    bool finished;
    const char* result;
  } cases[] = {{true, "OK"}, {false, "Aborted"}};
  for (const Case& c : cases) {
    fs::remove_all(que());
    const QueueEntry next = job("65A1B2C40");
    writeQueue({job("65A1B2C30"), next});
    PrintServerQueue server(printer, options());
    startPrinting(server);
    QueueEntry entry = server.entry();
    entry.statistics.levelCount = 2;
    entry.statistics.dropSizes[1] = 4;
    entry.statistics.dropSizes[2] = 8;
    entry.statistics.dotCounts[0][1] = 1000000;
    entry.statistics.dotCounts[0][2] = 500000;
    entry.statistics.dotCounts[4][1] = 1000000;  // past the job's 4 inks
    server.setEntry(entry);

    platform::Status completed = server.CompleteQueueEntry(c.finished, 720, 720, 7200, 1000);
    ASSERT_TRUE(completed) << completed.error();
    EXPECT_FALSE(server.headNotDropped());
    EXPECT_EQ(queueOnDisk(), std::vector<QueueEntry>{next});
    EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.ldf"));
    EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.cfg"));
    EXPECT_FALSE(fs::exists(que() / "65A1B2C30.ldf"));

    const std::vector<JobLogRecord> log = *joblog::ReadJobLog(joblog::JobLogPath(data.str()));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].jobName, "65A1B2C30");
    EXPECT_EQ(log[0].description, "design 65A1B2C30");
    EXPECT_EQ(log[0].calibrationName, "Silk 720");
    EXPECT_EQ(log[0].result, c.result);
    EXPECT_EQ(log[0].startTime, kNow - 60);
    EXPECT_EQ(log[0].endTime, kNow);
    EXPECT_FLOAT_EQ(log[0].width, 254.0f);
    EXPECT_NEAR(log[0].height, 35.2778f, 1e-4f);
    EXPECT_NEAR(log[0].inkUse[0], 0.008f, 1e-9f);
    EXPECT_EQ(log[0].inkUse[4], 0.0f);
    EXPECT_EQ(log[0].customer, "Tessitura Brennick");
  }
}

// A data folder that fills while the job prints: the job log cannot take the job's
// record. The job stays at the head with its files and the record of its ended run, in
// the place reserved before it printed; the head shows it failed, written over itself
// where the queue file's new copy has no room. Once there is room again, the next server
// logs the run once and drops the job, and never prints it again.
TEST_F(ServerQueueTest, AJobWhoseRunCannotBeLoggedStaysUntilItIsLogged) {
  constexpr std::size_t kQueueBytes = 2 * QueueEntry::kSize;
  struct Case {
    const char* name;
    rlim_t room;           // bytes any file may hold while the job ends
    int loggedBefore;      // records already in the job log
  };
  const Case cases[] = {
      {"room for the head record but not the queue's new copy", QueueEntry::kSize, 7},
      {"room for the queue file but not the log", kQueueBytes, 13},
      {"a larger folder whose log is at its end", 64 * 1024, 171},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(que());
    const QueueEntry next = job("65A1B2C40");
    writeQueue({job("65A1B2C30"), next});
    fs::create_directories(que() / "Done");
    JobLogRecord earlier;
    earlier.jobName = "65A1B2C10";
    earlier.result = "OK";
    for (int i = 0; i < c.loggedBefore; ++i)
      ASSERT_TRUE(joblog::AppendJobLogRecord(joblog::JobLogPath(data.str()), earlier).ok());
    ASSERT_GE(fs::file_size(joblog::JobLogPath(data.str())), c.room);  // no record more fits

    PrintServerQueue server(printer, options());
    startPrinting(server);
    ASSERT_TRUE(server.ReserveJobLog().ok());
    platform::Status completed;
    {
      test_support::FullDisk full(c.room);
      completed = server.CompleteQueueEntry(true, 720, 720, 7200, 1000);
    }
    EXPECT_FALSE(completed);
    EXPECT_TRUE(server.headNotDropped());
    EXPECT_TRUE(server.headMarkedFailed());
    std::vector<QueueEntry> queue = queueOnDisk();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].jobName, "65A1B2C30");
    EXPECT_EQ(queue[0].startTime, kNow - 60);
    EXPECT_EQ(queue[0].status, kQueueError);
    const std::string reason =
        queuefiles::FullStatusText(data.str(), "65A1B2C30", queue[0].statusText, {&kServerStatusTextPatterns, 1});
    EXPECT_EQ(reason.rfind("The job ended but could not be logged: ", 0), 0u) << reason;
    EXPECT_EQ(joblog::ReadJobLog(joblog::JobLogPath(data.str()))->size(), static_cast<std::size_t>(c.loggedBefore));
    for (const char* file : {"65A1B2C30.ldf", "65A1B2C30.cfg", "65A1B2C30.run"})
      EXPECT_TRUE(fs::exists(que() / file)) << file;
    EXPECT_FALSE(fs::exists(que() / "Done" / "65A1B2C30.ldf"));

    // Room again; the operator resumes a job shown failed, which keeps its start time.
    workstationSets(0, kQueueQueued, "");
    for (int start = 0; start < 2; ++start) {
      PrintServerQueue later(printer, options());
      ASSERT_EQ(later.LockPrinterQueue().value(), true);
      const PrintServerQueue::HeadCheck head = later.CompleteEndedHead();
      EXPECT_EQ(head.run, start == 0 ? PrintServerQueue::HeadRun::kCompleted : PrintServerQueue::HeadRun::kNotEnded)
          << head.reason;
    }
    const std::vector<JobLogRecord> log = *joblog::ReadJobLog(joblog::JobLogPath(data.str()));
    ASSERT_EQ(log.size(), static_cast<std::size_t>(c.loggedBefore) + 1);
    EXPECT_EQ(log.back().jobName, "65A1B2C30");
    EXPECT_EQ(log.back().result, "OK");
    EXPECT_EQ(log.back().startTime, kNow - 60);
    EXPECT_EQ(log.back().endTime, kNow);
    EXPECT_FLOAT_EQ(log.back().width, 254.0f);
    EXPECT_EQ(log.back().customer, "Tessitura Brennick");
    EXPECT_EQ(queueOnDisk(), std::vector<QueueEntry>{next});
    EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.ldf"));
    EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.cfg"));
    EXPECT_FALSE(fs::exists(que() / "65A1B2C30.run"));
    EXPECT_FALSE(fs::exists(que() / "Done" / "65A1B2C30.run"));
  }
}

// The run's end is beside the job before the job log takes it: a server that ends in
// between (killed while another program held the queue, the machine off) leaves a job
// that the next server logs once and drops without printing it again. An internal job,
// never logged, is only dropped, its files with it.
TEST_F(ServerQueueTest, AnEndedRunIsKeptBesideTheJobBeforeItIsLogged) {
  for (const std::string name : {"65A1B2C30", "!65A1B2C30"}) {
    SCOPED_TRACE(name);
    fs::remove_all(que());
    const bool internal = name.front() == '!';
    const QueueEntry next = job("65A1B2C40");
    writeQueue({job(name), next});
    PrintServerQueue::Options held = options();
    held.lockBound = 50ms;
    PrintServerQueue server(printer, held);
    startPrinting(server);
    ASSERT_TRUE(server.ReserveJobLog().ok());
    {
      // The completion cannot take the queue: it stops where a killed server would.
      auto workstation = queuefiles::LockedFile::acquire(queueFile().string(), {}, queuefiles::CreateFile::No);
      ASSERT_TRUE(workstation && *workstation);
      EXPECT_FALSE(server.CompleteQueueEntry(true, 720, 720, 7200, 1000));
    }
    EXPECT_FALSE(fs::exists(joblog::JobLogPath(data.str())));
    const std::optional<runrecord::EndedRun> ended = *runrecord::FindEnded(data.str(), name, kNow - 60);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->record.result, "OK");
    EXPECT_EQ(ended->after, runrecord::AfterRun::kLeavesQueue);

    PrintServerQueue later(printer, options());
    ASSERT_EQ(later.LockPrinterQueue().value(), true);
    EXPECT_EQ(later.CompleteEndedHead().run, PrintServerQueue::HeadRun::kCompleted);
    EXPECT_EQ(queueOnDisk(), std::vector<QueueEntry>{next});
    if (internal) {
      EXPECT_FALSE(fs::exists(joblog::JobLogPath(data.str())));
      for (const char* extension : {".ldf", ".cfg", ".run"}) EXPECT_FALSE(fs::exists(que() / (name + extension)));
      EXPECT_FALSE(fs::exists(que() / "Done" / (name + ".ldf")));
    } else {
      const std::vector<JobLogRecord> log = *joblog::ReadJobLog(joblog::JobLogPath(data.str()));
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].jobName, name);
      EXPECT_EQ(log[0].startTime, kNow - 60);
      EXPECT_FLOAT_EQ(log[0].width, 254.0f);
      EXPECT_TRUE(fs::exists(que() / "Done" / (name + ".ldf")));
    }
  }
}

// A symbolic link in the place of the job's run record, to a file of a record's size
// elsewhere (the run record of another data folder, say), as the run is reserved or as it
// ends with the job log unable to take it: the record goes into the job's own file, which
// replaces the link, and never through the link into the file it names.
TEST_F(ServerQueueTest, ARunRecordIsNeverWrittenThroughALinkInItsPlace) {
  for (const bool asTheRunEnds : {false, true}) {
    SCOPED_TRACE(asTheRunEnds ? "as the run ends" : "as the run is reserved");
    fs::remove_all(que());
    writeQueue({job("65A1B2C30"), job("65A1B2C40")});
    const std::string elsewhere(JobLogRecord::kSize, 'x');
    const fs::path target = data.writeFile("elsewhere/65A1B2C30.run", elsewhere);
    const fs::path runFile = que() / "65A1B2C30.run";
    auto putLink = [&] {
      fs::remove(runFile);
      fs::create_symlink(target, runFile);
    };
    PrintServerQueue server(printer, options());
    startPrinting(server);
    if (!asTheRunEnds) putLink();
    ASSERT_TRUE(server.ReserveJobLog().ok());
    if (asTheRunEnds) {
      putLink();
      fs::create_directories(joblog::JobLogPath(data.str()));  // the log cannot take the run
      EXPECT_FALSE(server.CompleteQueueEntry(true, 720, 720, 7200, 1000));
    }

    EXPECT_EQ(test_support::FileContents(target), elsewhere)
        << "the run record was written through a link in its place";
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(runFile)));
    const std::string bytes = test_support::FileContents(runFile);
    ASSERT_EQ(bytes.size(), JobLogRecord::kSize);
    const JobLogRecord record = JobLogRecord::decode(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())
            .first<JobLogRecord::kSize>());
    EXPECT_EQ(record.jobName, "65A1B2C30");
    EXPECT_EQ(record.startTime, kNow - 60);
    EXPECT_EQ(record.result, asTheRunEnds ? "OK" : "");
  }
}

// Only an ended run of the head's own run counts: a reserved run that never ended (a
// server that stopped while printing), or the record of an earlier run of the same name,
// leaves the head to be printed.
TEST_F(ServerQueueTest, ARunRecordOfAnotherOrAnUnendedRunIsNotLogged) {
  struct Case {
    const char* name;
    const char* result;
    std::int32_t startTime;
  };
  const Case cases[] = {
      {"reserved, never ended", "", static_cast<std::int32_t>(kNow - 60)},
      {"an earlier run", "OK", static_cast<std::int32_t>(kNow - 6000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(que());
    QueueEntry head = job("65A1B2C30", kQueuePrinting);
    head.startTime = static_cast<std::int32_t>(kNow - 60);
    writeQueue({head});
    JobLogRecord run;
    run.jobName = "65A1B2C30";
    run.result = c.result;
    run.startTime = c.startTime;
    const std::array<std::uint8_t, JobLogRecord::kSize> bytes = run.encode();
    data.writeFile("Que/65A1B2C30.run", std::string(bytes.begin(), bytes.end()));

    PrintServerQueue server(printer, options());
    ASSERT_EQ(server.LockPrinterQueue().value(), true);
    EXPECT_EQ(server.CompleteEndedHead().run, PrintServerQueue::HeadRun::kNotEnded);
    EXPECT_EQ(queueOnDisk(), std::vector<QueueEntry>{head});
    EXPECT_FALSE(fs::exists(joblog::JobLogPath(data.str())));
  }
}

TEST_F(ServerQueueTest, CompletingTheLastJobEmptiesTheQueue) {
  writeQueue({job("!65A1B2C30")});
  PrintServerQueue server(printer, options());
  startPrinting(server);
  ASSERT_TRUE(server.CompleteQueueEntry(true, 720, 720, 100, 100));
  EXPECT_EQ(fs::file_size(queueFile()), 0u);
  // An internal job is not logged and its files are deleted.
  EXPECT_FALSE(fs::exists(joblog::JobLogPath(data.str())));
  EXPECT_FALSE(fs::exists(que() / "!65A1B2C30.ldf"));
  EXPECT_FALSE(fs::exists(que() / "!65A1B2C30.cfg"));
  EXPECT_FALSE(fs::exists(que() / "Done" / "!65A1B2C30.ldf"));
}

TEST_F(ServerQueueTest, AFileAlreadyInDoneIsNotReplaced) {
  writeQueue({job("65A1B2C30")});
  data.writeFile("Que/Done/65A1B2C30.ldf", "an older job's layout");
  PrintServerQueue server(printer, options());
  startPrinting(server);
  platform::Status completed = server.CompleteQueueEntry(true, 720, 720, 100, 100);
  EXPECT_FALSE(completed);  // the move that failed is reported; the rest was done
  EXPECT_EQ(fs::file_size(queueFile()), 0u);
  EXPECT_TRUE(fs::exists(que() / "65A1B2C30.ldf"));
  EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.cfg"));
  std::ifstream kept(que() / "Done" / "65A1B2C30.ldf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an older job's layout");
}

// One server per queue; the one that takes it clears what a killed one left.
TEST_F(ServerQueueTest, OneServerPerQueue) {
  writeQueue({});
  data.writeFile("Que/Roland SJ-745.que", "");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t first = fork();
  if (first == 0) {
    PrintServerQueue server(printer, options());
    platform::Result<bool> locked = server.LockPrinterQueue();
    const char byte = locked && *locked ? 'L' : 'F';
    (void)!write(ready[1], &byte, 1);
    for (;;) pause();
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'L');
  PrintServerQueue second(printer, options());
  EXPECT_FALSE(*second.LockPrinterQueue());
  PrintServerQueue otherPrinter("Roland SJ-745", options());
  EXPECT_TRUE(*otherPrinter.LockPrinterQueue());

  // The first server is killed while it rewrites the queue, leaving its temporary copy;
  // the workstation, alive, is in the middle of a rewrite of its own. The server that takes
  // the queue next removes only the copy whose writer is gone.
  const std::string abandoned = "." + printer + ".que." + std::to_string(first) + ".4.271828.tmp";
  const std::string beingWritten = "." + printer + ".que." + std::to_string(getpid()) + ".0.314159.tmp";
  data.writeFile("Que/" + abandoned, "part of a queue");
  data.writeFile("Que/" + beingWritten, "part of a queue");
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  EXPECT_TRUE(*second.LockPrinterQueue());
  EXPECT_FALSE(fs::exists(que() / abandoned));
  EXPECT_TRUE(fs::exists(que() / beingWritten));
  EXPECT_FALSE(PrintServerQueue("a/b", options()).LockPrinterQueue());
  close(ready[0]);
  close(ready[1]);
}

// Workstations in several processes add jobs while a server process prints them one after
// the other, writing back and completing each head record: every job is printed and
// logged exactly once and the queue ends empty.
TEST_F(ServerQueueTest, JobsAddedWhileTheServerPrintsAreNeitherLostNorDoubled) {
  constexpr int kAdders = 3;
  constexpr int kJobsEach = 8;
  fs::create_directories(que());
  writeQueue({});

  const pid_t serverPid = fork();
  if (serverPid == 0) {
    int completed = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (completed < kAdders * kJobsEach && std::chrono::steady_clock::now() < deadline) {
      PrintServerQueue server(printer, options());
      if (server.ReadFirstQueueEntry() != 1) {
        std::this_thread::sleep_for(2ms);
        continue;
      }
      server.BeginJobLog();
      QueueEntry entry = server.entry();
      entry.status = kQueuePrinting;
      entry.startTime = static_cast<std::int32_t>(kNow + completed);
      server.setEntry(entry);
      if (server.UpdateQueueEntry(true) != kUpdateWritten) _exit(2);
      entry.currentLine = 50;
      server.setEntry(entry);
      if (server.UpdateQueueEntry(false) == kUpdateFailed) _exit(3);
      if (!server.CompleteQueueEntry(true, 720, 720, 100, 100)) _exit(4);
      ++completed;
    }
    _exit(completed == kAdders * kJobsEach ? 0 : 1);
  }

  std::vector<pid_t> adders;
  for (int a = 0; a < kAdders; ++a) {
    const pid_t pid = fork();
    if (pid == 0) {
      queue_fakes::FakeClock clock(kNow + 100000 * (a + 1));
      CQueStatus::Options o;
      o.dataFolder = data.str();
      o.clock = &clock;
      o.startServer = [](const std::string&) { return platform::Status::success(); };
      CQueStatus queue(host, o);
      if (!queue.OpenQueue()) _exit(2);
      const std::vector<std::uint8_t> settings = queue_fakes::settingsRecord();
      for (int j = 0; j < kJobsEach; ++j) {
        QueueEntry entry;
        std::string ldf;
        if (!queue.NewJobName(entry, ldf, true)) _exit(3);
        std::ofstream(ldf) << "VX2_LAYOUT_V1\r\n";
        if (!queue.AddJob(entry, "job", ldf, settings, true, false)) _exit(4);
        clock.pause(1000ms);
      }
      _exit(0);
    }
    adders.push_back(pid);
  }
  for (pid_t pid : adders) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  int status = 0;
  ASSERT_EQ(waitpid(serverPid, &status, 0), serverPid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);

  EXPECT_TRUE(queueOnDisk().empty());
  const std::vector<JobLogRecord> log = *joblog::ReadJobLog(joblog::JobLogPath(data.str()));
  std::map<std::string, int> times;
  for (const JobLogRecord& record : log) ++times[record.jobName];
  EXPECT_EQ(times.size(), static_cast<std::size_t>(kAdders * kJobsEach));
  for (const auto& [name, count] : times) {
    EXPECT_EQ(count, 1) << name;
    EXPECT_TRUE(fs::exists(que() / "Done" / (name + ".ldf"))) << name;
  }
}

}  // namespace
