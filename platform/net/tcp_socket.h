#pragma once
// TCP sockets as the network services use them: a listener on a port of the IPv4
// wildcard address (port 0 takes a free one, which port() then reports) whose accept can
// be woken by a stop from another thread, and a connection whose every send and receive
// gives up after an idle time-out. Sends never raise SIGPIPE on a closed peer.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace platform::net {

// TcpConnection's SetResetOnClose and Broken for a connection held as a bare descriptor.
void SetResetOnClose(int fd, bool reset);
bool ConnectionBroken(int fd);

class TcpConnection {
 public:
  TcpConnection() = default;
  explicit TcpConnection(UniqueFd fd) : fd_(std::move(fd)) {}

  bool open() const { return static_cast<bool>(fd_); }
  int fd() const { return fd_.get(); }
  void close() { fd_ = UniqueFd(); }

  // Whether the connection ends with a reset, rather than in order, when it is closed or
  // this process ends: the peer then learns that what it sent was not taken, whatever
  // this side still held unsent or unread.
  void SetResetOnClose(bool reset) { net::SetResetOnClose(fd_.get(), reset); }
  // Has the system watch for a peer whose host went away without a word (switched off,
  // cut off the network), which sends no reset: a connection that carries nothing is
  // probed (keep-alive), and one whose probes or sent bytes stay unacknowledged for about
  // `within` ends with an error that the next receive or send reports. Zero lifts the
  // watch (the system's defaults: no probes, retransmissions for many minutes).
  Status SetPeerGoneAfter(std::chrono::seconds within);
  // Whether the peer reset the connection or it failed. Bytes that came before may still
  // be read, but the peer gave the connection up.
  bool Broken() const { return ConnectionBroken(fd_.get()); }

  // Sends every byte; false when the peer is gone, an error happened or no byte could be
  // sent for `idle`.
  bool SendAll(std::span<const std::uint8_t> bytes, std::chrono::milliseconds idle);
  // Receives exactly bytes.size() bytes; false when the peer closed first, an error
  // happened or no byte came for `idle`.
  bool RecvAll(std::span<std::uint8_t> bytes, std::chrono::milliseconds idle);
  // Receives what has come, at most bytes.size(), waiting up to `idle` for the first
  // byte: the count, 0 when the peer closed, or an error (a time-out included).
  Result<std::size_t> RecvSome(std::span<std::uint8_t> bytes, std::chrono::milliseconds idle);
  // Waits up to `idle` until a receive would not block (bytes, the peer's end or an error
  // to read): true then, false when nothing came; an error when the wait itself failed.
  Result<bool> Readable(std::chrono::milliseconds idle);

 private:
  UniqueFd fd_;
};

// Connects to host:port (a numeric address or a name), giving up after `timeout`.
Result<TcpConnection> Connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);

class TcpListener {
 public:
  // Listens on the IPv4 wildcard address, or on the numeric IPv4 `address` when one is
  // given, with address reuse. `backlog` connections may wait for their accept; the
  // system caps it (net.core.somaxconn). Peers beyond it see their connects go unanswered
  // and retried only after a second or more.
  static Result<std::unique_ptr<TcpListener>> Listen(std::uint16_t port, const std::string& address = {},
                                                     int backlog = 5);

  std::uint16_t port() const { return port_; }

  // Waits for the next connection; nothing once Stop() was called (also when it was
  // called before), or an error when accepting failed.
  Result<std::optional<TcpConnection>> Accept();
  // Wakes a waiting Accept and makes every later one return at once. Any thread.
  void Stop();

 private:
  TcpListener(UniqueFd socket, UniqueFd wake, std::uint16_t port)
      : socket_(std::move(socket)), wake_(std::move(wake)), port_(port) {}

  UniqueFd socket_;
  UniqueFd wake_;  // an eventfd that Stop() makes readable
  std::uint16_t port_;
};

}  // namespace platform::net
