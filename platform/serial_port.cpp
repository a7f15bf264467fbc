/*
 * Opens a tty in raw mode and moves bytes over it with deadlines taken from a steady clock. open
 * claims the device with TIOCEXCL; the destructor and the move assignment give the claim back
 * through releaseClaim before the descriptor goes. The descriptor stays non-blocking: read and
 * write try the system call and, when it would block, wait in waitFor through poll until a
 * deadline, so every call ends within its time-out. readByte is read with a one-byte span, and
 * read removes NUL bytes in place.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0, because a negative poll time-out would wait without end.
int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

enum class Readiness { Ready, TimedOut, Failed };

// Waits for `events` on the descriptor until the deadline.
Readiness waitFor(int fd, short events, Clock::time_point deadline) {
  // Retries on EINTR with the time left recomputed from the fixed deadline, so signals do not
  // lengthen the wait.
  for (;;) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
    // Ready with none of the asked events, for example only POLLERR or POLLHUP, counts as Failed.
    if (ready > 0) return (entry.revents & events) != 0 ? Readiness::Ready : Readiness::Failed;
    if (ready == 0) return Readiness::TimedOut;
    if (errno != EINTR) return Readiness::Failed;
  }
}

}  // namespace

Result<SerialPort> SerialPort::open(const std::string& device, int baud) {
  // Any rate other than 38400 gets 9600; 19200, for example, opens at 9600.
  const speed_t speed = baud == 38400 ? B38400 : B9600;
  UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return Error{"cannot open " + device + ": " + std::strerror(errno)};
  // Not shared: no other process opens it while this one has it.
  if (::ioctl(fd.get(), TIOCEXCL) != 0) return Error{"cannot claim " + device + ": " + std::strerror(errno)};
  // Wrapped before configuration so that an error return below still runs the destructor and
  // releases the exclusive claim.
  SerialPort port(std::move(fd));

  termios settings{};
  // Fails, for example with ENOTTY, when the device is not a terminal.
  if (::tcgetattr(port.fd(), &settings) != 0)
    return Error{device + " is not a serial port: " + std::strerror(errno)};
  ::cfmakeraw(&settings);
  ::cfsetispeed(&settings, speed);
  ::cfsetospeed(&settings, speed);
  // Eight data bits, no parity, one stop bit, no RTS/CTS; CLOCAL ignores the modem lines and CREAD
  // enables the receiver.
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  // IXON, which cfmakeraw clears, is set again together with IXOFF for XON/XOFF both ways.
  settings.c_iflag |= IXON | IXOFF;
  // A read returns at once with what is there; all waiting is done by poll.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (::tcsetattr(port.fd(), TCSANOW, &settings) != 0)
    return Error{"cannot configure " + device + ": " + std::strerror(errno)};
  return port;
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  // Without this guard a self-move would release the claim on its own descriptor.
  if (this != &other) {
    releaseClaim();
    fd_ = std::move(other.fd_);
  }
  return *this;
}

SerialPort::~SerialPort() { releaseClaim(); }

// The claim lives on the device, not on the descriptor: without this the next open of the
// same device would fail while anything else (a simulator, a getty) still holds it.
void SerialPort::releaseClaim() {
  if (fd_) (void)::ioctl(fd_.get(), TIOCNXCL);
}

Result<std::optional<std::uint8_t>> SerialPort::readByte(std::chrono::milliseconds timeout) {
  std::uint8_t byte = 0;
  Result<std::size_t> got = read(std::span(&byte, 1), timeout, timeout);
  if (!got) return Error{got.error()};
  return *got == 1 ? std::optional<std::uint8_t>(byte) : std::nullopt;
}

Result<std::size_t> SerialPort::read(std::span<std::uint8_t> into, std::chrono::milliseconds total,
                                     std::chrono::milliseconds interval, std::optional<std::uint8_t> endByte) {
  // Fixed once, so total bounds the whole call however many reads it takes.
  const Clock::time_point end = Clock::now() + total;
  std::size_t stored = 0;
  while (stored < into.size()) {
    // After the first byte the reply ends at the earlier of the total and a silent interval.
    const Clock::time_point deadline = stored == 0 ? end : std::min(end, Clock::now() + interval);
    switch (waitFor(fd_.get(), POLLIN, deadline)) {
      // A time-out is no error: the bytes stored so far are returned, 0 when none came.
      case Readiness::TimedOut: return stored;
      case Readiness::Failed: return Error{"the serial port has failed or hung up"};
      case Readiness::Ready: break;
    }
    // Looking for an end byte, take one byte at a time so nothing after it is consumed.
    const std::size_t ask = endByte ? 1 : into.size() - stored;
    const ssize_t got = ::read(fd_.get(), into.data() + stored, ask);
    if (got == 0) return Error{"the serial port's other end has gone"};
    if (got < 0) {
      // A readiness that yields no data goes back to poll with a fresh deadline.
      if (errno == EAGAIN || errno == EINTR) continue;
      return Error{std::string("serial port read: ") + std::strerror(errno)};
    }
    const auto first = into.begin() + static_cast<std::ptrdiff_t>(stored);
    // With 'A', 0, 'B', 0 read, two bytes are kept; a read of only NULs stores nothing and the
    // wait goes on.
    const auto last = std::remove(first, first + got, std::uint8_t{0});
    stored += static_cast<std::size_t>(last - first);
    if (endByte && stored > 0 && into[stored - 1] == *endByte) break;
  }
  return stored;
}

bool SerialPort::write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t done = ::write(fd_.get(), bytes.data() + sent, bytes.size() - sent);
    if (done > 0) {
      sent += static_cast<std::size_t>(done);
      continue;
    }
    // A zero count, EAGAIN or EINTR waits for POLLOUT; any other error fails at once.
    if (done < 0 && errno != EAGAIN && errno != EINTR) return false;
    // A time-out returns false without telling how many bytes were already sent.
    if (waitFor(fd_.get(), POLLOUT, deadline) != Readiness::Ready) return false;
  }
  return true;
}

bool SerialPort::inputPending() const {
  int waiting = 0;
  // A failed ioctl counts as no input waiting.
  return ::ioctl(fd_.get(), FIONREAD, &waiting) == 0 && waiting > 0;
}

Status SerialPort::discardInput() {
  if (::tcflush(fd_.get(), TCIFLUSH) != 0)
    return Error{std::string("cannot empty the serial port's input: ") + std::strerror(errno)};
  return Status::success();
}

}  // namespace platform
