#include "platform/fifo_drain.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a draining FIFO is looked at again: a reader's read does not wake a writer
// that waits for the FIFO to empty.
constexpr milliseconds kDrainPoll{10};

}  // namespace

FifoDrain DrainFifo(int fd, milliseconds idle) {
  Clock::time_point lastProgress = Clock::now();
  int first = 0;
  if (::ioctl(fd, FIONREAD, &first) != 0) return {FifoDrain::End::Failed, 0, errno};
  int unread = first;
  auto taken = [&] { return static_cast<std::size_t>(std::max(first - unread, 0)); };
  while (unread > 0) {
    const auto left = std::chrono::ceil<milliseconds>(lastProgress + idle - Clock::now());
    if (left <= milliseconds::zero()) return {FifoDrain::End::TimedOut, taken(), 0};
    pollfd watch{fd, 0, 0};
    if (::poll(&watch, 1, static_cast<int>(std::min(left, kDrainPoll).count())) < 0 && errno != EINTR)
      return {FifoDrain::End::Failed, taken(), errno};
    const int before = unread;
    if (::ioctl(fd, FIONREAD, &unread) != 0) return {FifoDrain::End::Failed, taken(), errno};
    if (unread < before) lastProgress = Clock::now();
    // POLLERR on a FIFO's write end: no reader has it open any more, and what it left
    // unread reaches no one.
    if (unread > 0 && (watch.revents & POLLERR) != 0) return {FifoDrain::End::ReaderGone, taken(), EPIPE};
  }
  return {FifoDrain::End::Drained, taken(), 0};
}

}  // namespace platform
