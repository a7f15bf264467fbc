#pragma once
// A printer at the far end of a FIFO that stands for its port, read by the test itself: it
// holds the FIFO open for reading from construction, so the port's writer can open it, and
// takes bytes only when the test tells it to, keeping what it took. Told nothing, it is a
// printer that has stopped taking data, and the writer's output never drains.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <vector>

namespace test_support {

class FifoPrinter {
 public:
  explicit FifoPrinter(const std::filesystem::path& fifo)
      : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~FifoPrinter() {
    if (fd_ >= 0) ::close(fd_);
  }
  FifoPrinter(const FifoPrinter&) = delete;
  FifoPrinter& operator=(const FifoPrinter&) = delete;

  bool open() const { return fd_ >= 0; }

  // The bytes the port holds that the printer has not taken.
  int unread() const {
    int bytes = 0;
    return ::ioctl(fd_, FIONREAD, &bytes) == 0 ? bytes : 0;
  }

  // Takes what the port holds now until `count` bytes are taken in all; whether they are.
  bool takeUpTo(std::size_t count) {
    takeNow(count);
    return taken_.size() >= count;
  }

  // Takes all the port holds now; true once no writer has the port open any more and
  // nothing is left in it: the stream has ended.
  bool readOn() { return takeNow(std::numeric_limits<std::size_t>::max()); }

  // What the printer took, in order.
  const std::vector<std::uint8_t>& taken() const { return taken_; }

 private:
  // Reads until `count` bytes are taken, the port holds nothing now, or its stream ended;
  // whether it ended.
  bool takeNow(std::size_t count) {
    std::uint8_t buffer[64 * 1024];
    while (taken_.size() < count) {
      const ssize_t got = ::read(fd_, buffer, std::min(count - taken_.size(), sizeof buffer));
      if (got > 0) {
        taken_.insert(taken_.end(), buffer, buffer + got);
      } else if (got == 0) {
        return true;
      } else if (errno != EINTR) {
        return false;
      }
    }
    return false;
  }

  int fd_;
  std::vector<std::uint8_t> taken_;
};

}  // namespace test_support
