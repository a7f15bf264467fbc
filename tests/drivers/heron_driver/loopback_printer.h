#pragma once
// A printer on 127.0.0.1 for the port tests: it listens on an ephemeral port and records
// each connection until the plug-in closes it, either as an LPD queue (answering the
// receive-job and receive-data-file commands, then taking the data) or as a raw sink.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace heron_test {

struct ReceivedConnection {
  std::string queue;          // LPD: the queue named by the receive-job command
  std::string dataFileLine;   // LPD: the receive-data-file command after its code byte
  std::vector<std::uint8_t> data;
};

class LoopbackPrinter {
 public:
  enum class Kind { kLpd, kRaw };
  // What the printer does once it has read `dropAfter` bytes of data.
  enum class Drop { kClose, kStopReading };
  // `answer` is the byte an LPD queue answers its commands with (0 accepts); after
  // `dropAfter` bytes of data the printer closes the connection, or keeps it open and
  // reads no more until it is destroyed. A printer that drops has a receive buffer of a
  // few kilobytes, as a printer's is, so what it does not read stays with the sender.
  explicit LoopbackPrinter(Kind kind, std::uint8_t answer = 0, std::size_t dropAfter = SIZE_MAX,
                           Drop drop = Drop::kClose);
  ~LoopbackPrinter();
  LoopbackPrinter(const LoopbackPrinter&) = delete;
  LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

  int port() const { return port_; }
  // The connections the plug-in has closed.
  std::vector<ReceivedConnection> connections() const;

 private:
  void Serve();
  ReceivedConnection Receive(int fd);

  Kind kind_;
  std::uint8_t answer_;
  std::size_t dropAfter_;
  Drop drop_;
  int listener_ = -1;
  int port_ = 0;
  int stopPipe_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::vector<ReceivedConnection> connections_;
  std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on.
int UnusedLoopbackPort();

}  // namespace heron_test
