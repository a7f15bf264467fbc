#pragma once
// A FIFO named where a reader (or a writer) expects a file: the code under test must refuse
// or replace it at once. Should it wait on the FIFO instead, the test would hang; the guard
// ends such a wait after a deadline by opening the FIFO's other end (again and again, so a
// blocked open and then a blocked read or write both end), and remembers that it had to.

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

// The side of the FIFO the code under test opens, and so would wait on.
enum class FifoWaiter { kReader, kWriter };

class FifoGuard {
 public:
  // The code refuses at once; the deadline only bounds a broken one on a loaded machine.
  explicit FifoGuard(std::filesystem::path fifo, FifoWaiter waiter = FifoWaiter::kReader,
                     std::chrono::milliseconds deadline = std::chrono::seconds(20))
      : guard_([this, fifo = std::move(fifo), waiter, deadline] {
          if (WaitFor([this] { return stopped_.load(); }, deadline)) return;
          while (!stopped_) {
            if (waiter == FifoWaiter::kReader ? releaseReader(fifo) : releaseWriter(fifo)) released_ = true;
            WaitFor([this] { return stopped_.load(); }, std::chrono::milliseconds(10));
          }
        }) {}
  ~FifoGuard() { stopAndTellIfReleased(); }
  FifoGuard(const FifoGuard&) = delete;
  FifoGuard& operator=(const FifoGuard&) = delete;

  // Stops the guard; true when the code waited on the FIFO until the guard released it.
  bool stopAndTellIfReleased() {
    stopped_ = true;
    if (guard_.joinable()) guard_.join();
    return released_;
  }

 private:
  // Opens the writing end a moment: a reader's blocked open or read ends.
  static bool releaseReader(const std::filesystem::path& fifo) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0) return false;
    ::close(writer);
    return true;
  }

  // Holds the reading end a while, so that a writer's blocked open ends and its writes
  // go somewhere; the path is checked to be the FIFO still, not the file that replaced it.
  bool releaseWriter(const std::filesystem::path& fifo) {
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return false;
    struct stat status {};
    const bool isFifo = ::fstat(reader, &status) == 0 && S_ISFIFO(status.st_mode);
    if (isFifo) WaitFor([this] { return stopped_.load(); }, std::chrono::milliseconds(100));
    ::close(reader);
    return isFifo;
  }

  std::atomic<bool> stopped_{false};
  std::atomic<bool> released_{false};
  std::thread guard_;
};

}  // namespace test_support
