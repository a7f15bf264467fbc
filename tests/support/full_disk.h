#pragma once
// A full disk for the length of a scope: the process can write into no regular file
// (RLIMIT_FSIZE at 0, and SIGXFSZ ignored, so that such a write fails with EFBIG instead
// of ending the process). Both are put back when the scope ends.

#include <signal.h>
#include <sys/resource.h>

namespace test_support {

class FullDisk {
 public:
  FullDisk() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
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
