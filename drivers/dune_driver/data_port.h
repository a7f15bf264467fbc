#pragma once
// The printer's data port, which takes the job stream. Opening it connects (a refused
// connection is tried again a few times, the printer may be finishing another job) and
// reads the printer's 32-byte greeting. The stream is written by a BlockWriter: two
// blocks, one filling while the other is sent by a sender thread, so the print server's
// thread builds lines while the printer takes the previous block.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "drivers/dune_driver/greeting.h"
#include "drivers/dune_driver/printer_address.h"
#include "drivers/dune_driver/printer_socket.h"

namespace dune {

struct DataPortTimings {
  SocketTimings socket;
  std::chrono::milliseconds refusedPause{5000};
  int refusedRetries = 3;
};

// The connection ends with a reset unless the printer took the page whole. A printer that
// only stopped reading (paused, out of media) reads on once it can, and a connection ended
// in order would still hand it the rest of a page given up, its end included: it would
// print a page the server counts as not printed, and print it again at a Resume. The reset
// drops what it has not taken, however the page is left: given up, aborted, or with this
// process.
class DataPort {
 public:
  // Connects and reads the greeting: true, or false with the text the operator sees.
  bool Open(const PrinterAddress& address, const DataPortTimings& timings, std::string& text);
  const Greeting& greeting() const { return greeting_; }
  PrinterSocket& socket() { return socket_; }
  // Ends the connection once every byte of the page went into it and the wait for the
  // printer to take them is over; `acknowledged`: the wait saw the printer acknowledge
  // them all. A wait that gave up judged from what it saw before its last pause, and the
  // printer may have read on since: the send queue is looked at once more right before
  // the close, and a page with nothing left unacknowledged ends in order, as one the
  // printer took whole; else the reset drops the rest. Whether the printer took it whole.
  bool ClosePage(bool acknowledged);
  void Close() { socket_.close(); }

 private:
  PrinterSocket socket_;
  Greeting greeting_{};
};

class BlockWriter {
 public:
  static constexpr std::size_t kBlockThreshold = 8388608;
  static constexpr std::size_t kMinimumHeadroom = 256000;

  // A block is sent once it holds `threshold` bytes; `headroom` (the longest line the page
  // makes, at least kMinimumHeadroom) is the room beyond it, so a line built in place at
  // the fill position always fits.
  BlockWriter(PrinterSocket& socket, std::chrono::milliseconds sendIdle, std::size_t threshold, std::size_t headroom);
  // Stops the sender (a send in progress is cancelled) and joins it.
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // The current block from its fill position: at least the headroom.
  std::span<std::uint8_t> fillRoom();
  // Appends a copy of `bytes`, sending full blocks; false once a send failed.
  bool Write(std::span<const std::uint8_t> bytes);
  // Counts `count` bytes already built at fillRoom(); false once a send failed.
  bool Commit(std::size_t count);
  // Sends what is buffered and waits until everything is written; false when a send failed.
  bool Flush();

  bool failed() const { return failed_; }

 private:
  bool SendCurrent();
  bool WaitForSend();
  void RunSender();

  PrinterSocket& socket_;
  std::chrono::milliseconds sendIdle_;
  std::size_t threshold_;
  std::vector<std::uint8_t> blocks_[2];
  std::size_t fill_[2] = {0, 0};
  int current_ = 0;
  bool failed_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::span<const std::uint8_t> sending_;  // the block handed to the sender
  bool busy_ = false;
  bool sendFailed_ = false;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};
  std::thread sender_;
};

}  // namespace dune
