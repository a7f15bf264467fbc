#pragma once
// The output of a job: two buffers, one filling while the other is written to the
// printer. A buffer is handed over once it holds more than 1 MiB; each write is a whole
// number of 32-bit words (the last 0 to 3 bytes move to the start of the other buffer),
// and before a buffer is written the previous write must have completed. The buffers hold
// 1 MiB plus the room of the longest line of the page, so a line is always built whole at
// the end of the current buffer.
//
// Everything runs on the print server's thread; the only overlap is the port's write of
// the other buffer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class UsbPort;

namespace quill {

class DoubleBufferWriter {
 public:
  static constexpr std::size_t kHandOverSize = 1 << 20;

  // `lineRoom`: the most bytes one append may bring.
  DoubleBufferWriter(UsbPort& port, std::size_t lineRoom);
  DoubleBufferWriter(const DoubleBufferWriter&) = delete;
  DoubleBufferWriter& operator=(const DoubleBufferWriter&) = delete;

  // Where the next bytes go: the free room at the end of the current buffer. A caller may
  // build its bytes there and append them in place.
  std::span<std::uint8_t> freeRoom();

  // Takes `count` bytes (copied unless they were built in freeRoom()). 1 when taken; 0
  // when the previous write failed (error() says why): the job cannot go on.
  int Append(const std::uint8_t* bytes, std::size_t count);
  // Pads the current buffer to whole words, writes it and waits until the port has passed
  // every byte on (a FIFO's reader has read them): 1, or 0 when a write or that wait failed.
  int Flush();

  const std::string& error() const { return error_; }

 private:
  std::vector<std::uint8_t>& current() { return buffers_[current_]; }
  bool HandOver(std::size_t setAside);

  UsbPort& port_;
  std::array<std::vector<std::uint8_t>, 2> buffers_;
  std::array<std::size_t, 2> sizes_{};
  std::size_t current_ = 0;
  bool writing_ = false;
  std::string error_;
};

}  // namespace quill
