#pragma once
// A raw client of the spool command protocol for the server's tests: it speaks the bytes
// itself (either byte order), so the tests see exactly what the server sends. Also the
// folder layout the tests serve and a spooler stand-in with a table of jobs.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/net/tcp_socket.h"
#include "spoolsvc/printer_jobs.h"
#include "spoolsvc/spool_server.h"

namespace spool_test {

using Bytes = std::vector<std::uint8_t>;

class RawClient {
 public:
  // Connects and sends the byte-order word of a little- or big-endian machine; `answer`
  // is the byte the server replied, nothing when none came.
  RawClient(std::uint16_t port, bool bigEndian);

  bool connected() const { return connection_.open(); }
  std::optional<std::uint8_t> answer() const { return answer_; }
  bool bigEndian() const { return bigEndian_; }

  bool Send(std::string_view bytes);
  bool Send(const Bytes& bytes);
  bool Command(std::uint8_t code);
  // A fixed-width field: the text, then zeros up to `width` (the text may fill it).
  bool Field(std::string_view text, std::size_t width);
  // An integer in this client's order, or little-endian.
  bool ClientInt(std::int32_t value);
  bool LittleInt(std::int32_t value);

  // Exactly `count` bytes, nothing when they did not come.
  std::optional<Bytes> Receive(std::size_t count);
  std::optional<std::int32_t> ReceiveClientInt();
  std::optional<std::int32_t> ReceiveLittleInt();
  std::optional<std::uint8_t> ReceiveByte();
  // Whether the server closed the connection (no byte comes, the stream ends).
  bool ServerClosed();
  void Close() { connection_.close(); }
  int fd() const { return connection_.fd(); }

 private:
  platform::net::TcpConnection connection_;
  bool bigEndian_ = false;
  std::optional<std::uint8_t> answer_;
};

std::int32_t DecodeLittle(const Bytes& bytes, std::size_t offset);

// A spooler with a table of printers and their jobs; a printer mapped to nothing cannot
// be asked. Records every cancel.
class FakePrinterJobs : public spoolsvc::PrinterJobSource {
 public:
  std::vector<std::string> printers;
  std::map<std::string, std::optional<std::vector<spoolsvc::PrinterJob>>> jobs;
  std::vector<std::pair<std::string, int>> cancels;
  int printerLists = 0;

  std::vector<std::string> Printers() override {
    ++printerLists;
    return printers;
  }
  std::optional<std::vector<spoolsvc::PrinterJob>> Jobs(const std::string& printer, int limit) override;
  bool Cancel(const std::string& printer, int jobId) override;
};

// A server on a free port of the loopback, serving folders below `root` on a thread of
// its own until the object goes.
class RunningServer {
 public:
  explicit RunningServer(spoolsvc::SpoolServerOptions options);
  ~RunningServer();
  std::uint16_t port() const { return server_.port(); }
  spoolsvc::SpoolServer& server() { return server_; }

 private:
  spoolsvc::SpoolServer server_;
  std::thread thread_;
};

}  // namespace spool_test
