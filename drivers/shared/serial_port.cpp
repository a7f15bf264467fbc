/*
 * Opens an accessory's serial device raw and non-blocking, then gives each read and write call one
 * deadline, with poll waiting between attempts. waitFor is the shared wait, and readByte and write
 * loop on it until their bytes are through, the deadline passes or the port fails.
 */
#include "drivers/shared/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace driver_shared {
namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // The value is clamped to 0 because a negative poll timeout waits without end; a deadline that
  // has passed makes poll return at once.
  return left > 0 ? static_cast<int>(left) : 0;
}

enum class Readiness { Ready, TimedOut, Failed };

// Waits for `events` on the descriptor until the deadline.
Readiness waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
    // When poll reports the descriptor but not the asked-for event, only error, hang-up or
    // invalid-descriptor flags are set.
    if (ready > 0) return (entry.revents & events) != 0 ? Readiness::Ready : Readiness::Failed;
    if (ready == 0) return Readiness::TimedOut;
    // An interrupted poll is retried with whatever time is left before the deadline.
    if (errno != EINTR) return Readiness::Failed;
  }
}

}  // namespace

platform::Result<SerialPort> SerialPort::open(const std::string& device, int baud) {
  // Any baud other than 38400 opens at 9600.
  const speed_t speed = baud == 38400 ? B38400 : B9600;
  // O_NONBLOCK keeps open from waiting on the modem lines, and it makes read and write return
  // EAGAIN instead of blocking, which the poll loops depend on.
  platform::UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return platform::Error{"cannot open " + device + ": " + std::strerror(errno)};
  // Not shared: no other process opens it while this one has it.
  if (::ioctl(fd.get(), TIOCEXCL) != 0)
    return platform::Error{"cannot claim " + device + ": " + std::strerror(errno)};

  termios settings{};
  if (::tcgetattr(fd.get(), &settings) != 0)
    return platform::Error{device + " is not a serial port: " + std::strerror(errno)};
  ::cfmakeraw(&settings);
  ::cfsetispeed(&settings, speed);
  ::cfsetospeed(&settings, speed);
  // Clears the size, parity, two-stop-bit and hardware flow control bits before CS8 sets eight
  // data bits; CLOCAL ignores the modem lines.
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  settings.c_iflag |= IXON | IXOFF;
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (::tcsetattr(fd.get(), TCSANOW, &settings) != 0)
    return platform::Error{"cannot configure " + device + ": " + std::strerror(errno)};
  return SerialPort(std::move(fd));
}

platform::Result<std::optional<std::uint8_t>> SerialPort::readByte(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    switch (waitFor(fd_.get(), POLLIN, deadline)) {
      case Readiness::TimedOut: return std::optional<std::uint8_t>();
      case Readiness::Failed: return platform::Error{"the serial port has failed or hung up"};
      case Readiness::Ready: break;
    }
    std::uint8_t byte = 0;
    const ssize_t got = ::read(fd_.get(), &byte, 1);
    // NUL bytes are passed over against the same deadline: with a 2000 ms timeout, a NUL at 500 ms
    // followed by '2' at 800 ms returns '2'.
    if (got == 1 && byte != 0) return std::optional<std::uint8_t>(byte);
    if (got == 0) return platform::Error{"the serial port's other end has gone"};
    if (got < 0 && errno != EAGAIN && errno != EINTR)
      return platform::Error{std::string("serial port read: ") + std::strerror(errno)};
  }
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
    if (done < 0 && errno != EAGAIN && errno != EINTR) return false;
    // A full output buffer or a zero-byte write waits for room; on timeout, any bytes already sent
    // stay sent.
    if (waitFor(fd_.get(), POLLOUT, deadline) != Readiness::Ready) return false;
  }
  return true;
}

}  // namespace driver_shared
