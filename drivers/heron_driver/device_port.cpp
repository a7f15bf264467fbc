#include "drivers/heron_driver/device_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

#include "foundation/log/debug_log.h"
#include "platform/fifo_drain.h"
#include "platform/net/send_queue.h"
#include "platform/net/tcp_socket.h"
#include "platform/port_devices.h"
#include "platform/port_opening.h"
#include "platform/write_errors.h"
#include "platform/write_signal_guard.h"

namespace heron {
namespace {

// Why a write or a page's end failed when the printer stopped taking bytes (logged).
constexpr const char* kNoDataTaken = "the printer took no data within the time-out";
constexpr const char* kNoRoomNow = "the printer takes no data now";

// Waits for `events` on `fd`, or for its error or hang-up, which the next call then
// reports (a FIFO whose reader left has POLLERR, never POLLOUT); false on time-out.
bool WaitFor(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd ready{fd, events, 0};
  for (;;) {
    const int result = ::poll(&ready, 1, static_cast<int>(timeout.count()));
    if (result < 0 && errno == EINTR) continue;
    return result > 0 && (ready.revents & (events | POLLERR | POLLHUP)) != 0;
  }
}

// The port's status lines, or -1 when they cannot be read (not a printer port).
int ParallelStatus(int fd) {
  int status = 0;
  return ::ioctl(fd, LPGETSTATUS, &status) == 0 ? status : -1;
}

}  // namespace

DevicePort::DevicePort(PortSettings settings, bool raw, PortConfig config)
    : settings_(std::move(settings)), raw_(raw), config_(std::move(config)) {}

bool DevicePort::Open(std::string& text) {
  Close();
  error_.clear();
  reason_.clear();
  return settings_.kind == kNetworkPort ? OpenNetwork(text) : OpenParallel(text);
}

bool DevicePort::OpenParallel(std::string& text) {
  const platform::Result<std::string> mapped =
      config_.parallelDevice.empty() ? platform::ParallelDevicePath(1) : config_.parallelDevice;
  if (!mapped) {
    text = mapped.error();
    return false;
  }
  const std::string& device = *mapped;
  // A FIFO opened for reading too would be its own reader: it would open with no program
  // reading it and keep what that program never took. Written only, it opens once a
  // program reads it, and a program that leaves shows.
  struct stat info {};
  const bool fifo = ::stat(device.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
  platform::UniqueFd fd(::open(device.c_str(), (fifo ? O_WRONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    LogPrintf("LPT1 (%s): %s\r\n", device.c_str(), std::strerror(errno));
    text = kUnableToOpenText;
    return false;
  }
  // The first reading clears what an earlier job left; a port whose status cannot be read
  // counts as connected.
  (void)ParallelStatus(fd.get());
  const int status = ParallelStatus(fd.get());
  if (status >= 0 && ((status & LP_PERRORP) == 0 || (status & LP_POUTPA) != 0)) {
    text = kNotConnectedText;
    return false;
  }
  // LPT1 opens once for a job's page: a file it stands for holds that job alone, and a FIFO
  // gives up what a print server killed mid-page left of its page.
  const platform::Result<std::string> said =
      platform::ReadyOpenedPort(fd.get(), platform::PortOpening::kForAJob, "LPT1");
  if (!said) {
    LogPrintf("%s (%s)\r\n", said.error().c_str(), device.c_str());
    text = kUnableToOpenText;
    return false;
  }
  if (!said->empty()) LogPrintf("%s\r\n", said->c_str());
  fd_ = std::move(fd);
  fifo_ = fifo;
  return true;
}

bool DevicePort::OpenNetwork(std::string& text) {
  // "host:port" reaches a printer (or a print server's queue) on another port.
  std::string host = settings_.host;
  int port = raw_ ? config_.rawPort : config_.lpdPort;
  if (const std::size_t colon = host.rfind(':'); colon != std::string::npos) {
    int given = 0;
    const char* first = host.data() + colon + 1;
    const char* last = host.data() + host.size();
    const std::from_chars_result parsed = std::from_chars(first, last, given);
    if (first == last || parsed.ptr != last || given < 1 || given > 65535) {
      text = kHostNotFoundText;
      return false;
    }
    port = given;
    host.resize(colon);
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    text = kHostNotFoundText;
    return false;
  }
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, std::min<std::size_t>(sizeof address, found->ai_addrlen));
  ::freeaddrinfo(found);
  address.sin_port = htons(static_cast<std::uint16_t>(port));

  platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) {
    text = kInvalidSocketText;
    return false;
  }
  int result = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (result != 0 && errno == EINPROGRESS) {
    if (WaitFor(fd.get(), POLLOUT, config_.connectTimeout)) {
      int failure = 0;
      socklen_t length = sizeof failure;
      ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &failure, &length);
      errno = failure;
      result = failure == 0 ? 0 : -1;
    } else {
      errno = ETIMEDOUT;
    }
  }
  if (result != 0) {
    text = errno == ECONNREFUSED ? kWaitingPrinterText : kConnectionFailedText;
    LogPrintf("connect %s: %s\r\n", settings_.host.c_str(), std::strerror(errno));
    return false;
  }
  platform::net::SetResetOnClose(fd.get(), true);
  fd_ = std::move(fd);
  return true;
}

void DevicePort::PrinterTookNoData() {
  error_ = kNoDataTaken;
  LogPrintf("%s: the printer took no data for %lld ms\r\n",
            settings_.kind == kNetworkPort ? settings_.host.c_str() : "LPT1",
            static_cast<long long>(config_.sendTimeout.count()));
}

bool DevicePort::ReadAcknowledgement() {
  std::uint8_t answer = 1;
  if (!WaitFor(fd_.get(), POLLIN, config_.replyTimeout) || ::recv(fd_.get(), &answer, 1, 0) != 1) {
    error_ = "the printer's queue did not answer";
    return false;
  }
  if (answer != 0) {
    error_ = "the printer's queue refused the job";
    return false;
  }
  return true;
}

bool DevicePort::StartPrintJob() {
  sentInPrintJob_ = 0;
  if (!lpd() || !fd_) return true;
  // Receive a printer job for the queue, then a data file of the print job's size named
  // after the time (the queue prints the data it receives).
  const std::string job = "\x02" "AUTO\n";
  const std::string data = "\x03" + std::to_string(config_.printJobSize) + " " +
                           std::to_string(static_cast<std::uint32_t>(std::time(nullptr))) + "\n";
  return SendAll({reinterpret_cast<const std::uint8_t*>(job.data()), job.size()}) && ReadAcknowledgement() &&
         SendAll({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}) && ReadAcknowledgement();
}

bool DevicePort::SendAll(std::span<const std::uint8_t> bytes, bool waitForPrinter) {
  // A FIFO whose reader left, or a file at the size limit, gives its error, not a signal.
  platform::WriteSignalGuard signals;
  while (!bytes.empty()) {
    if (!WaitFor(fd_.get(), POLLOUT, waitForPrinter ? config_.sendTimeout : std::chrono::milliseconds::zero())) {
      if (waitForPrinter)
        PrinterTookNoData();
      else
        error_ = kNoRoomNow;
      return false;
    }
    const ssize_t sent = settings_.kind == kNetworkPort ? ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                                        : ::write(fd_.get(), bytes.data(), bytes.size());
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      const int error = errno;
      signals.noteError(error);
      error_ = std::string("write: ") + std::strerror(error);
      if (platform::IsNoRoomError(error)) reason_ = std::strerror(error);
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(sent));
  }
  return true;
}

