#pragma once
// A printer on 127.0.0.1 for the port tests: it listens on an ephemeral port and records
// each connection until the plug-in closes it, either as an LPD queue (answering the
// receive-job and receive-data-file commands, then taking the data) or as a raw sink, and
// whether the plug-in ended it in order or with a reset.

#include <atomic>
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
  bool reset = false;  // the plug-in reset the connection rather than closing it in order
};

class LoopbackPrinter {
 public:
  enum class Kind { kLpd, kRaw };
  // What the printer does once it has read `dropAfter` bytes of data.
  enum class Drop { kClose, kStopReading };
  // `answer` is the byte an LPD queue answers its commands with (0 accepts); after
  // `dropAfter` bytes of data in all its connections the printer closes the connection, or
  // keeps it open and reads no more until it is told to read on or is destroyed. A printer
  // that drops has a receive buffer of a few kilobytes, as a printer's is, so what it does
  // not read stays with the sender.
  explicit LoopbackPrinter(Kind kind, std::uint8_t answer = 0, std::size_t dropAfter = SIZE_MAX,
                           Drop drop = Drop::kClose);
  ~LoopbackPrinter();
  LoopbackPrinter(const LoopbackPrinter&) = delete;
  LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

  int port() const { return port_; }
  // A printer that stopped reading reads on, as one that was paused or out of media does
  // once it can: every connection to its end, the one it stopped in included.
  void ReadOn();
  // Whether it has read its `dropAfter` bytes and, told to stop reading, waits to read on.
  bool stopped() const { return stopped_; }
  // The bytes of data it has read, in all its connections.
  std::size_t taken() const { return taken_; }
  // The connections the plug-in has closed.
  std::vector<ReceivedConnection> connections() const;

 private:
  void Serve();
  ReceivedConnection Receive(int fd);
  // Waits, stopped, until told to read on (true) or destroyed (false).
  bool AwaitReadOn();

  Kind kind_;
  std::uint8_t answer_;
  std::size_t dropAfter_;
  Drop drop_;
  int listener_ = -1;
  int port_ = 0;
  int stopPipe_[2] = {-1, -1};
  int readOnPipe_[2] = {-1, -1};
  // The data taken in all connections (the serve thread's to change), and whether it reads
  // on (the serve thread's own).
  std::atomic<std::size_t> taken_ = 0;
  bool readingOn_ = false;
  std::atomic<bool> stopped_ = false;
  mutable std::mutex mutex_;
  std::vector<ReceivedConnection> connections_;
  std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on.
int UnusedLoopbackPort();

}  // namespace heron_test
