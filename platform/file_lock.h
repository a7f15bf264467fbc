#pragma once
// Exclusive locks on byte ranges of an open file, for records that several processes
// read, change and write back in place.
//
// The locks are open-file-description locks: they belong to the descriptor's open file,
// not to the process, so two open() calls of one file exclude each other even within one
// process, and closing any other descriptor of the file does not drop them. Threads that
// share one descriptor would not exclude each other that way, so each ByteRangeLock also
// holds an in-process mutex from lock to unlock: one thread at a time holds ranges through
// an object. That thread may hold several ranges, and must be the one that unlocks them.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace platform {

enum class FdOwnership {
  Borrow,  // the caller keeps the descriptor open for the object's life and closes it
  Own,     // the object closes it
};

class ByteRangeLock {
 public:
  using Clock = std::chrono::steady_clock;

  // `fd` must be open for writing: the locks are write locks.
  explicit ByteRangeLock(int fd, FdOwnership ownership = FdOwnership::Borrow);
  // Destroy only when no range is held through the object.
  ~ByteRangeLock();
  ByteRangeLock(const ByteRangeLock&) = delete;
  ByteRangeLock& operator=(const ByteRangeLock&) = delete;

  int fd() const { return fd_; }

  // One attempt: true when the range is now held, false when another open file or another
  // thread using this object holds it. An error for a bad descriptor or range; a length
  // of 0 is refused rather than meaning "to the end of the file".
  Result<bool> tryLock(std::uint64_t offset, std::uint64_t length);

  // Repeats tryLock every `retryInterval` until it succeeds; false once `deadline` has
  // passed without success. Without a deadline the wait has no bound.
  Result<bool> lockRetrying(std::uint64_t offset, std::uint64_t length, std::chrono::milliseconds retryInterval,
                            std::optional<Clock::time_point> deadline = std::nullopt);

  // Releases a range locked through this object, on the thread that locked it.
  Status unlock(std::uint64_t offset, std::uint64_t length);

 private:
  int fd_;
  FdOwnership ownership_;
  std::recursive_timed_mutex threadGate_;
};

// Holds an already locked range and unlocks it when it goes out of scope:
//   if (Result<bool> locked = lock.lockRetrying(0, 4, 500ms, deadline); locked && *locked) {
//     ByteRangeGuard guard(lock, 0, 4, std::adopt_lock);
//     …read, change, write…
//   }
class ByteRangeGuard {
 public:
  ByteRangeGuard(ByteRangeLock& lock, std::uint64_t offset, std::uint64_t length, std::adopt_lock_t)
      : lock_(lock), offset_(offset), length_(length) {}
  ~ByteRangeGuard() { (void)lock_.unlock(offset_, length_); }
  ByteRangeGuard(const ByteRangeGuard&) = delete;
  ByteRangeGuard& operator=(const ByteRangeGuard&) = delete;

 private:
  ByteRangeLock& lock_;
  std::uint64_t offset_;
  std::uint64_t length_;
};

// A claim on one byte of a folder that one open file at a time holds, in this process or
// another, until release() or the object goes (or its process ends). Unlike a lock on a
// file in the folder, which can be removed or replaced under its holder, it stays with
// the folder whatever becomes of the folder's entries. A folder opens for reading only,
// which allows shared locks alone: the claim is a shared lock on the byte, taken only
// where no other open file holds one, the look and the take one step under the folder's
// flock, which each claimant holds for those two steps only.
class FolderByteClaim {
 public:
  // True when this object now holds the byte at `offset` of `folder`, false when another
  // open file does; an error when the folder cannot be opened or locked, or its flock
  // stayed held by another claimant for the whole of `bound`. The descriptor is
  // close-on-exec, so programs started from here do not keep the claim.
  Result<bool> tryClaim(const std::string& folder, std::uint64_t offset, std::chrono::milliseconds bound);
  void release() { fd_ = UniqueFd(); }
  bool holds() const { return static_cast<bool>(fd_); }

 private:
  UniqueFd fd_;
};

}  // namespace platform
