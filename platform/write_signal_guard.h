#pragma once
// Writes to a pipe, a FIFO or a file raise a signal as well as their error: SIGPIPE when
// the reader has gone, SIGXFSZ past the file-size limit. Either would end the process.
// While a WriteSignalGuard lives, both are blocked on the calling thread (the kernel sends
// them to the thread that wrote), so the write reports EPIPE or EFBIG; the signal a write
// raised is taken before the mask is restored, or it would be delivered then.

#include <signal.h>

#include <array>

namespace platform {

class WriteSignalGuard {
 public:
  WriteSignalGuard();
  ~WriteSignalGuard();
  WriteSignalGuard(const WriteSignalGuard&) = delete;
  WriteSignalGuard& operator=(const WriteSignalGuard&) = delete;

  // Tells the guard a write failed with `error`, so that the signal it raised is taken.
  void noteError(int error);

 private:
  struct Watched {
    int signal;
    int error;
    bool pendingBefore = false;  // a signal of someone else's, left for its owner
    bool raised = false;
  };
  std::array<Watched, 2> watched_;
  sigset_t previous_;
};

}  // namespace platform
