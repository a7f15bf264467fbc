/*
 * The constructor notes which watched signals were already pending, then blocks SIGPIPE and
 * SIGXFSZ on this thread and saves the old mask. noteError marks the signal that belongs to a
 * reported error. The destructor takes each marked signal that was not pending before, then
 * restores the old mask.
 */
#include "platform/write_signal_guard.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace platform {

WriteSignalGuard::WriteSignalGuard() : watched_{{{SIGPIPE, EPIPE}, {SIGXFSZ, EFBIG}}} {
  sigset_t pending;
  sigpending(&pending);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (Watched& watched : watched_) {
    watched.pendingBefore = sigismember(&pending, watched.signal) == 1;
    sigaddset(&blocked, watched.signal);
  }
  pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
}

WriteSignalGuard::~WriteSignalGuard() {
  for (const Watched& watched : watched_) {
    if (!watched.raised || watched.pendingBefore) continue;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, watched.signal);
    const timespec noWait{};
    // A zero timeout returns at once whether or not the signal is pending; only an interrupted
    // wait is tried again.
    while (sigtimedwait(&only, nullptr, &noWait) == -1 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void WriteSignalGuard::noteError(int error) {
  for (Watched& watched : watched_)
    if (watched.error == error) watched.raised = true;
}

}  // namespace platform
