#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "platform/system_error_text.h"

namespace platform {
namespace {

Result<struct flock> byteRange(std::uint64_t offset, std::uint64_t length, short type) {
  // A zero length would silently lock everything from `offset` on.
  if (length == 0) return Error{"cannot lock an empty byte range"};
  constexpr auto largestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (offset > largestOffset || length > largestOffset - offset)
    return Error{"byte range " + std::to_string(offset) + "+" + std::to_string(length) +
                 " reaches past the largest file offset"};
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = static_cast<off_t>(length);
  range.l_pid = 0;  // the kernel requires 0 for open-file-description locks
  return range;
}

// One non-blocking attempt; false when another open file holds part of the range.
Result<bool> setLock(int fd, struct flock range) {
  while (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    return Error{std::string("cannot lock a byte range: ") + std::strerror(errno)};
  }
  return true;
}

}  // namespace

ByteRangeLock::ByteRangeLock(int fd, FdOwnership ownership) : fd_(fd), ownership_(ownership) {}

ByteRangeLock::~ByteRangeLock() {
  if (ownership_ == FdOwnership::Own && fd_ >= 0) ::close(fd_);
}

Result<bool> ByteRangeLock::tryLock(std::uint64_t offset, std::uint64_t length) {
  Result<struct flock> range = byteRange(offset, length, F_WRLCK);
  if (!range) return Error{range.error()};
  if (!threadGate_.try_lock()) return false;
  Result<bool> locked = setLock(fd_, *range);
  if (!locked || !*locked) threadGate_.unlock();
  return locked;
}

Result<bool> ByteRangeLock::lockRetrying(std::uint64_t offset, std::uint64_t length,
                                         std::chrono::milliseconds retryInterval,
                                         std::optional<Clock::time_point> deadline) {
  Result<struct flock> range = byteRange(offset, length, F_WRLCK);
  if (!range) return Error{range.error()};
  // A zero interval would spin a core while another process holds the range.
  retryInterval = std::max(retryInterval, std::chrono::milliseconds(1));

  if (!deadline) {
    threadGate_.lock();
  } else if (!threadGate_.try_lock_until(*deadline)) {
    return false;
  }
  for (;;) {
    Result<bool> locked = setLock(fd_, *range);
    if (!locked || *locked) {
      if (!locked) threadGate_.unlock();
      return locked;
    }
    Clock::time_point now = Clock::now();
    if (deadline && now >= *deadline) {
      threadGate_.unlock();
      return false;
    }
    Clock::duration pause = retryInterval;
    if (deadline) pause = std::min(pause, *deadline - now);
    std::this_thread::sleep_for(pause);
  }
}

Status ByteRangeLock::unlock(std::uint64_t offset, std::uint64_t length) {
  Result<struct flock> range = byteRange(offset, length, F_UNLCK);
  if (!range) return Error{range.error()};
  int result;
  do {
    result = ::fcntl(fd_, F_OFD_SETLK, &*range);
  } while (result != 0 && errno == EINTR);
  const int error = errno;
  // The thread gate is released even when the kernel refuses, or no thread could lock again.
  threadGate_.unlock();
  if (result != 0) return Error{std::string("cannot unlock a byte range: ") + std::strerror(error)};
  return Status::success();
}

Result<bool> FolderByteClaim::tryClaim(const std::string& folder, std::uint64_t offset,
                                      std::chrono::milliseconds bound) {
  if (holds()) return Error{"this claim already holds a byte"};
  Result<struct flock> range = byteRange(offset, 1, F_RDLCK);
  if (!range) return Error{range.error()};
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return Error{systemError("cannot open " + folder, errno)};
  // The look and the take as one step: no other claimant looks in between. Claimants
  // hold the flock for a few calls only, so its wait ends long before the bound.
  const ByteRangeLock::Clock::time_point deadline = ByteRangeLock::Clock::now() + bound;
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return Error{systemError("cannot lock " + folder, errno)};
    if (ByteRangeLock::Clock::now() >= deadline) return Error{"the lock of " + folder + " stayed held"};
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asked as a write lock, the look finds any shared lock another open file holds there.
  struct flock other = *range;
  other.l_type = F_WRLCK;
  if (::fcntl(fd.get(), F_OFD_GETLK, &other) != 0) return Error{systemError("cannot lock " + folder, errno)};
  if (other.l_type != F_UNLCK) return false;  // the flock goes with the descriptor
  Result<bool> taken = setLock(fd.get(), *range);
  if (!taken || !*taken) return taken;
  ::flock(fd.get(), LOCK_UN);
  fd_ = std::move(fd);
  return true;
}

}  // namespace platform
