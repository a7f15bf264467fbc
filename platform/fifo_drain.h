#pragma once
// A FIFO holds what was written into it (up to its buffer, 64 KiB) until its reader takes
// it: a write that returned has reached no one yet. Before such bytes count as delivered,
// the writer waits for the FIFO to empty; a writer that gives them up takes them back out,
// or the reader would get them later, after the writer had given up. A writer killed takes
// nothing back: the next one takes back, as it opens the FIFO, what was left
// (platform/port_opening.h).

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/result.h"

namespace platform {

struct FifoDrain {
  enum class End {
    Drained,     // the reader took every byte
    ReaderGone,  // no reader has the FIFO open any more, with bytes unread
    TimedOut,    // the reader took no byte for the idle time
    Failed,      // the FIFO could not be looked at (`error`)
  };
  End end = End::Drained;
  std::size_t taken = 0;  // bytes the reader took while this waited
  int error = 0;
};

// Waits until the FIFO whose write end is `fd` holds no unread byte, for as long as its
// reader takes some within every `idle`.
FifoDrain DrainFifo(int fd, std::chrono::milliseconds idle);

// Reads every byte the reader of the FIFO whose write end is `fd` has not taken yet back
// out of it, so that they never reach the reader, and returns how many. Whatever the reader
// took before is all it gets of what was written so far; a reader reading at the same
// moment may still take part of what remains, so every byte goes either to it or back,
// and its stream is whole only when none was taken back. An error when the FIFO holds
// bytes and cannot be read; the bytes then stay.
Result<std::size_t> TakeBackFifo(int fd);

}  // namespace platform
