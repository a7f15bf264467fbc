// A data folder on a small file system that fills at each moment of a job's way: while
// `Tessaro -add` queues it, while its page prints, when its run is appended to the job
// log and when the queue is rewritten without it. Whatever fills, the spool service is
// told by the exit code whether the job was queued, the queue's head shows how the job
// ended (with its whole reason beside the job where that file still fits), and the
// server that runs once there is room again logs the job once and does not print it
// again.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/records/job_log_record.h"
#include "foundation/records/queue_entry.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/file_contents.h"
#include "tests/support/full_disk.h"

namespace full_data_folder {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using e2e::WaitFor;

using test_driver::kPrinter;
constexpr const char* kCalibration = "Full Disk Silk";
// The queue folder's file system: room for the jobs' files and a part of one page.
constexpr std::uintmax_t kDiskBytes = 256 * 1024;

const std::uintmax_t kBlock = static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE));

// The texts' own words, which the head shows however its reason is made to fit.
constexpr std::string_view kNotLogged = "The job ended but could not be logged";
constexpr std::string_view kNotDropped = "The job ended but could not leave the queue";

// A server stopped (SIGSTOP) where it does not hold the queue's lock, so that the queue
// can change under it unseen; it goes on when the object ends.
class StoppedServer {
 public:
  StoppedServer(pid_t pid, const std::string& queueFile) : pid_(pid) {
    stopped_ = WaitFor([&] {
      ::kill(pid_, SIGSTOP);
      if (!WaitFor([&] { return State() == 'T'; })) return false;
      auto probe = queuefiles::LockedFile::acquire(queueFile, {1ms, 0ms}, queuefiles::CreateFile::No);
      if (probe && *probe) return true;
      ::kill(pid_, SIGCONT);
      return false;
    });
  }
  ~StoppedServer() { ::kill(pid_, SIGCONT); }
  StoppedServer(const StoppedServer&) = delete;
  StoppedServer& operator=(const StoppedServer&) = delete;

  bool stopped() const { return stopped_; }

 private:
  // The process's state letter (R running, S sleeping, T stopped, ...).
  char State() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() ? line[name + 2] : '?';
  }

  pid_t pid_;
  bool stopped_ = false;
};

class FullDataFolder : public e2e::ProgramFolderTest {
 protected:
  FullDataFolder()
      : ProgramFolderTest(kPrinter, kCalibration, fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {
    calibration_test::SyntheticCalibration::Options calibration;
    calibration.name = kCalibration;
    calibration.recordLength = test_driver::kFullRecordLength;
    calibration_test::SyntheticCalibration::Write(calibration);
    // Four bands of 5 mm one under the other: a page of over 500 lines at 720 dpi, over
    // 300 KB through a port, more than the disk has free.
    layout = root.writeFile("spool/Bands.ldf", e2e::ChannelBandLayout(4, 5));
  }

  // A fresh small file system over the queue folder, and a fresh record of the plug-in's
  // calls; why none can be mounted, else empty.
  std::string MountSmallDisk() {
    disk.reset();
    fs::remove_all(que());
    disk.emplace(que(), kDiskBytes);
    calls.reset();
    calls.emplace();
    return disk->failure();
  }

  // Room again: the filler and the port file go.
  void MakeRoom() {
    fs::remove(que() / ".filler");
    fs::remove(port());
  }

  fs::path port() const { return que() / "port.prn"; }

  // The job files in the queue folder.
  std::vector<std::string> JobFiles() const {
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(que())) {
      const std::string extension = file.path().extension().string();
      if (extension == ".ldf" || extension == ".cfg" || extension == ".run" || extension == ".reason")
        names.push_back(file.path().filename().string());
    }
    return names;
  }

