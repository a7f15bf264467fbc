/*
 * Append fills the current buffer. Past 1 MiB, HandOver waits out the port's previous write,
 * starts writing this buffer's whole words and makes the other buffer current with the leftover
 * bytes. Flush sends the rest and waits.
 */
#include "drivers/quill_driver/double_buffer_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "drivers/quill_driver/quill_queue_texts.h"
#include "drivers/usb_port/usb_port.h"

namespace quill {

DoubleBufferWriter::DoubleBufferWriter(UsbPort& port, std::size_t lineRoom) : port_(port) {
  for (std::vector<std::uint8_t>& buffer : buffers_) buffer.assign(kHandOverSize + lineRoom + 4, 0);
}

std::span<std::uint8_t> DoubleBufferWriter::freeRoom() {
  return std::span<std::uint8_t>(current()).subspan(sizes_[current_]);
}

int DoubleBufferWriter::Append(const std::uint8_t* bytes, std::size_t count) {
  std::span<std::uint8_t> room = freeRoom();
  if (count > room.size()) {
    error_ = FillQueueText(kLineTooLongText, {std::to_string(count)});
    return 0;
  }
  // Bytes built in freeRoom() already sit in place; others are copied with memmove, which allows
  // overlap.
  if (bytes != room.data()) std::memmove(room.data(), bytes, count);
  sizes_[current_] += count;
  if (sizes_[current_] <= kHandOverSize) return 1;
  // Example: 1,048,579 bytes give 3 set aside and 1,048,576 written.
  return HandOver(sizes_[current_] % 4) ? 1 : 0;
}

bool DoubleBufferWriter::HandOver(std::size_t setAside) {
  // The other buffer may still be in the port's write; that write must complete before the buffer
  // is refilled.
  if (writing_ && port_.CompleteWrite() == 0) {
    writing_ = false;
    port_.GetUsbError(error_);
    return false;
  }
  std::vector<std::uint8_t>& full = current();
  const std::size_t size = sizes_[current_] - setAside;
  writing_ = true;
  port_.WriteData(full.data(), size);
  const std::size_t next = 1 - current_;
  std::memcpy(buffers_[next].data(), full.data() + size, setAside);
  sizes_[next] = setAside;
  current_ = next;
  return true;
}

int DoubleBufferWriter::Flush() {
  std::size_t& size = sizes_[current_];
  const std::size_t padded = (size + 3) / 4 * 4;
  std::fill(current().begin() + static_cast<std::ptrdiff_t>(size), current().begin() + static_cast<std::ptrdiff_t>(padded), 0);
  size = padded;
  if (!HandOver(0)) return 0;
  // DrainData finishes the last write; clearing writing_ keeps a later hand-over from waiting on
  // it.
  writing_ = false;
  if (port_.DrainData() == 0) {
    port_.GetUsbError(error_);
    return 0;
  }
  return 1;
}

}  // namespace quill
