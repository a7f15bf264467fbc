#include "platform/fifo_drain.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a draining FIFO is looked at again: a reader's read does not wake a writer
// that waits for the FIFO to empty.
constexpr milliseconds kDrainPoll{10};

// A FIFO's buffer when the system does not say.
constexpr int kDefaultFifoCapacity = 64 * 1024;

Error takeBackError(int error) {
  return {std::string("cannot take bytes back out of the FIFO: ") + std::strerror(error)};
}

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

Result<std::size_t> TakeBackFifo(int fd) {
  // Most often the reader took everything: the FIFO is not opened again for nothing (nor
  // refused, where this process may write the FIFO but not read it).
  if (int unread = 0; ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0) return std::size_t{0};
  // A write end cannot be read: the process's link to it opens a read end of the same
  // FIFO, even where its name now names another file or none.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int readEnd = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (readEnd < 0) return takeBackError(errno);
  // A buffer as large as the FIFO's takes all it holds in one read, most often before a
  // reader at the same moment takes any more.
  const int capacity = ::fcntl(readEnd, F_GETPIPE_SZ);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(capacity > 0 ? capacity : kDefaultFifoCapacity));
  std::size_t taken = 0;
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(readEnd, buffer.data(), buffer.size());
    if (got > 0) {
      taken += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN: nothing is left (the caller's write end keeps the FIFO from its end of file).
    if (got < 0 && errno != EAGAIN) error = errno;
    break;
  }
  ::close(readEnd);
  if (error != 0) return takeBackError(error);
  return taken;
}

}  // namespace platform
