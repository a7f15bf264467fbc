#pragma once
// The optional sender thread: encoded lines wait in a ring of slots while the print
// server's thread halftones and encodes the next ones, and the sender writes them to the
// port in order.
//
// A slot belongs to the page's thread from NextSlot() to Commit() and to the sender from
// then until it has written it. The sender ends after the end marker, after a failed
// write (the page then fails) or when stopped; whenever it has ended, every wait of the
// page's thread ends too, so no call waits for a release that nothing will make.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/result.h"

namespace heron {

class LineSender {
 public:
  // Writes a line to the port: true when every byte went out.
  using WriteLine = std::function<bool(std::span<const std::uint8_t>)>;
  static constexpr std::size_t kDefaultSlots = 5000;

  explicit LineSender(std::size_t slotCount = kDefaultSlots);
  // Stops the sender and waits for it.
  ~LineSender();
  LineSender(const LineSender&) = delete;
  LineSender& operator=(const LineSender&) = delete;

  // Allocates the slots of `slotBytes` each (refused when the memory is not there) and
  // starts the sender.
  platform::Status Start(std::size_t slotBytes, WriteLine write);
  // The next slot to fill, once the sender has written what it held; empty when the
  // sender has ended, and the line it was asked for is then lost.
  std::span<std::uint8_t> NextSlot();
  // Hands the slot NextSlot() gave, with `length` bytes, to the sender; the line is lost
  // when the sender has ended meanwhile.
  void Commit(std::size_t length);
  enum class Outcome {
    kAllWritten,   // every line was written
    kCut,          // stopped: lines were left waiting, or lost after it had ended
    kWriteFailed,  // a line's write failed, whatever came after it
  };
  // Queues the end marker after the lines, waits until the sender has ended, frees the
  // slots and tells how the lines went out.
  Outcome Finish();
  // The sender ends after the line it is writing.
  void Stop();

 private:
  enum SlotState : std::uint8_t { kFree = 0, kLine = 1, kEnd = 255 };
  void Run();

  std::size_t slotCount_;
  // Left uninitialised: a slot's pages are touched only once a line is built in it.
  std::vector<std::unique_ptr<std::uint8_t[]>> slots_;
  std::size_t slotBytes_ = 0;
  std::vector<std::size_t> lengths_;
  std::vector<SlotState> states_;
  std::size_t writeIndex_ = 0;
  std::size_t readIndex_ = 0;
  WriteLine write_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t waiting_ = 0;  // slots committed and not yet taken by the sender
  bool stop_ = false;
  bool running_ = false;
  bool failed_ = false;
  bool lost_ = false;  // a line came after the sender had ended
  std::thread thread_;
};

}  // namespace heron
