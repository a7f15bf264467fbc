#pragma once
// A TCP connection to the printer over IPv4 in which every connect, send and receive has
// a time-out, so a printer that stops answering ends the wait with an error rather than
// blocking the print server.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "platform/net/tcp_socket.h"
#include "platform/result.h"
#include "platform/unique_fd.h"

namespace dune {

struct SocketTimings {
  std::chrono::milliseconds connect{5000};
  // The longest pause in the printer's answer.
  std::chrono::milliseconds receive{10000};
  // The longest time the printer may take no bytes while a block is sent.
  std::chrono::milliseconds send{60000};
};

// The IPv4 address of a host: a dotted address as it is, a name resolved; an empty host
// is this computer's own host name. Fails with "Host not found".
platform::Result<in_addr> ResolvePrinterHost(const std::string& host);

// "a.b.c.d" of an address.
std::string DottedAddress(in_addr address);

enum class ConnectOutcome { kConnected, kRefused, kFailed };

class PrinterSocket {
 public:
  PrinterSocket() = default;
  // A stream socket that is connected already (one end of a socket pair stands in for
  // the printer when its answers are tried out without one).
  explicit PrinterSocket(platform::UniqueFd connected) : connection_(std::move(connected)) {}

  // Connects to `port` of `address`; the outcome tells a refused connection (no one
  // listens) from any other failure, whose reason goes into `why`.
  ConnectOutcome connect(in_addr address, std::uint16_t port, std::chrono::milliseconds timeout, std::string& why);

  bool connected() const { return connection_.open(); }
  void close() { connection_.close(); }
  // Whether the connection ends with a reset, dropping what the printer has not taken,
  // rather than in order when it is closed or this process ends.
  void setResetOnClose(bool reset) { connection_.SetResetOnClose(reset); }

  // Sends every byte; fails when the peer has gone or took nothing for `idle`, or when
  // `cancel` was set (checked at least every 200 ms).
  platform::Status sendAll(std::span<const std::uint8_t> bytes, std::chrono::milliseconds idle,
                           const std::atomic<bool>* cancel = nullptr);
  // Receives exactly bytes.size() bytes; fails when the peer closed or sent nothing for
  // `idle`.
  platform::Status receiveExact(std::span<std::uint8_t> bytes, std::chrono::milliseconds idle);
  // Waits until the printer has acknowledged every byte sent, as a send leaves the last
  // ones in this side's queue; fails when it took none for `idle` or the connection broke.
  // (On a local socket pair the peer acknowledges a byte only by reading it.)
  platform::Status awaitDelivery(std::chrono::milliseconds idle);
  // Whether the printer has acknowledged every byte sent, as the connection says now;
  // never once the connection was reset or failed (a reset empties the queue).
  bool allAcknowledged() const;

 private:
  platform::net::TcpConnection connection_;
};

}  // namespace dune
