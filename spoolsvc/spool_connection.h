#pragma once
// One connection of the spool command server, served on its own thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/net/tcp_socket.h"
#include "spoolsvc/spool_server.h"

namespace spoolsvc {

struct SpoolServer::Shared {
  SpoolServerOptions options;
  mutable std::atomic<std::uint32_t> jobIdCounter{0};  // code 5, for the life of the program
  std::atomic<bool> stopping{false};

  void Log(const std::string& line) const {
    if (options.log) options.log(line);
  }
};

// Serves the connection until it ends; the caller closes it.
void ServeSpoolConnection(platform::net::TcpConnection& connection, const SpoolServer::Shared& shared);

// The text of a new job id: "%010d%05d" of the time and the counter modulo 100000.
std::string JobIdText(std::int64_t nowSeconds, std::uint32_t counter);

}  // namespace spoolsvc
