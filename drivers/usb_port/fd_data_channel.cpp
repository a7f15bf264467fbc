#include "drivers/usb_port/fd_data_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

platform::Error openError(const std::string& path, int error) {
  return {"cannot open " + path + ": " + std::strerror(error)};
}

UsbWriteOutcome failed(std::size_t written, int error) {
  return {written, UsbWriteResult::Failed, error, std::strerror(error)};
}

// Blocks SIGPIPE on the calling thread while it lives, and swallows the one a write to a
// FIFO without reader raised, so the write reports EPIPE instead of ending the process.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipeOnly_);
    sigaddset(&pipeOnly_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
  }
  ~SigpipeGuard() {
    if (raised_ && !alreadyPending_) {
      const timespec noWait{};
      while (sigtimedwait(&pipeOnly_, nullptr, &noWait) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

  void noteEpipe() { raised_ = true; }

 private:
  sigset_t pipeOnly_;
  sigset_t previous_;
  bool alreadyPending_ = false;
  bool raised_ = false;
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
  return std::unique_ptr<UsbDataChannel>(new FdDataChannel(fd));
}

platform::Result<std::unique_ptr<UsbDataChannel>> FdDataChannel::openFile(const std::string& path, UsbOpenMode mode,
                                                                           milliseconds openTimeout) {
  struct stat info {};
  bool exists = ::stat(path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return openError(path, errno);

  int fd = -1;
  if (exists && S_ISFIFO(info.st_mode)) {
    platform::Result<int> opened = openFifo(path, openTimeout);
    if (!opened) return platform::Error{opened.error()};
    fd = *opened;
  } else if (exists && S_ISCHR(info.st_mode)) {
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  } else {
    int keep = mode == UsbOpenMode::Fresh ? O_TRUNC : O_APPEND;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | keep, 0666);
  }
  if (fd < 0) return openError(path, errno);
  return std::unique_ptr<UsbDataChannel>(new FdDataChannel(fd));
}

FdDataChannel::~FdDataChannel() { ::close(fd_); }

platform::Status FdDataChannel::control(std::uint32_t request, std::uint32_t input) {
  char text[96];
  std::snprintf(text, sizeof text, "device request 0x%X (%u) needs the printers' own USB driver", request, input);
  return platform::Error{text};
}

UsbWriteOutcome FdDataChannel::write(const std::uint8_t* bytes, std::size_t count, milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  SigpipeGuard sigpipe;
  std::size_t written = 0;
  while (written < count) {
    ssize_t n = ::write(fd_, bytes + written, count - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      if (errno == EPIPE) sigpipe.noteEpipe();
      return failed(written, errno);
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

}  // namespace usbport