  // Waits until the server, with the suspend file there, is paused inside the page: a
  // write-back after which no line was sent and that counts every line sent.
  void WaitUntilPaused() {
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<QueueEntry> queue = Queue();
      return !queue.empty() && queue[0].status == kQueuePrinting && queue[0].totalLines > 100 &&
             !calls->pageRows().empty();
    }));
    ASSERT_TRUE(WaitFor([&] {
      const std::size_t sent = calls->calls("SendPrinterLine").size();
      const std::optional<fs::file_time_type> written = QueueWritten();
      if (!written || !WaitFor([&] { return QueueWritten() != written; }, 10s)) return false;
      const std::vector<QueueEntry> queue = Queue();
      const std::vector<std::vector<int>> pages = calls->pageRows();
      return calls->calls("SendPrinterLine").size() == sent && !queue.empty() && !pages.empty() &&
             !pages.back().empty() && static_cast<int>(queue[0].currentLine) == pages.back().back() + 1;
    }));
  }

  // When the queue file was last written.
  std::optional<fs::file_time_type> QueueWritten() const {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(queueFile(), error);
    return error ? std::nullopt : std::optional<fs::file_time_type>(time);
  }

  std::optional<test_driver::CallLog> calls;
  fs::path layout;
  std::optional<test_support::SmallFileSystem> disk;
};

// While -add queues the job, the disk has room for none, some or all of the job's files
// (a block each: the layout, the place of its log record, its settings record, its queue
// record). The spool service learns from the exit code: a job that is not queued whole
// leaves nothing behind, and a job queued has the place of its log record, so the print
// server, with no block left at all, prints it and shows at the head how it ended.
struct QueuingCase {
  const char* name;
  std::uintmax_t blocks;  // free when -add starts
  int exitCode;
};

void PrintTo(const QueuingCase& row, std::ostream* out) { *out << row.name; }

class QueuingOnASmallDisk : public FullDataFolder, public testing::WithParamInterface<QueuingCase> {};

TEST_P(QueuingOnASmallDisk, TheJobIsRefusedOrQueuedWithThePlaceOfItsLogRecord) {
  const QueuingCase& c = GetParam();
  if (const std::string failure = MountSmallDisk(); !failure.empty())
    GTEST_SKIP() << "no small file system for the queue folder: " << failure;
  ASSERT_TRUE(disk->leaveRoom(c.blocks * kBlock));
  ASSERT_EQ(Add(layout), c.exitCode);
  if (c.exitCode != 0) {
    EXPECT_TRUE(Queue().empty());
    EXPECT_TRUE(JobFiles().empty());
    EXPECT_FALSE(Server().has_value());
    return;
  }
  // Queued with not a block to spare: the server prints, but the job log cannot take
  // the run, and neither can the queue's new copy or the reason file.
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    return !queue.empty() && queue[0].status == kQueueError && ServersEnded();
  }));
  const QueueEntry head = Queue()[0];
  EXPECT_NE(head.statusText.find(kNotLogged), std::string::npos) << head.statusText;
  EXPECT_NE(head.startTime, 0);
  EXPECT_FALSE(fs::exists(que() / (head.jobName + ".reason")));
  EXPECT_TRUE(JobLog().empty());
  ASSERT_EQ(calls->pageRows().size(), 1u);

  MakeRoom();
  StartServer();
  ASSERT_TRUE(WaitFor([&] { return Idle(); }));
  ASSERT_EQ(JobLog().size(), 1u);
  EXPECT_EQ(JobLog()[0].jobName, head.jobName);
  EXPECT_EQ(JobLog()[0].result, "OK");
  EXPECT_EQ(calls->pageRows().size(), 1u);  // not printed again
}

INSTANTIATE_TEST_SUITE_P(
    FreeBlocks, QueuingOnASmallDisk,
    testing::Values(QueuingCase{"none", 0, 5}, QueuingCase{"the_layout_only", 1, 7},
                    QueuingCase{"the_layout_and_the_log_records_place", 2, 7},
                    QueuingCase{"all_but_the_queue_record", 3, 7}, QueuingCase{"all_files", 4, 0}),
    [](const testing::TestParamInfo<QueuingCase>& row) { return std::string(row.param.name); });

