/*
 * Opens, uses and accepts TCP connections over non-blocking, close-on-exec sockets. Each wait goes
 * through WaitFor, a poll bounded by one deadline, so connecting, sending and receiving each fail
 * after a quiet spell rather than block. Connect tries each resolved address in turn and keeps the
 * text of the last failure. The listener binds IPv4 only and pairs its socket with an eventfd, so
 * a Stop call ends an Accept that is blocked in poll.
 */
#include "platform/net/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::net {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno when it is called, so it must come before any other call that could change errno.
std::string SystemText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Waits for `events` on one descriptor for at most `timeout`: 1 ready, 0 timed out, -1 error.
int WaitFor(int fd, short events, std::chrono::milliseconds timeout) {
  // The deadline is fixed once, so a poll interrupted by EINTR is retried with the time that is
  // left rather than the whole timeout.
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    // A hang-up or socket error counts as ready, so the caller's send or receive reports the fault
    // itself. Other flags, such as POLLNVAL for a closed descriptor, give -1.
    if (ready > 0) return (entry.revents & (events | POLLHUP | POLLERR)) != 0 ? 1 : -1;
    if (ready == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

void SetResetOnClose(int fd, bool reset) {
  // A linger that is on with a zero time makes close send a reset and drop any queued bytes. A
  // linger that is off restores the ordinary close.
  const linger setting{reset ? 1 : 0, 0};
  (void)::setsockopt(fd, SOL_SOCKET, SO_LINGER, &setting, sizeof setting);
}

// Probing starts after a third of the time without traffic, one probe every sixth; the
// bound on unacknowledged bytes, which also decides when unanswered probes end the
// connection, is the whole time.
Status TcpConnection::SetPeerGoneAfter(std::chrono::seconds within) {
  // The clamp to one day keeps seconds * 1000 inside an int. For example, 60 s gives an idle time
  // of 20 s, an interval of 10 s, (60 - 20) / 10 = 4 probes, and a user timeout of 60000 ms.
  const int seconds = static_cast<int>(std::clamp<long long>(within.count(), 0, 24 * 3600));
  auto set = [this](int level, int name, int value) {
    return ::setsockopt(fd_.get(), level, name, &value, sizeof value) == 0;
  };
  // With 0, keepalive is turned off and TCP_USER_TIMEOUT 0 returns to the system's default.
  const bool watched = seconds > 0;
  bool done = set(SOL_SOCKET, SO_KEEPALIVE, watched ? 1 : 0);
  if (watched) {
    // The floors of 1 matter for short times: with 5 s, the idle time and the interval are both 1
    // s and there are 4 probes.
    const int idle = std::max(1, seconds / 3);
    const int interval = std::max(1, seconds / 6);
    done = done && set(IPPROTO_TCP, TCP_KEEPIDLE, idle) && set(IPPROTO_TCP, TCP_KEEPINTVL, interval) &&
           set(IPPROTO_TCP, TCP_KEEPCNT, std::max(1, (seconds - idle) / interval));
  }
  done = done && set(IPPROTO_TCP, TCP_USER_TIMEOUT, seconds * 1000);
  if (!done) return Error{SystemText("watch the connection's peer")};
  return Status::success();
}

// A reset, or retransmissions that gave up, close the connection under its owner's feet;
// asking the state leaves any pending error for the next receive to report.
bool ConnectionBroken(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  // A state that cannot be read counts as broken; TCP_CLOSE is the state left after a reset or
  // after retransmission gives up.
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return true;
  return info.tcpi_state == TCP_CLOSE;
}

bool TcpConnection::SendAll(std::span<const std::uint8_t> bytes, std::chrono::milliseconds idle) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // Each piece must become writable within `idle`. On a stall or error the call returns false
    // and does not say how much was sent.
    if (WaitFor(fd_.get(), POLLOUT, idle) != 1) return false;
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE. MSG_DONTWAIT keeps a short
    // send from blocking after poll said the socket was writable.
    const ssize_t done = ::send(fd_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (done > 0) sent += static_cast<std::size_t>(done);
    else if (done < 0 && errno != EAGAIN && errno != EINTR) return false;
  }
  return true;
}

Result<std::size_t> TcpConnection::RecvSome(std::span<std::uint8_t> bytes, std::chrono::milliseconds idle) {
  for (;;) {
    const int ready = WaitFor(fd_.get(), POLLIN, idle);
    // A quiet spell is an error. A return of 0 from recv means the peer ended its side, and it
    // reaches the caller as 0.
    if (ready == 0) return Error{"no data for " + std::to_string(idle.count()) + " ms"};
    if (ready < 0) return Error{SystemText("receive")};
    const ssize_t got = ::recv(fd_.get(), bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EAGAIN && errno != EINTR) return Error{SystemText("receive")};
  }
}

Result<bool> TcpConnection::Readable(std::chrono::milliseconds idle) {
  const int ready = WaitFor(fd_.get(), POLLIN, idle);
  if (ready < 0) return Error{SystemText("wait to receive")};
  return ready > 0;
}

bool TcpConnection::RecvAll(std::span<std::uint8_t> bytes, std::chrono::milliseconds idle) {
  std::size_t received = 0;
  while (received < bytes.size()) {
    Result<std::size_t> got = RecvSome(bytes.subspan(received), idle);
    // A 0 here means the peer ended its side before every byte arrived.
    if (!got || *got == 0) return false;
    received += *got;
  }
  return true;
}

Result<TcpConnection> Connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int failed = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); failed != 0)
    return Error{"cannot resolve " + host + ": " + ::gai_strerror(failed)};
  // Frees the address list on every return.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  std::string why = "no address for " + host;
  for (addrinfo* address = found; address != nullptr; address = address->ai_next) {
    // Non-blocking, so connect returns EINPROGRESS and the wait below can be bounded. The timeout
    // applies to each address, so several addresses can take several timeouts.
    UniqueFd fd(::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->ai_protocol));
    if (!fd) {
      why = SystemText("socket");
      continue;
    }
    if (::connect(fd.get(), address->ai_addr, address->ai_addrlen) != 0 && errno != EINPROGRESS) {
      why = SystemText("connect");
      continue;
    }
    if (WaitFor(fd.get(), POLLOUT, timeout) != 1) {
      why = "connect to " + host + ": timed out";
      continue;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // Writability after an EINPROGRESS connect only means the attempt ended; SO_ERROR tells
    // whether it succeeded.
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      why = "connect to " + host + ": " + std::strerror(error != 0 ? error : errno);
      continue;
    }
    return TcpConnection(std::move(fd));
  }
  return Error{why};
}

