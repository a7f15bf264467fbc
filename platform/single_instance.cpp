/*
 * Takes a per-user named lock by opening <tempFolder()>/<name>.lock and putting a non-blocking
 * exclusive flock on it; the open descriptor in fd_ is the object's whole state. Moves hand the
 * descriptor over and leave -1 behind, and release, called by the destructor and by move
 * assignment, unlocks and closes it.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/paths.h"
#include "platform/known_folders.h"

namespace platform {

SingleInstance::SingleInstance(SingleInstance&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SingleInstance& SingleInstance::operator=(SingleInstance&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Result<bool> SingleInstance::tryAcquire(std::string_view name) {
  // Checking the name before building the path keeps the lock file directly in the temp folder.
  if (!isSinglePathComponent(name)) return Error{"\"" + std::string(name) + "\" cannot name a single instance"};
  if (holds()) return Error{"this object already holds a name"};

  Result<std::string> folder = tempFolder();
  if (!folder) return Error{folder.error()};
  const std::string path = joinPath(*folder, std::string(name) + ".lock");

  int fd;
  do {
    // O_NOFOLLOW makes the open fail on a symbolic link in the lock file's place; mode 0600
    // applies only when the file is created.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Error{"cannot open " + path + ": " + std::strerror(errno)};

  int result;
  do {
    // LOCK_NB reports a lock held elsewhere as EWOULDBLOCK at once instead of waiting.
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(fd);
    // Another holder is not an error; the descriptor is already closed, so this object still holds
    // nothing.
    if (error == EWOULDBLOCK) return false;
    return Error{"cannot lock " + path + ": " + std::strerror(error)};
  }
  fd_ = fd;
  return true;
}

void SingleInstance::release() {
  if (fd_ < 0) return;
  // Unlock before closing: a process forked by the holder shares the open file, and the
  // close alone would leave the lock with that copy.
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
