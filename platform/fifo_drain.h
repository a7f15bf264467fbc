#pragma once
// A FIFO holds what was written into it (up to its buffer, 64 KiB) until its reader takes
// it: a write that returned has reached no one yet. Before such bytes count as delivered,
// the writer waits for the FIFO to empty.

#include <chrono>
#include <cstddef>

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

}  // namespace platform
