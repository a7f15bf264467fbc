#pragma once
// The spool command server: listens on TCP (port 51470 unless set otherwise) and serves
// each connection on a thread of its own, at most 32 at a time. A connection answers the
// byte-order word, then one command after another until the client closes it, sends
// code 0, 8 or 9, an invalid command, or stays silent too long.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/spool_client/spool_protocol.h"
#include "platform/net/tcp_socket.h"
#include "platform/result.h"
#include "spoolsvc/printer_jobs.h"
#include "spoolsvc/spool_folders.h"

namespace spoolsvc {

struct SpoolServerOptions {
  std::uint16_t port = spool_protocol::kDefaultPort;  // 0 takes a free port
  std::string listenAddress;                          // a numeric IPv4 address; empty: all
  SpoolFolders folders;
  std::shared_ptr<PrinterJobSource> printers;  // null: a machine without a spooler
  // Whether a name is a calibration of the calibration list; empty: none is.
  std::function<bool(const std::string&)> isCalibration;
  std::chrono::milliseconds idleBetweenCommands = std::chrono::minutes(10);
  std::chrono::milliseconds insideRequest = std::chrono::seconds(60);  // also bounds every reply
  std::chrono::milliseconds workstationLimit = std::chrono::minutes(10);
  int maxConnections = 32;
  // One log line, without line end; may be called from any connection's thread.
  std::function<void(const std::string&)> log;
};

class SpoolServer {
 public:
  explicit SpoolServer(SpoolServerOptions options);
  ~SpoolServer();
  SpoolServer(const SpoolServer&) = delete;
  SpoolServer& operator=(const SpoolServer&) = delete;

  // Opens the listening socket; the error says why it could not.
  platform::Status Open();
  std::uint16_t port() const { return listener_ ? listener_->port() : 0; }

  // Accepts connections until Stop(); returns at once when Open() did not succeed.
  void Run();
  // Ends Run(), cuts every open connection (a handed-over one's program included) and
  // waits for their threads. Any thread; later calls do nothing.
  void Stop();

  int activeConnections();

  struct Shared;  // what every connection's thread reads

 private:
  struct Slot {
    std::thread thread;
    std::atomic<int> fd{-1};
    std::atomic<bool> finished{false};
  };
  void ReapFinished();

  std::shared_ptr<Shared> shared_;
  std::unique_ptr<platform::net::TcpListener> listener_;
  std::mutex slotsMutex_;
  std::list<Slot> slots_;
};

}  // namespace spoolsvc