// The disk fills once the job is queued: its page fills it (a port file on the same
// disk), or the job log's record or the queue's new copy no longer fit when the page has
// ended. The head shows the end, written in place where the queue cannot be rewritten,
// with the whole reason beside the job where that file still fits; the next job waits.
// Once there is room, the next server logs the job once, without printing it again,
// and the jobs behind it print.
enum class Moment { kDuringThePage, kAtTheEndOfThePage };
struct FillingCase {
  const char* name;
  Moment moment;
  int jobs;                // queued, the first of them watched
  std::uintmax_t blocks;   // left free for the end of the page (a page that fills the disk leaves none)
  std::string_view shown;  // the text the head shows
  bool reasonKept;         // the whole text beside the job
  bool loggedAtOnce;       // the job log took the run
  const char* result;      // as logged in the end
};

void PrintTo(const FillingCase& row, std::ostream* out) { *out << row.name; }

class FillingASmallDisk : public FullDataFolder, public testing::WithParamInterface<FillingCase> {};

TEST_P(FillingASmallDisk, TheHeadShowsHowTheJobEndedAndTheNextServerLogsItOnce) {
  const FillingCase& c = GetParam();
  if (const std::string failure = MountSmallDisk(); !failure.empty())
    GTEST_SKIP() << "no small file system for the queue folder: " << failure;
  std::optional<test_driver::ScopedEnv> portEnv;
  if (c.moment == Moment::kDuringThePage) portEnv.emplace("TESSARO_TEST_DRIVER_PORT_FILE", port().string());
  if (c.moment == Moment::kAtTheEndOfThePage) std::ofstream(suspendFile()).put('\n');
  {
    // Every job is queued before a server begins: a server -add starts finds the queue
    // served and ends, or, starting late, serves it as the one started here would.
    queuefiles::ServerLock held;
    ASSERT_EQ(held.tryAcquire((que() / (std::string(kPrinter) + ".lock")).string()).value(), true);
    for (int job = 0; job < c.jobs; ++job) ASSERT_EQ(Add(layout), 0);
  }
  const std::string watched = Queue()[0].jobName;
  StartServer();
  if (c.moment == Moment::kAtTheEndOfThePage) {
    WaitUntilPaused();
    ASSERT_TRUE(disk->leaveRoom(c.blocks * kBlock));
    fs::remove(suspendFile());
  }

  ASSERT_TRUE(WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    return !queue.empty() && queue[0].status == kQueueError && ServersEnded();
  }));
  std::vector<QueueEntry> queue = Queue();
  ASSERT_EQ(queue.size(), static_cast<std::size_t>(c.jobs));
  EXPECT_EQ(queue[0].jobName, watched);
  EXPECT_NE(queue[0].statusText.find(c.shown), std::string::npos) << queue[0].statusText;
  for (std::size_t next = 1; next < queue.size(); ++next) EXPECT_EQ(queue[next].status, kQueueQueued);
  const fs::path reason = que() / (watched + ".reason");
  if (c.reasonKept) {
    const std::string whole = test_support::FileContents(reason);
    EXPECT_EQ(whole.rfind(std::string(c.shown) + ": ", 0), 0u) << whole;
    EXPECT_GT(whole.size(), QueueEntry::kStatusTextWidth);
    EXPECT_NE(whole.find("No space left on device"), std::string::npos) << whole;
  } else {
    EXPECT_FALSE(fs::exists(reason));
  }
  EXPECT_EQ(JobLog().size(), c.loggedAtOnce ? 1u : 0u);
  EXPECT_EQ(calls->pageRows().size(), 1u);
  portEnv.reset();

  MakeRoom();
  StartServer();
  ASSERT_TRUE(WaitFor([&] { return Idle(); }));
  const std::vector<JobLogRecord> log = JobLog();
  ASSERT_EQ(log.size(), static_cast<std::size_t>(c.jobs));
  EXPECT_EQ(log[0].jobName, watched);
  EXPECT_EQ(log[0].result, c.result);
  for (std::size_t next = 1; next < log.size(); ++next) {
    EXPECT_NE(log[next].jobName, watched);
    EXPECT_EQ(log[next].result, "OK");
  }
  EXPECT_EQ(calls->pageRows().size(), static_cast<std::size_t>(c.jobs));  // each job printed once
}

