#pragma once
// A FIFO named where a reader expects a file: the reader must refuse it at once. Should it
// wait for a writer instead, the test would hang; the guard ends such a wait after a
// deadline by opening the FIFO's other end (again and again, so a blocked open and then a
// blocked read both end), and remembers that it had to.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "tests/support/wait_for.h"

namespace test_support {

// Makes a FIFO at path; throws when it cannot be made.
inline std::filesystem::path MakeFifo(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::system_error(errno, std::generic_category(), path.string());
  return path;
}

class FifoGuard {
 public:
  // A reader refuses at once; the deadline only bounds a broken one on a loaded machine.
  explicit FifoGuard(std::filesystem::path fifo, std::chrono::milliseconds deadline = std::chrono::seconds(20))
      : guard_([this, fifo = std::move(fifo), deadline] {
          if (WaitFor([this] { return stopped_.load(); }, deadline)) return;
          while (!stopped_) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
              released_ = true;
              ::close(writer);
            }
            WaitFor([this] { return stopped_.load(); }, std::chrono::milliseconds(10));
          }
        }) {}
  ~FifoGuard() { stopAndTellIfReleased(); }
  FifoGuard(const FifoGuard&) = delete;
  FifoGuard& operator=(const FifoGuard&) = delete;

  // Stops the guard; true when the reader waited on the FIFO until the guard released it.
  bool stopAndTellIfReleased() {
    stopped_ = true;
    if (guard_.joinable()) guard_.join();
    return released_;
  }

 private:
  std::atomic<bool> stopped_{false};
  std::atomic<bool> released_{false};
  std::thread guard_;
};

}  // namespace test_support
