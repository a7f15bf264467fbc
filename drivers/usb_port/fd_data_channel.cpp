#include "drivers/usb_port/fd_data_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace usbport {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a FIFO without a reader is tried again.
constexpr milliseconds kFifoRetry{20};

// How often a draining FIFO is looked at again: a reader's read does not wake a writer
// that waits for the FIFO to empty.
constexpr milliseconds kDrainPoll{10};

platform::Error openError(const std::string& path, int error) {
  return {"cannot open " + path + ": " + std::strerror(error)};
}

// Blocks SIGPIPE and SIGXFSZ on the calling thread while it lives, and takes the one a
// write raised (a FIFO without reader, a file at the file-size limit), so the write
// reports EPIPE or EFBIG instead of the signal ending the process. The kernel sends both
// to the thread that wrote.
class WriteSignalGuard {
 public:
  WriteSignalGuard() {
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
  ~WriteSignalGuard() {
    for (const Watched& watched : watched_) {
      if (!watched.raised || watched.pendingBefore) continue;
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, watched.signal);
      const timespec noWait{};
      while (sigtimedwait(&only, nullptr, &noWait) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  WriteSignalGuard(const WriteSignalGuard&) = delete;
  WriteSignalGuard& operator=(const WriteSignalGuard&) = delete;

  void noteError(int error) {
    for (Watched& watched : watched_)
      if (watched.error == error) watched.raised = true;
  }

 private:
  struct Watched {
    int signal;
    int error;
    bool pendingBefore = false;
    bool raised = false;
  };
  std::array<Watched, 2> watched_{{{SIGPIPE, EPIPE}, {SIGXFSZ, EFBIG}}};
  sigset_t previous_;
};

platform::Result<int> openFifo(const std::string& path, milliseconds openTimeout) {
  Clock::time_point deadline = Clock::now() + openTimeout;
  for (;;) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno == EINTR) continue;
    // ENXIO: nobody has the FIFO open for reading yet.
    if (errno != ENXIO || Clock::now() >= deadline) return openError(path, errno);
    std::this_thread::sleep_for(kFifoRetry);
  }
}

}  // namespace

platform::Result<std::unique_ptr<UsbDataChannel>> FdDataChannel::openDevice(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return openError(path, errno);
  return std::unique_ptr<UsbDataChannel>(new FdDataChannel(fd, Kind::Device));
}

platform::Result<std::unique_ptr<UsbDataChannel>> FdDataChannel::openFile(const std::string& path, UsbOpenMode mode,
                                                                           milliseconds openTimeout) {
  struct stat info {};
  bool exists = ::stat(path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return openError(path, errno);

  int fd = -1;
  Kind kind = Kind::RegularFile;
  if (exists && S_ISFIFO(info.st_mode)) {
    platform::Result<int> opened = openFifo(path, openTimeout);
    if (!opened) return platform::Error{opened.error()};
    fd = *opened;
    kind = Kind::Fifo;
  } else if (exists && S_ISCHR(info.st_mode)) {
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    kind = Kind::Device;
  } else {
    int keep = mode == UsbOpenMode::Fresh ? O_TRUNC : O_APPEND;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | keep, 0666);
  }
  if (fd < 0) return openError(path, errno);
  return std::unique_ptr<UsbDataChannel>(new FdDataChannel(fd, kind));
}

FdDataChannel::~FdDataChannel() { ::close(fd_); }

platform::Status FdDataChannel::control(std::uint32_t request, std::uint32_t input) {
  char text[96];
  std::snprintf(text, sizeof text, "device request 0x%X (%u) needs the printers' own USB driver", request, input);
  return platform::Error{text};
}

UsbWriteOutcome FdDataChannel::failed(std::size_t written, int error) const {
  const bool noRoom = error == ENOSPC || error == EFBIG || error == EDQUOT;
  const bool lasting = noRoom || (kind_ == Kind::RegularFile && error == EIO);
  return {written, lasting ? UsbWriteResult::Lasting : UsbWriteResult::Failed, error, std::strerror(error)};
}

UsbWriteOutcome FdDataChannel::write(const std::uint8_t* bytes, std::size_t count, milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  WriteSignalGuard signals;
  std::size_t written = 0;
  while (written < count) {
    ssize_t n = ::write(fd_, bytes + written, count - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      const int error = errno;
      signals.noteError(error);
      return failed(written, error);
    }
    // The device takes nothing now: wait until it can, within the attempt's time.
    auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (left <= milliseconds::zero()) return {written, UsbWriteResult::Timeout, 0, {}};
    pollfd ready{fd_, POLLOUT, 0};
    int polled = ::poll(&ready, 1, static_cast<int>(std::min<milliseconds::rep>(left.count(), 60000)));
    if (polled < 0 && errno != EINTR) return failed(written, errno);
  }
  return {written, UsbWriteResult::Done, 0, {}};
}

UsbWriteOutcome FdDataChannel::drain(milliseconds timeout) {
  // A regular file holds its bytes once written, and a device's driver has taken them.
  if (kind_ != Kind::Fifo) return {};
  const Clock::time_point deadline = Clock::now() + timeout;
  int first = 0;
  if (::ioctl(fd_, FIONREAD, &first) != 0) return failed(0, errno);
  int unread = first;
  auto taken = [&] { return static_cast<std::size_t>(std::max(first - unread, 0)); };
  while (unread > 0) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (left <= milliseconds::zero()) return {taken(), UsbWriteResult::Timeout, 0, {}};
    pollfd watch{fd_, 0, 0};
    if (::poll(&watch, 1, static_cast<int>(std::min(left, kDrainPoll).count())) < 0 && errno != EINTR)
      return failed(taken(), errno);
    if (::ioctl(fd_, FIONREAD, &unread) != 0) return failed(taken(), errno);
    // POLLERR on a FIFO's write end: no reader has it open any more, and what it left
    // unread reaches no printer.
    if (unread > 0 && (watch.revents & POLLERR) != 0)
      return {taken(), UsbWriteResult::Lasting, EPIPE, std::strerror(EPIPE)};
  }
  return {taken(), UsbWriteResult::Done, 0, {}};
}

}  // namespace usbport
