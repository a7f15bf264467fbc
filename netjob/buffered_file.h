#pragma once
// An output file written through a buffer, so that a job's many short rows become few
// system calls; a failed write is remembered and reported by every later call.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/unique_fd.h"

namespace netjob {

class BufferedFile {
 public:
  static constexpr std::size_t kBufferSize = 1 << 16;

  BufferedFile() = default;
  explicit BufferedFile(platform::UniqueFd fd) : fd_(std::move(fd)) { buffer_.reserve(kBufferSize); }

  bool open() const { return static_cast<bool>(fd_); }
  // Appends; false once any write failed.
  bool Write(std::span<const std::uint8_t> bytes);
  // Writes what is buffered, then `bytes` at `offset` (a header rewritten in place).
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Writes what is buffered and closes; false when anything failed.
  bool Close();

 private:
  bool Flush();

  platform::UniqueFd fd_;
  std::vector<std::uint8_t> buffer_;
  bool failed_ = false;
};

}  // namespace netjob
