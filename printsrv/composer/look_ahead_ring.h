#pragma once
// Composes the lines of a page on a thread of its own, ahead of the one consumer that takes
// them row after row, so that sending a line never waits for image decoding or colour
// conversion.
//
// The lines live in a ring of lookAhead + 1 buffers allocated once. The worker composes row
// r only while r lies at most lookAhead rows past the row the consumer holds, so it never
// writes into the buffer of that row: a taken line stays valid, unchanged, until the
// consumer takes the next one. Restarting at another row stops and joins the worker first.
//
// A worker that has filled the ring sleeps until a quarter of it is free again and then
// composes those lines in one go: a wake-up per batch rather than per line, so that on a
// machine with as few processors as the job has threads the worker takes the halftoner's
// processor away seldom.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace composer {

class LookAheadRing {
 public:
  // Writes the line of `row` into `line`, on the worker thread.
  using ComposeLine = std::function<void(std::int64_t row, std::span<std::uint8_t> line)>;

  LookAheadRing(std::size_t lineBytes, int lookAhead, ComposeLine compose);
  ~LookAheadRing();
  LookAheadRing(const LookAheadRing&) = delete;
  LookAheadRing& operator=(const LookAheadRing&) = delete;

  // Starts the worker at `row`, stopping a running one first; the next Take asks for `row`.
  // Throws std::system_error when no thread can be started.
  void Start(std::int64_t row);
  // Stops and joins the worker; nothing when none runs.
  void Stop();
  bool running() const { return worker_.joinable(); }

  // The line of `row`, which must be the start row or the row after the one taken last;
  // waits until the worker has composed it. The line taken before is released.
  std::span<const std::uint8_t> Take(std::int64_t row);

  int lookAhead() const { return lookAhead_; }
  // Lines composed past the one the consumer holds.
  std::int64_t composedAhead() const;

 private:
  void Run();
  std::span<std::uint8_t> Slot(std::int64_t row);
  // Lines the worker may compose before it reaches the one the consumer holds; under the
  // mutex.
  std::int64_t FreeLines() const;

  std::size_t lineBytes_;
  int lookAhead_;
  ComposeLine compose_;
  std::int64_t refillBatch_;  // free lines that wake a worker which found the ring full
  std::vector<std::uint8_t> lines_;  // lookAhead + 1 lines

  mutable std::mutex mutex_;
  std::condition_variable spaceFreed_;  // the consumer released a line, or stop
  std::condition_variable lineReady_;   // the worker finished a line
  std::int64_t held_ = -1;              // the row the consumer holds (start row - 1 before the first Take)
  std::int64_t next_ = 0;               // the row the worker composes next; rows before it are ready
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace composer
