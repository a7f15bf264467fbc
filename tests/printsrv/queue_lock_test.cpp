// The print server's hold on its queue: one server per queue whatever becomes of the
// lock file, a Delete's reason shown only at the job being deleted, and the start's wait
// for a held queue lock ending within its bound whatever its clock does.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/records/queue_entry.h"
#include "printsrv/queue_access.h"
#include "tests/app/queue_fakes.h"
#include "tests/printsrv/fast_queue_options.h"
#include "tests/support/queue_entry_printer.h"
#include "tests/support/scratch_folder.h"

// The file's names are its own.
namespace queue_lock_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kPrinter = "Test JV-A";

class QueueLockTest : public testing::Test {
 protected:
  PrintServerQueue::Options options() const { return printsrv_test::FastQueueOptions(data.str(), 1705000000); }

  fs::path que() const { return data.path() / "Que"; }
  std::string queueFile() const { return (que() / (std::string(kPrinter) + ".que")).string(); }
  std::string lockFile() const { return (que() / (std::string(kPrinter) + ".lock")).string(); }

  // A job with its files; started, it shows the start time a server gave it.
  QueueEntry job(const std::string& name, std::uint8_t status, std::int32_t startTime = 0) const {
    QueueEntry entry;
    entry.jobName = name;
    entry.description = "design " + name;
    entry.status = status;
    entry.startTime = startTime;
    entry.currentLine = startTime != 0 ? 40 : 0;
    data.writeFile("Que/" + name + ".ldf", "VX2_LAYOUT_V1\r\n");
    const std::vector<std::uint8_t> settings = queue_fakes::settingsRecord();
    data.writeFile("Que/" + name + ".cfg", std::string(settings.begin(), settings.end()));
    return entry;
  }

  void writeQueue(const std::vector<QueueEntry>& records) const {
    fs::create_directories(que());
    queue_fakes::WriteQueueFile(queueFile(), records);
  }

  test_support::ScratchFolder data;
};

// A server in another process, holding the queue until it is killed.
class ServerProcess {
 public:
  explicit ServerProcess(const PrintServerQueue::Options& options) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      PrintServerQueue server(kPrinter, options);
      const platform::Result<bool> locked = server.LockPrinterQueue();
      const char byte = locked && *locked ? 'L' : 'F';
      (void)!::write(ready[1], &byte, 1);
      for (;;) ::pause();
    }
    char byte = 0;
    serves_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'L';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~ServerProcess() { kill(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool serves() const { return serves_; }
  // Ends it as a crash would, and waits until it has let go of everything.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool serves_ = false;
};

// The lock file removed while its server prints (a clean-up of Que), removed again once a
// later server made a new one, or replaced by a new file: every later server finds the
// queue served, and leaves it to its server. Once that server is gone, the next one takes
// the queue through whatever lock file is there now.
TEST_F(QueueLockTest, ALaterServerFindsTheQueueServedWhateverBecameOfItsLockFile) {
  writeQueue({job("65A1B2C30", kQueuePrinting, 1704999940)});
  ServerProcess first(options());
  ASSERT_TRUE(first.serves());

  const struct {
    const char* change;
    std::function<void()> apply;
  } kChanges[] = {
      {"removed", [&] { fs::remove(lockFile()); }},
      // The later server before made a new one.
      {"removed again", [&] { ASSERT_TRUE(fs::remove(lockFile())); }},
      {"replaced by a new file",
       [&] {
         const fs::path replacement = data.writeFile("Que/new.lock", "");
         fs::rename(replacement, lockFile());
       }},
  };
  for (const auto& change : kChanges) {
    SCOPED_TRACE(change.change);
    ASSERT_NO_FATAL_FAILURE(change.apply());
    PrintServerQueue later(kPrinter, options());
    const platform::Result<bool> locked = later.LockPrinterQueue();
    ASSERT_TRUE(locked) << locked.error();
    EXPECT_FALSE(*locked) << "a later server took the queue whose lock file was " << change.change
                          << " while its server held it";
  }

  first.kill();
  PrintServerQueue next(kPrinter, options());
  const platform::Result<bool> locked = next.LockPrinterQueue();
  ASSERT_TRUE(locked) << locked.error();
  EXPECT_TRUE(*locked) << "the queue stayed held after its server ended";
}

// A head being deleted whose Delete cannot be finished yet shows why, but only while it
// is still this job being deleted: the operator may have resumed it, or moved it down the
// queue, since the server read it. Then the queue stays as the operator left it.
TEST_F(QueueLockTest, TheReasonADeleteWaitsIsShownOnlyAtTheJobBeingDeleted) {
  constexpr std::int32_t kStarted = 1704999940;
  const std::string kText = "Que/Done/log2 cannot be read";
  const struct {
    const char* change;
    std::function<std::vector<QueueEntry>(QueueEntry deleting, QueueEntry other)> queue;
  } kCases[] = {
      {"none", [](QueueEntry deleting, QueueEntry other) { return std::vector{deleting, other}; }},
      {"resumed",
       [](QueueEntry deleting, QueueEntry other) {
         deleting.status = kQueueQueued;
         deleting.statusText.clear();
         return std::vector{deleting, other};
       }},
      {"moved down behind a queued job",
       [](QueueEntry deleting, QueueEntry other) { return std::vector{other, deleting}; }},
      {"moved down behind another job being deleted",
       [](QueueEntry deleting, QueueEntry other) {
         other.status = kQueueDeleteRequested;
         return std::vector{other, deleting};
       }},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.change);
    const QueueEntry deleting = job("65A1B2C30", kQueueDeleteRequested, kStarted);
    const QueueEntry other = job("65A1B2C40", kQueueQueued);
    writeQueue({deleting, other});
    PrintServerQueue server(kPrinter, options());
    ASSERT_EQ(server.ReadFirstQueueEntry(), 1);

    const std::vector<QueueEntry> changed = row.queue(deleting, other);
    queue_fakes::WriteQueueFile(queueFile(), changed);
    const platform::Status shown = server.ShowWhyDeleteWaits(kText);
    ASSERT_TRUE(shown) << shown.error();

    std::vector<QueueEntry> expected = changed;
    if (std::string(row.change) == "none") expected[0].statusText = kText;
    EXPECT_EQ(queue_fakes::ReadQueueFile(queueFile()), expected)
        << (std::string(row.change) == "none"
                ? "the head being deleted does not show why its Delete waits"
                : "ShowWhyDeleteWaits wrote its text at a head that is no longer the job being deleted");
  }
}

