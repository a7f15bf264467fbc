#pragma once
// A full disk for the length of a scope, in two kinds.
//
// FullDisk: the process can write no regular file past `room` bytes, by default none at
// all (RLIMIT_FSIZE, and SIGXFSZ ignored, so that such a write fails with EFBIG instead of
// ending the process). Both are put back when the scope ends. A file-size limit also
// refuses writes over a file's own bytes past the limit, which a full disk allows.
//
// SmallFileSystem: a real file system of a few pages (tmpfs) mounted over a folder, filled
// to leave a chosen room: writes that need a new block fail with ENOSPC, writes over a
// file's own bytes go through, for every process that writes there.

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/thread_mounts.h"

namespace test_support {

class FullDisk {
 public:
  explicit FullDisk(rlim_t room = 0) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = room;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

// The tmpfs is mounted in a mount namespace of the calling thread's own
// (thread_mounts.h), so that no other process of the machine sees it; the programs this
// thread starts afterwards do. Where it cannot be mounted, failure() says why, for the
// test to skip with.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::filesystem::path& folder, std::uintmax_t bytes) : folder_(folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    failure_ = ThreadMountsFailure();
    if (!failure_.empty()) return;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      failure_ = "cannot mount a tmpfs over " + folder_.string() + ": " + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  // Empty once the file system is mounted.
  const std::string& failure() const { return failure_; }

  std::uintmax_t freeBytes() const {
    struct statvfs status {};
    if (::statvfs(folder_.c_str(), &status) != 0) return 0;
    return static_cast<std::uintmax_t>(status.f_bavail) * status.f_frsize;
  }

  // Grows or shrinks a filler file so that `room` bytes stay free (whole pages: a page
  // is the file system's block). False when that room cannot be made.
  bool leaveRoom(std::uintmax_t room) {
    const std::filesystem::path filler = folder_ / ".filler";
    const int fd = ::open(filler.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const std::uintmax_t free = freeBytes();
    bool done = false;
    if (free >= room) {
      done = free == room || ::fallocate(fd, 0, size, static_cast<off_t>(free - room)) == 0;
    } else if (room - free <= static_cast<std::uintmax_t>(size)) {
      done = ::ftruncate(fd, size - static_cast<off_t>(room - free)) == 0;
    }
    ::close(fd);
    return done && freeBytes() == room;
  }

 private:
  std::filesystem::path folder_;
  std::string failure_;
  bool mounted_ = false;
};

}  // namespace test_support