bool DevicePort::Write(std::span<const std::uint8_t> bytes) {
  if (!fd_) {
    if (error_.empty()) error_ = "the port is not open";
    return false;
  }
  if (!lpd()) return SendAll(bytes);
  while (!bytes.empty()) {
    if (sentInPrintJob_ >= config_.printJobSize) {
      // The print job is full: the rest goes into a new one on a new connection, once the
      // printer has the whole of this one.
      if (!Drain()) return false;
      std::string text;
      if (!Open(text)) {
        error_ = text;
        return false;
      }
      if (!StartPrintJob()) return false;
    }
    const std::size_t part =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), config_.printJobSize - sentInPrintJob_));
    if (!SendAll(bytes.first(part))) return false;
    sentInPrintJob_ += part;
    bytes = bytes.subspan(part);
  }
  return true;
}

bool DevicePort::WriteWithoutWaiting(std::span<const std::uint8_t> bytes) {
  if (!fd_) {
    if (error_.empty()) error_ = "the port is not open";
    return false;
  }
  // A full print job would first have to be taken whole by the printer.
  if (lpd() && bytes.size() > config_.printJobSize - std::min(sentInPrintJob_, config_.printJobSize)) {
    error_ = "the LPD print job is full";
    return false;
  }
  if (!SendAll(bytes, false)) return false;
  sentInPrintJob_ += bytes.size();
  return true;
}

bool DevicePort::Drain() {
  if (!fd_) return true;
  if (settings_.kind == kNetworkPort) return AwaitAcknowledgement();
  return !fifo_ || AwaitFifoReader();
}

bool DevicePort::AwaitAcknowledgement() {
  switch (platform::net::AwaitDelivery(fd_.get(), config_.sendTimeout)) {
    case platform::net::Delivery::kDelivered:
      return true;
    case platform::net::Delivery::kStalled:
      PrinterTookNoData();
      return false;
    case platform::net::Delivery::kBroken:
      break;
  }
  error_ = "the connection to the printer was lost";
  return false;
}

bool DevicePort::AwaitFifoReader() {
  const platform::FifoDrain drained = platform::DrainFifo(fd_.get(), config_.sendTimeout);
  switch (drained.end) {
    case platform::FifoDrain::End::Drained:
      return true;
    case platform::FifoDrain::End::TimedOut:
      PrinterTookNoData();
      return false;
    case platform::FifoDrain::End::ReaderGone:
    case platform::FifoDrain::End::Failed:
      break;
  }
  error_ = std::string("write: ") + std::strerror(drained.error);
  return false;
}

bool DevicePort::Close() {
  bool nothingLeft = true;
  if (settings_.kind == kNetworkPort && fd_) {
    nothingLeft = platform::net::CloseDroppingUndelivered(std::move(fd_));
    if (!nothingLeft) LogPrintf("%s: reset, the printer had not taken every byte\r\n", settings_.host.c_str());
  } else if (fifo_) {
    nothingLeft = TakeBackFromFifo();
  }
  fd_ = platform::UniqueFd();
  fifo_ = false;
  return nothingLeft;
}

bool DevicePort::TakeBackFromFifo() {
  const platform::Result<std::size_t> takenBack = platform::TakeBackFifo(fd_.get());
  if (!takenBack) {
    LogPrintf("LPT1: %s\r\n", takenBack.error().c_str());
    return false;
  }
  if (*takenBack > 0) LogPrintf("LPT1: %zu bytes the printer had not taken were taken back\r\n", *takenBack);
  return *takenBack == 0;
}

}  // namespace heron