// The start's wait for a held queue lock ends within its bound whatever its clock and
// pauses do: a steady clock that stands still or steps back, a pause of none or less
// (which returns at once). The other program holds the lock throughout; should the wait
// run on far past its bound, it lets go, so that the fault fails the test rather than
// holding it up for good.
TEST_F(QueueLockTest, TheStartsWaitForAHeldQueueLockEndsWithinItsBound) {
  constexpr std::chrono::milliseconds kBound = 1s;
  constexpr int kRunaway = 20000;  // pauses; at least a millisecond each, the bound takes 1,000
  const struct {
    const char* clock;
    std::chrono::milliseconds retry;
    std::function<std::chrono::milliseconds(std::chrono::milliseconds pause)> step;
  } kClocks[] = {
      {"a steady clock that stands still", 100ms, [](std::chrono::milliseconds) { return 0ms; }},
      {"a steady clock that steps back", 100ms, [](std::chrono::milliseconds pause) { return -2 * pause; }},
      {"a pause of none", 0ms, [](std::chrono::milliseconds pause) { return pause; }},
      {"a negative pause", -100ms, [](std::chrono::milliseconds pause) { return pause; }},
  };
  writeQueue({job("65A1B2C30", kQueueQueued)});
  for (const auto& row : kClocks) {
    SCOPED_TRACE(row.clock);
    auto held = queuefiles::LockedFile::acquire(queueFile(), {}, queuefiles::CreateFile::No);
    ASSERT_TRUE(held && *held);
    std::chrono::milliseconds clock = 1h;
    std::chrono::milliseconds paused{0};
    int pauses = 0;
    PrintServerQueue::Options o = options();
    o.lockRetry = row.retry;
    o.lockBound = kBound;
    o.steadyClock = [&] { return clock; };
    o.sleep = [&](std::chrono::milliseconds pause) {
      clock += row.step(pause);
      paused += pause;
      if (++pauses == kRunaway) held->reset();
    };
    PrintServerQueue server(kPrinter, o);
    EXPECT_EQ(server.ReadFirstQueueEntry(), 0);
    EXPECT_LT(pauses, kRunaway) << "the start's wait for a held queue lock did not end within its bound with "
                                << row.clock << ": " << pauses << " pauses";
    EXPECT_EQ(server.headUnread(), "the queue " + queueFile() + " stayed locked");
    EXPECT_LE(paused, kBound) << "the start's wait paused past its bound";
  }
}

}  // namespace
}  // namespace queue_lock_test
