/*
 * Tests ByteRangeLock and ByteRangeGuard, which lock byte ranges of a file. The locks are tested
 * against another process, against another open file in the same process, and against another
 * thread that shares one lock object. Two helpers hold a range until they are told to let go.
 * RangeHolderProcess forks and reports through two pipes. RangeHolderThread reports through
 * promises. Each test works on its own 16-byte zeroed file and covers refusal, guard release,
 * retrying up to a deadline, and ranges or descriptors that must be rejected.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Opened for reading and writing, because a lock on a read-only descriptor is expected to fail
// (see the last test).
int openForLocking(const std::string& path) { return open(path.c_str(), O_RDWR | O_CLOEXEC); }

// Another process that locks a range through its own open file and keeps it until told
// to let go; then it waits `releaseDelay` more before unlocking.
class RangeHolderProcess {
 public:
  // The `ready` pipe carries 'L' (locked) or 'F' (failed) from the child. The `release` pipe lets
  // the parent signal the child, either by writing a byte or by closing its end.
  RangeHolderProcess(const std::string& path, std::uint64_t offset, std::uint64_t length,
                     std::chrono::milliseconds releaseDelay = 0ms) {
    int ready[2];
    int release[2];
    // If a pipe cannot be made, pid_ stays -1, so holding() is false and the destructor waits for
    // nothing.
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must close its copy of the release write end. Otherwise its read would never see
      // end-of-file when the parent closes.
      close(release[1]);
      // The child opens the file itself, so the lock is held by a different process through a
      // different open file.
      platform::ByteRangeLock lock(openForLocking(path), platform::FdOwnership::Own);
      platform::Result<bool> locked = lock.tryLock(offset, length);
      char byte = locked.ok() && *locked ? 'L' : 'F';
      (void)!write(ready[1], &byte, 1);
      (void)!read(release[0], &byte, 1);  // a byte or the parent's close
      std::this_thread::sleep_for(releaseDelay);
      (void)lock.unlock(offset, length);
      // _exit ends the forked copy without running this process's exit handlers or flushing its
      // duplicated stdio buffers.
      _exit(0);
    }
    // The parent closes its write end, so if the child dies before reporting, the read below
    // returns 0 instead of blocking.
    close(ready[1]);
    close(release[0]);
    releaseFd_ = release[1];
    char byte = 0;
    holding_ = pid_ > 0 && read(ready[0], &byte, 1) == 1 && byte == 'L';
    close(ready[0]);
  }
  // The release must come first. The child is blocked reading the release pipe, so waitpid would
  // otherwise never return.
  ~RangeHolderProcess() {
    release();
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  RangeHolderProcess(const RangeHolderProcess&) = delete;
  RangeHolderProcess& operator=(const RangeHolderProcess&) = delete;

  bool holding() const { return holding_; }
  // Closing the write end is the release signal. Resetting the descriptor to -1 makes a second
  // call do nothing.
  void release() {
    if (releaseFd_ >= 0) close(releaseFd_);
    releaseFd_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int releaseFd_ = -1;
  bool holding_ = false;
};

// Another thread that locks a range through a shared object and keeps it for its own life.
class RangeHolderThread {
 public:
  // thread_ is declared last, so the promises and the future already exist when the thread starts
  // using them.
  RangeHolderThread(platform::ByteRangeLock& lock, std::uint64_t offset, std::uint64_t length)
      : thread_([this, &lock, offset, length] {
          platform::Result<bool> locked = lock.tryLock(offset, length);
          const bool holding = locked.ok() && *locked;
          // The result is published before waiting on done_, so holding() returns as soon as the
          // attempt is made, while the range is still held.
          holding_.set_value(holding);
          done_.get_future().wait();
          if (holding) (void)lock.unlock(offset, length);
        }) {}
  // done_ must be set before join, or the thread would wait on it forever.
  ~RangeHolderThread() {
    done_.set_value();
    thread_.join();
  }
  RangeHolderThread(const RangeHolderThread&) = delete;
  RangeHolderThread& operator=(const RangeHolderThread&) = delete;

  // A future's value can be taken only once, so each holder's holding() is called only once.
  bool holding() { return holdingResult_.get(); }

 private:
  std::promise<bool> holding_;
  std::future<bool> holdingResult_ = holding_.get_future();
  std::promise<void> done_;
  std::thread thread_;
};

class FileLockTest : public testing::Test {
 protected:
  test_support::ScratchFolder scratch_;
  // Declared after scratch_, so the folder exists before the file is written. The 16 zero bytes
  // give the counter test a start of 0.
  std::string path_ = scratch_.writeFile("records.dat", std::string(16, '\0')).string();
};

TEST_F(FileLockTest, AnotherProcessHoldsARangeUntilItReleasesIt) {
  // The holder waits 150 ms after being released before it unlocks, and the retry loop below must
  // wait out that delay.
  RangeHolderProcess holder(path_, 0, 1, 150ms);
  ASSERT_TRUE(holder.holding());

  platform::ByteRangeLock lock(openForLocking(path_), platform::FdOwnership::Own);
  // Both the exact held byte and a larger range that overlaps it are refused.
  for (auto [offset, length] : {std::pair{0, 1}, std::pair{0, 16}}) {
    platform::Result<bool> locked = lock.tryLock(offset, length);
    ASSERT_TRUE(locked.ok()) << locked.error();
    EXPECT_FALSE(*locked) << "range " << offset << "+" << length;
  }
  // Only the held bytes are taken.
  platform::Result<bool> neighbour = lock.tryLock(1, 15);
  ASSERT_TRUE(neighbour.ok() && *neighbour);
  ASSERT_TRUE(lock.unlock(1, 15).ok());

  // Timed from before the release, so however late this process runs after it, the
  // holder's 150 ms after the release lie inside the measured wait.
  const Clock::time_point start = Clock::now();
  holder.release();
  // Retries every 20 ms until 60 s after `start`.
  platform::Result<bool> locked = lock.lockRetrying(0, 1, 20ms, start + 60s);
  ASSERT_TRUE(locked.ok()) << locked.error();
  EXPECT_TRUE(*locked);
  EXPECT_GE(Clock::now() - start, 150ms) << "the lock was granted while the other process still held it";
  EXPECT_TRUE(lock.unlock(0, 1).ok());
}

TEST_F(FileLockTest, GuardUnlocksWhenItGoesOutOfScope) {
  // Two open files in one process exclude each other like two processes do.
  platform::ByteRangeLock first(openForLocking(path_), platform::FdOwnership::Own);
  platform::ByteRangeLock second(openForLocking(path_), platform::FdOwnership::Own);
  {
    platform::Result<bool> locked = first.tryLock(4, 4);
    ASSERT_TRUE(locked.ok() && *locked);
    // adopt_lock makes the guard take over a range that is already locked. It only unlocks when it
    // goes out of scope.
    platform::ByteRangeGuard guard(first, 4, 4, std::adopt_lock);
    platform::Result<bool> other = second.tryLock(7, 1);
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(*other);
  }
  // Byte 7 is inside the range 4..7 that the guard held, so it is free only if the guard unlocked
  // it.
  platform::Result<bool> other = second.tryLock(7, 1);
  ASSERT_TRUE(other.ok());
  EXPECT_TRUE(*other);
  EXPECT_TRUE(second.unlock(7, 1).ok());
}

TEST_F(FileLockTest, ThreadsSharingOneObjectTakeTurns) {
  // The raw descriptor is kept for pread and pwrite. The lock object owns it and closes it when
  // the test ends.
  const int fd = openForLocking(path_);
  platform::ByteRangeLock lock(fd, platform::FdOwnership::Own);

  // One open file: the kernel alone would let both threads in; the object must not.
  {
    RangeHolderThread holder(lock, 0, 4);
    ASSERT_TRUE(holder.holding());
    platform::Result<bool> meanwhile = lock.tryLock(0, 4);
    ASSERT_TRUE(meanwhile.ok());
    EXPECT_FALSE(*meanwhile);
  }

  // A read-modify-write of a counter from two threads loses no update.
  constexpr int kRounds = 200;
  auto addOne = [&] {
    for (int i = 0; i < kRounds; ++i) {
      // If a lock is not granted, the thread stops early and the final count comes up short, so
      // the test still catches it.
      platform::Result<bool> held = lock.lockRetrying(0, 4, 1ms, Clock::now() + 30s);
      if (!held.ok() || !*held) return;
      platform::ByteRangeGuard guard(lock, 0, 4, std::adopt_lock);
      std::uint32_t counter = 0;
      if (pread(fd, &counter, sizeof counter, 0) != sizeof counter) return;
      // The pause makes the gap between read and write wider. Without mutual exclusion, the two
      // threads would overwrite each other's increments.
      std::this_thread::sleep_for(20us);
      ++counter;
      if (pwrite(fd, &counter, sizeof counter, 0) != sizeof counter) return;
    }
  };
  std::thread a(addOne);
  std::thread b(addOne);
  a.join();
  b.join();
  std::uint32_t counter = 0;
  ASSERT_EQ(pread(fd, &counter, sizeof counter, 0), static_cast<ssize_t>(sizeof counter));
  // Two threads with 200 increments each: the counter must be exactly 400.
  EXPECT_EQ(counter, 2u * kRounds);
}

TEST_F(FileLockTest, DeadlineEndsARetryingWait) {
  platform::ByteRangeLock lock(openForLocking(path_), platform::FdOwnership::Own);
  auto expectTimesOut = [&] {
    const Clock::time_point start = Clock::now();
    // The retry interval (500 ms) is longer than the whole deadline (200 ms). The call must still
    // last until the deadline and report "not locked" rather than an error.
    platform::Result<bool> locked = lock.lockRetrying(0, 1, 500ms, start + 200ms);
    const Clock::duration waited = Clock::now() - start;
    ASSERT_TRUE(locked.ok()) << locked.error();
    EXPECT_FALSE(*locked);
    EXPECT_GE(waited, 200ms);
    EXPECT_LT(waited, 20s);  // the holder never lets go: without the deadline this wait has no end
  };
  {
    SCOPED_TRACE("held by another process");
    RangeHolderProcess holder(path_, 0, 1);
    ASSERT_TRUE(holder.holding());
    expectTimesOut();
  }
  {
    SCOPED_TRACE("held by another thread through the same object");
    RangeHolderThread holder(lock, 0, 1);
    ASSERT_TRUE(holder.holding());
    expectTimesOut();
  }
}

TEST_F(FileLockTest, RangesAndDescriptorsThatCannotBeLockedAreErrors) {
  const int readOnly = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  platform::ByteRangeLock readOnlyLock(readOnly, platform::FdOwnership::Own);
  // No file at all, so every lock attempt must fail with an error.
  platform::ByteRangeLock closedLock(-1);
  platform::ByteRangeLock lock(openForLocking(path_), platform::FdOwnership::Own);
  // The largest offset a file can have. The cases below go one past it, either at the start of the
  // range or at its end.
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

  struct Case {
    const char* what;
    platform::ByteRangeLock& lock;
    std::uint64_t offset;
    std::uint64_t length;
  };
  const Case cases[] = {
      {"empty range (would mean the whole file)", lock, 0, 0},
      {"offset past the largest file offset", lock, kLargest + 1, 1},
      {"range running past the largest file offset", lock, kLargest, 2},
      {"descriptor open for reading only", readOnlyLock, 0, 1},
      {"no descriptor", closedLock, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.lock.tryLock(c.offset, c.length).ok());
    // An error ends a retrying wait at once rather than at the deadline.
    const Clock::time_point start = Clock::now();
    // A range or descriptor that cannot be locked must end a retrying wait at once instead of
    // retrying for 60 s.
    EXPECT_FALSE(c.lock.lockRetrying(c.offset, c.length, 10ms, start + 60s).ok());
    EXPECT_LT(Clock::now() - start, 20s);
  }
  // The object stays usable after refusing.
  platform::Result<bool> locked = lock.tryLock(0, 1);
  ASSERT_TRUE(locked.ok()) << locked.error();
  EXPECT_TRUE(*locked);
  EXPECT_TRUE(lock.unlock(0, 1).ok());
}

}  // namespace