INSTANTIATE_TEST_SUITE_P(
    Moments, FillingASmallDisk,
    testing::Values(
        FillingCase{"the_page_fills_the_disk", Moment::kDuringThePage, 2, 0, kNotLogged, false, false, "Aborted"},
        FillingCase{"no_block_for_the_job_logs_record", Moment::kAtTheEndOfThePage, 2, 0, kNotLogged, false, false,
                    "OK"},
        // The job log's record takes the one block; the queue without its head, one
        // record, finds none.
        FillingCase{"a_block_for_the_job_logs_record_only", Moment::kAtTheEndOfThePage, 2, 1, kNotDropped, false,
                    true, "OK"},
        // The job log's record takes one block; the queue without its head, two records,
        // needs two, and the whole reason takes the one left.
        FillingCase{"a_block_more_than_the_job_logs_record", Moment::kAtTheEndOfThePage, 3, 2, kNotDropped, true,
                    true, "OK"}),
    [](const testing::TestParamInfo<FillingCase>& row) { return std::string(row.param.name); });

// The workstation's Delete reaches a job waiting for the printer, but the disk fills
// before the server sees it: the server cannot rewrite the queue without the job, leaves
// it at the head being deleted, with its files, and ends without starting the next
// server. Once there is room, the next server finishes the Delete (the job never reached
// its page: no log record, its files deleted) and the job behind prints.
TEST_F(FullDataFolder, ADeleteTheFullDiskHeldBackIsFinishedOnceThereIsRoom) {
  if (const std::string failure = MountSmallDisk(); !failure.empty())
    GTEST_SKIP() << "no small file system for the queue folder: " << failure;
  std::optional<test_driver::ScopedEnv> notReady(std::in_place, "TESSARO_TEST_DRIVER_NOT_READY", "1000000");
  {
    queuefiles::ServerLock held;
    ASSERT_EQ(held.tryAcquire((que() / (std::string(kPrinter) + ".lock")).string()).value(), true);
    for (int job = 0; job < 2; ++job) ASSERT_EQ(Add(layout), 0);
  }
  const std::string deleted = Queue()[0].jobName;
  StartServer();
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    return !queue.empty() && queue[0].status == kQueuePrinterNotReady;
  }));
  const std::optional<pid_t> server = Server();
  ASSERT_TRUE(server);
  {
    const StoppedServer stopped(*server, queueFile());
    ASSERT_TRUE(stopped.stopped());
    WorkstationSets(kQueueDeleteRequested, "Deleting...");
    ASSERT_TRUE(disk->leaveRoom(0));
  }

  ASSERT_TRUE(WaitFor([&] { return ServersEnded(); }));
  const std::vector<QueueEntry> queue = Queue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].jobName, deleted);
  EXPECT_EQ(queue[0].status, kQueueDeleteRequested);
  for (const char* extension : {".ldf", ".cfg"}) EXPECT_TRUE(fs::exists(que() / (deleted + extension))) << extension;
  EXPECT_TRUE(JobLog().empty());

  notReady.reset();
  MakeRoom();
  StartServer();
  ASSERT_TRUE(WaitFor([&] { return Idle(); }));
  const std::vector<JobLogRecord> log = JobLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].jobName, deleted);
  EXPECT_EQ(log[0].result, "OK");
  for (const char* extension : {".ldf", ".cfg"}) {
    EXPECT_FALSE(fs::exists(que() / (deleted + extension))) << extension;
    EXPECT_FALSE(fs::exists(que() / "Done" / (deleted + extension))) << extension;
  }
  EXPECT_EQ(calls->pageRows().size(), 1u);
}

}  // namespace
}  // namespace full_data_folder
