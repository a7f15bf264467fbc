/*
 * Holds the TCP link to a printer. ResolvePrinterHost turns the configured host into an IPv4
 * address, and connect opens a non-blocking socket with a time-out. sendAll, receiveExact,
 * awaitDelivery and allAcknowledged then work on that one connection. Every wait goes through
 * WaitFor against a deadline, and connect tells a refused connection apart from other failures.
 */
#include "drivers/dune_driver/printer_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "drivers/dune_driver/dune_queue_texts.h"
#include "platform/net/send_queue.h"
#include "platform/system_error_text.h"

namespace dune {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kCancelCheck{200};

// Waits for `events` on `fd` up to `timeout`: 1 ready, 0 timed out, -1 failed.
int WaitFor(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd entry{fd, events, 0};
  // The deadline is fixed once and the time left is recomputed after each EINTR, so interrupts do
  // not stretch the wait. The time left is clamped to 0 to INT_MAX, so a passed deadline polls
  // once without waiting.
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int waited = ::poll(&entry, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX)));
    if (waited >= 0) return waited > 0 ? 1 : 0;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

// An empty host means this computer, so its own name is resolved instead. A dotted IPv4 literal is
// taken as it is; otherwise only IPv4 stream results are asked for, and the first one is used.
platform::Result<in_addr> ResolvePrinterHost(const std::string& host) {
  std::string name = host;
  if (name.empty()) {
    std::array<char, 256> own{};
    // The buffer is zeroed and gethostname gets one byte less than its size, so the name stays
    // NUL-terminated even if it is cut.
    if (::gethostname(own.data(), own.size() - 1) != 0) return platform::Error{std::string(kHostNotFoundText)};
    name = own.data();
  }
  in_addr address{};
  if (::inet_pton(AF_INET, name.c_str(), &address) == 1) return address;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    return platform::Error{std::string(kHostNotFoundText)};
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return address;
}

std::string DottedAddress(in_addr address) {
  std::array<char, INET_ADDRSTRLEN> text{};
  ::inet_ntop(AF_INET, &address, text.data(), text.size());
  return text.data();
}

ConnectOutcome PrinterSocket::connect(in_addr address, std::uint16_t port, std::chrono::milliseconds timeout,
                                      std::string& why) {
  // Any earlier connection is dropped first, and connection_ is set only on success, so a failed
  // connect leaves it closed.
  close();
  platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) {
    why = platform::systemError("socket", errno);
    return ConnectOutcome::kFailed;
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr = address;
  int error = 0;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    error = errno;
    // A non-blocking connect normally reports EINPROGRESS. Writability within the time-out marks
    // the end of the attempt, and SO_ERROR then holds its real result, 0 on success.
    if (error == EINPROGRESS) {
      const int ready = WaitFor(fd.get(), POLLOUT, timeout);
      if (ready <= 0) {
        why = ready == 0 ? "connect: timed out" : platform::systemError("poll", errno);
        return ConnectOutcome::kFailed;
      }
      socklen_t length = sizeof error;
      if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    }
  }
  if (error != 0) {
    why = platform::systemError("connect", error);
    // ECONNREFUSED gives kRefused whether it came at once or after the wait. For example, a host
    // that is reached with nothing listening on the port gives kRefused.
    return error == ECONNREFUSED ? ConnectOutcome::kRefused : ConnectOutcome::kFailed;
  }
  connection_ = platform::net::TcpConnection(std::move(fd));
  return ConnectOutcome::kConnected;
}

platform::Status PrinterSocket::sendAll(std::span<const std::uint8_t> bytes, std::chrono::milliseconds idle,
                                        const std::atomic<bool>* cancel) {
  if (!connection_.open()) return platform::Error{"send: not connected"};
  Clock::time_point lastProgress = Clock::now();
  while (!bytes.empty()) {
    // The flag is checked before each send and after each wait of at most 200 ms, so a cancel
    // takes effect within about that time.
    if (cancel != nullptr && cancel->load()) return platform::Error{"send: cancelled"};
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE.
    const ssize_t sent = ::send(connection_.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(sent));
      lastProgress = Clock::now();
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return platform::Error{platform::systemError("send", errno)};
    // The idle time counts from the last byte sent, not from the start. For example, with 5 s a
    // printer that takes some bytes every 4 s never times out.
    if (Clock::now() - lastProgress >= idle) return platform::Error{"send: the printer takes no data"};
    if (WaitFor(connection_.fd(), POLLOUT, kCancelCheck) < 0)
      return platform::Error{platform::systemError("poll", errno)};
  }
  return platform::Status::success();
}

platform::Status PrinterSocket::receiveExact(std::span<std::uint8_t> bytes, std::chrono::milliseconds idle) {
  if (!connection_.open()) return platform::Error{"recv: not connected"};
  while (!bytes.empty()) {
    // The idle limit applies to each wait separately, so a slow but steady answer is read in full.
    const int ready = WaitFor(connection_.fd(), POLLIN, idle);
    if (ready == 0) return platform::Error{"recv: the printer does not answer"};
    if (ready < 0) return platform::Error{platform::systemError("poll", errno)};
    const ssize_t got = ::recv(connection_.fd(), bytes.data(), bytes.size(), 0);
    if (got > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) return platform::Error{"recv: the printer closed the connection"};
    // EAGAIN after a ready poll, and EINTR, both just wait again.
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
      return platform::Error{platform::systemError("recv", errno)};
  }
  return platform::Status::success();
}

platform::Status PrinterSocket::awaitDelivery(std::chrono::milliseconds idle) {
  if (!connection_.open()) return platform::Error{"delivery: not connected"};
  // kBroken and any value outside the three cases end in the lost-connection error.
  switch (platform::net::AwaitDelivery(connection_.fd(), idle)) {
    case platform::net::Delivery::kDelivered:
      return platform::Status::success();
    case platform::net::Delivery::kStalled:
      return platform::Error{"delivery: the printer took no data within the time-out"};
    case platform::net::Delivery::kBroken:
      break;
  }
  return platform::Error{"delivery: the connection to the printer was lost"};
}

bool PrinterSocket::allAcknowledged() const {
  return connection_.open() && platform::net::AllAcknowledged(connection_.fd());
}

}  // namespace dune
