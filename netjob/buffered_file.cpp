/*
 * Holds appended bytes in one buffer and sends them out in few write calls. The first failed write
 * sets failed_, and every later Write, WriteAt, Flush or Close then reports false. WriteAt flushes
 * first, so its in-place bytes land after everything appended before them.
 */
#include "netjob/buffered_file.h"

#include <unistd.h>

#include <cerrno>

namespace netjob {
namespace {

// Loops because write may take only part of the bytes; an interrupted call is retried, and a zero
// or negative return counts as failure.
bool WriteWhole(int fd, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t done = ::write(fd, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

}  // namespace

bool BufferedFile::Flush() {
  if (!failed_ && !buffer_.empty()) failed_ = !WriteWhole(fd_.get(), buffer_.data(), buffer_.size());
  buffer_.clear();
  return !failed_;
}

bool BufferedFile::Write(std::span<const std::uint8_t> bytes) {
  if (failed_ || !fd_) return false;
  // With 60000 bytes held, 6000 more would exceed 65536, so the held bytes go out first and the
  // 6000 are then buffered.
  if (buffer_.size() + bytes.size() > kBufferSize && !Flush()) return false;
  if (bytes.size() >= kBufferSize) return !(failed_ = !WriteWhole(fd_.get(), bytes.data(), bytes.size()));
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return true;
}

bool BufferedFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (!Flush()) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return !(failed_ = true);
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

bool BufferedFile::Close() {
  if (!fd_) return !failed_;
  const bool flushed = Flush();
  const bool closed = fd_.close() == 0;
  return flushed && closed;
}

}  // namespace netjob
