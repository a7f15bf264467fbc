#include "drivers/tundra_driver/belt_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "drivers/tundra_driver/port_settings.h"
#include "foundation/log/debug_log.h"

namespace tundra {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kAtHome = '2';
constexpr std::uint8_t kNotAtHome = '3';
constexpr std::uint8_t kGoHome[] = {'A', 'A', 'A', 'A', 'A'};

int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

enum class Readiness { Ready, TimedOut, Failed };

// Waits for `events` on the descriptor until the deadline.
Readiness waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
    if (ready > 0) return (entry.revents & events) != 0 ? Readiness::Ready : Readiness::Failed;
    if (ready == 0) return Readiness::TimedOut;
    if (errno != EINTR) return Readiness::Failed;
  }
}

}  // namespace

platform::Result<SerialPort> SerialPort::open(const std::string& device) {
  platform::UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return platform::Error{"cannot open " + device + ": " + std::strerror(errno)};
  // Not shared: no other process opens it while this one has it.
  if (::ioctl(fd.get(), TIOCEXCL) != 0)
    return platform::Error{"cannot claim " + device + ": " + std::strerror(errno)};

  termios settings{};
  if (::tcgetattr(fd.get(), &settings) != 0)
    return platform::Error{device + " is not a serial port: " + std::strerror(errno)};
  ::cfmakeraw(&settings);
  ::cfsetispeed(&settings, B9600);
  ::cfsetospeed(&settings, B9600);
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
    if (waitFor(fd_.get(), POLLOUT, deadline) != Readiness::Ready) return false;
  }
  return true;
}

BeltOutcome MoveBeltToHomePosition(std::string_view model, int copies, int copyIndex, const BeltTimings& timings) {
  LogPrintf("Entering ... MoveBeltToHomePosition\r\n");
  if (copies <= 0 || copyIndex >= copies - 1) return BeltOutcome::NotNeeded;

  const std::string modelName(model);
  LogPrintf("Reading port number (%s)\r\n", modelName.c_str());
  const int number = BeltPortNumber(model);
  if (number <= 0) return BeltOutcome::NoPort;
  LogPrintf("hCom: COM number %d\r\n", number);
  platform::Result<SerialPort> opened = SerialPort::open(SerialDevicePath(number));
  if (!opened) {
    LogPrintf("hCom: %s\r\n", opened.error().c_str());
    return BeltOutcome::NoPort;
  }
  SerialPort& port = *opened;
  LogPrintf("hCom: 0x%X\r\n", static_cast<unsigned>(port.fd()));

  // The controller answers with its state; other bytes before it are passed over, but
  // only for a while: a device that talks without ever giving a state is no controller.
  const Clock::time_point answerDeadline = Clock::now() + timings.homeTimeout;
  std::uint8_t state = 0;
  do {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(answerDeadline - Clock::now());
    if (left.count() <= 0) return BeltOutcome::NoAnswer;
    platform::Result<std::optional<std::uint8_t>> read = port.readByte(std::min(timings.readTimeout, left));
    if (!read || !*read) return BeltOutcome::NoAnswer;
    state = **read;
  } while (state != kAtHome && state != kNotAtHome);
  if (state == kAtHome) return BeltOutcome::AtHome;

  port.write(kGoHome, timings.writeTimeout);
  const Clock::time_point deadline = Clock::now() + timings.homeTimeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    platform::Result<std::optional<std::uint8_t>> read = port.readByte(std::min(timings.readTimeout, left));
    if (!read) break;
    if (*read == kAtHome) return BeltOutcome::SentHome;
  }
  LogPrintf("MoveBeltToHomePosition: the belt did not report its home position\r\n");
  return BeltOutcome::HomeTimeout;
}

}  // namespace tundra
