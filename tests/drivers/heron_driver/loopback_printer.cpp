/*
 * Runs a fake printer on one thread over loopback. The constructor opens a listener on an
 * ephemeral port and two pipes, then starts `Serve`. `Serve` accepts one connection at a time,
 * hands it to `Receive`, and stores the result under the mutex once it is closed. `Receive`
 * optionally answers the two LPD commands, then reads data until end or reset, counting bytes
 * across all connections in `taken_`. The stop pipe ends both `Serve` and any wait in
 * `AwaitReadOn`; the read-on pipe releases a stopped printer.
 */
#include "tests/drivers/heron_driver/loopback_printer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace heron_test {
namespace {

// `receiveBuffer`: the accepted connections' receive buffer, 0 for the system's.
int Listen(int& port, int receiveBuffer = 0) {
  // The buffer size is set before `listen`, so accepted sockets inherit it.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0 is left in the address, so the system picks a free port, which `getsockname` then reads
  // back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return -1;
  port = ntohs(address.sin_port);
  return fd;
}

// Reads one byte; -1 at the end of the connection.
int ReadByte(int fd) {
  std::uint8_t byte = 0;
  for (;;) {
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    if (got == 1) return byte;
    // Only EINTR is retried. An orderly close (0) and any other error both give -1.
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

std::string ReadLine(int fd) {
  std::string line;
  // The newline is dropped. A connection that ends mid-line returns what was read so far.
  for (int byte = ReadByte(fd); byte >= 0 && byte != '\n'; byte = ReadByte(fd)) line += static_cast<char>(byte);
  return line;
}

}  // namespace

LoopbackPrinter::LoopbackPrinter(Kind kind, std::uint8_t answer, std::size_t dropAfter, Drop drop)
    : kind_(kind), answer_(answer), dropAfter_(dropAfter), drop_(drop) {
  // A small receive buffer is used only when a drop limit is set, so bytes the printer will not
  // read stay with the sender.
  listener_ = Listen(port_, dropAfter == SIZE_MAX ? 0 : 4096);
  if (::pipe(stopPipe_) != 0) stopPipe_[0] = stopPipe_[1] = -1;
  if (::pipe(readOnPipe_) != 0) readOnPipe_[0] = readOnPipe_[1] = -1;
  thread_ = std::thread([this] { Serve(); });
}

LoopbackPrinter::~LoopbackPrinter() {
  // The stop byte wakes the poll in `Serve` or in `AwaitReadOn`, so `join` cannot block forever.
  const char stop = 1;
  (void)::write(stopPipe_[1], &stop, 1);
  thread_.join();
  ::close(listener_);
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
  ::close(readOnPipe_[0]);
  ::close(readOnPipe_[1]);
}

void LoopbackPrinter::ReadOn() {
  const char readOn = 1;
  (void)::write(readOnPipe_[1], &readOn, 1);
}

bool LoopbackPrinter::AwaitReadOn() {
  pollfd told[2] = {{stopPipe_[0], POLLIN, 0}, {readOnPipe_[0], POLLIN, 0}};
  while (::poll(told, 2, -1) < 0 && errno == EINTR) {
  }
  // A stop wins even if read-on was also signalled.
  return told[0].revents == 0 && told[1].revents != 0;
}

std::vector<ReceivedConnection> LoopbackPrinter::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

ReceivedConnection LoopbackPrinter::Receive(int fd) {
  ReceivedConnection connection;
  if (kind_ == Kind::kLpd) {
    // LPD: anything other than command byte 2 ends the connection with nothing recorded.
    if (ReadByte(fd) != 2) return connection;
    connection.queue = ReadLine(fd);
    (void)::send(fd, &answer_, 1, MSG_NOSIGNAL);
    // A nonzero answer refuses the job, so no data-file command or data is read.
    if (answer_ != 0 || ReadByte(fd) != 3) return connection;
    connection.dataFileLine = ReadLine(fd);
    (void)::send(fd, &answer_, 1, MSG_NOSIGNAL);
  }
  std::uint8_t buffer[65536];
  for (;;) {
    // After the limit is reached, `readingOn_` stays true once set, so later connections are read
    // to their end.
    if (!readingOn_ && taken_ >= dropAfter_) {
      if (drop_ == Drop::kClose) return connection;
      stopped_ = true;
      if (!AwaitReadOn()) return connection;
      stopped_ = false;
      readingOn_ = true;
    }
    // The read is capped so that `taken_` lands exactly on `dropAfter_`. For example, with a limit
    // of 10000 and 9000 taken, at most 1000 bytes are read.
    const std::size_t room = readingOn_ ? sizeof buffer : std::min(sizeof buffer, dropAfter_ - taken_);
    const ssize_t got = ::recv(fd, buffer, room, 0);
    if (got < 0 && errno == EINTR) continue;
    // The system hands over what came before a reset, then the reset.
    connection.reset = got < 0 && errno == ECONNRESET;
    if (got <= 0) return connection;
    connection.data.insert(connection.data.end(), buffer, buffer + got);
    taken_ += static_cast<std::size_t>(got);
  }
}

void LoopbackPrinter::Serve() {
  for (;;) {
    pollfd ready[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A stop request ends the loop before any further accept.
    if (ready[1].revents != 0) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ReceivedConnection connection = Receive(fd);
    ::close(fd);
    std::lock_guard lock(mutex_);
    connections_.push_back(std::move(connection));
  }
}

int UnusedLoopbackPort() {
  int port = 0;
  const int fd = Listen(port);
  ::close(fd);  // closed: connections to it are refused
  return port;
}

}  // namespace heron_test
