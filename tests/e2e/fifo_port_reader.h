#pragma once
// The program that reads a FIFO standing for a printer's port, on a thread of its own
// from construction to destruction. It keeps what each opening of the port sent (one
// job's stream: the plug-in opens the port for a job and closes it at the job's end),
// and reads on at once, so a plug-in that waits until the port has passed every byte on
// is never held up.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace e2e {

class FifoPortReader {
 public:
  explicit FifoPortReader(std::filesystem::path fifo) : fifo_(std::move(fifo)), reader_([this] { read(); }) {}
  ~FifoPortReader() {
    stopped_ = true;
    reader_.join();
  }
  FifoPortReader(const FifoPortReader&) = delete;
  FifoPortReader& operator=(const FifoPortReader&) = delete;

  // The streams of the openings that have ended, in order.
  std::vector<std::vector<std::uint8_t>> streams() const {
    std::lock_guard lock(guard_);
    return streams_;
  }

 private:
  void read() {
    while (!stopped_) {
      // Opened without waiting for a writer; the end of the file shows once the writer
      // that came has closed its end.
      const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return;
      std::vector<std::uint8_t> stream;
      std::vector<std::uint8_t> buffer(64 * 1024);
      bool ended = false;
      while (!stopped_ && !ended) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) continue;
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
          stream.insert(stream.end(), buffer.begin(), buffer.begin() + got);
        } else if (got == 0 || errno != EAGAIN) {
          ended = true;
        }
      }
      ::close(fd);
      if (!stream.empty()) {
        std::lock_guard lock(guard_);
        streams_.push_back(std::move(stream));
      }
    }
  }

  std::filesystem::path fifo_;
  std::atomic<bool> stopped_{false};
  mutable std::mutex guard_;
  std::vector<std::vector<std::uint8_t>> streams_;
  std::thread reader_;
};

}  // namespace e2e
