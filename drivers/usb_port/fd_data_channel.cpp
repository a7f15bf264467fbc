#include "drivers/usb_port/fd_data_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "foundation/log/debug_log.h"
#include "platform/fifo_drain.h"
#include "platform/port_opening.h"
#include "platform/write_errors.h"
#include "platform/write_signal_guard.h"

namespace usbport {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a FIFO without a reader is tried again.
constexpr milliseconds kFifoRetry{20};

platform::Error openError(const std::string& path, int error) {
  return {"cannot open " + path + ": " + std::strerror(error)};
}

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
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  }
  if (fd < 0) return openError(path, errno);
  std::unique_ptr<UsbDataChannel> channel(new FdDataChannel(fd, kind));
  // A job's open empties a file and takes back what a print server killed mid-page left in
  // a FIFO; one opened again mid-page goes on after what the port holds of the page.
  const platform::Result<std::string> said = platform::ReadyOpenedPort(
      fd, mode == UsbOpenMode::Fresh ? platform::PortOpening::kForAJob : platform::PortOpening::kMidPage, path);
  if (!said) return platform::Error{said.error()};
  if (!said->empty()) LogPrintf("%s\n", said->c_str());
  return channel;
}

FdDataChannel::~FdDataChannel() { ::close(fd_); }

platform::Status FdDataChannel::control(std::uint32_t request, std::uint32_t input) {
  char text[96];
  std::snprintf(text, sizeof text, "device request 0x%X (%u) needs the printers' own USB driver", request, input);
  return platform::Error{text};
}

UsbWriteOutcome FdDataChannel::failed(std::size_t written, int error) const {
  // A FIFO's reader that left threw away what it had not read: opened again, the port
  // would hand a new reader the rest of a page with a hole in it.
  const bool readerLeft = kind_ == Kind::Fifo && error == EPIPE;
  const bool lasting = platform::IsNoRoomError(error) || readerLeft || (kind_ == Kind::RegularFile && error == EIO);
  return {written, lasting ? UsbWriteResult::Lasting : UsbWriteResult::Failed, error, std::strerror(error)};
}

UsbWriteOutcome FdDataChannel::write(const std::uint8_t* bytes, std::size_t count, milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  platform::WriteSignalGuard signals;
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
  const platform::FifoDrain drained = platform::DrainFifo(fd_, timeout);
  switch (drained.end) {
    case platform::FifoDrain::End::Drained:
      return {drained.taken, UsbWriteResult::Done, 0, {}};
    case platform::FifoDrain::End::TimedOut:
      return {drained.taken, UsbWriteResult::Timeout, 0, {}};
    case platform::FifoDrain::End::ReaderGone:
      return {drained.taken, UsbWriteResult::Lasting, EPIPE, std::strerror(EPIPE)};
    case platform::FifoDrain::End::Failed:
      break;
  }
  return failed(drained.taken, drained.error);
}

platform::Result<std::size_t> FdDataChannel::takeBack() {
  if (kind_ != Kind::Fifo) return UsbDataChannel::takeBack();
  return platform::TakeBackFifo(fd_);
}

}  // namespace usbport
