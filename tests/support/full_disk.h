#pragma once
// A full disk for the length of a scope: the process can write no regular file past
// `room` bytes, by default none at all (RLIMIT_FSIZE, and SIGXFSZ ignored, so that such a
// write fails with EFBIG instead of ending the process). Both are put back when the scope
// ends.

#include <signal.h>
#include <sys/resource.h>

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

}  // namespace test_support