Result<std::unique_ptr<TcpListener>> TcpListener::Listen(std::uint16_t port, const std::string& address, int backlog) {
  in_addr bound{htonl(INADDR_ANY)};
  // An empty address binds every IPv4 interface.
  if (!address.empty() && ::inet_pton(AF_INET, address.c_str(), &bound) != 1)
    return Error{"not an IPv4 address: " + address};
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket) return Error{SystemText("socket")};
  const int yes = 1;
  ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr = bound;
  local.sin_port = htons(port);
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    return Error{SystemText("bind to port " + std::to_string(port))};
  if (::listen(socket.get(), backlog) != 0) return Error{SystemText("listen")};
  // Reads back the port that was bound, which is the kernel's choice when `port` is 0.
  socklen_t length = sizeof local;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0)
    return Error{SystemText("getsockname")};
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return Error{SystemText("eventfd")};
  return std::unique_ptr<TcpListener>(new TcpListener(std::move(socket), std::move(wake), ntohs(local.sin_port)));
}

Result<std::optional<TcpConnection>> TcpListener::Accept() {
  for (;;) {
    pollfd entries[2] = {{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    if (::poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Error{SystemText("poll")};
    }
    // The wake descriptor is checked first, so Stop wins over a pending connection. Its counter is
    // never read back, so every later Accept also returns empty.
    if (entries[1].revents != 0) return std::optional<TcpConnection>();
    if (entries[0].revents == 0) continue;
    UniqueFd accepted(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (accepted) return std::optional<TcpConnection>(TcpConnection(std::move(accepted)));
    // EAGAIN or ECONNABORTED means the pending connection went away before it was taken, so the
    // wait starts again.
    if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
    return Error{SystemText("accept")};
  }
}

void TcpListener::Stop() {
  // An eventfd write must be an 8-byte value, which is added to its counter.
  const std::uint64_t one = 1;
  (void)::write(wake_.get(), &one, sizeof one);
}

}  // namespace platform::net
