#pragma once
// Odd files where the print server expects its queue's or a job's files, as a user, another
// program or a crash may leave them: a socket, which no open() opens, and a FIFO that a
// writer, rather than a reader, would wait on.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/unique_fd.h"
#include "tests/support/wait_for.h"

namespace odd_files {

// A Unix socket bound at `path` for as long as the descriptor lives; throws when it
// cannot be made.
inline platform::UniqueFd BindSocket(const std::filesystem::path& path) {
  platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (!socket || path.native().size() >= sizeof address.sun_path)
    throw std::system_error(EINVAL, std::generic_category(), path.string());
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    throw std::system_error(errno, std::generic_category(), path.string());
  return socket;
}

// A FIFO named where a writer expects a file: the writer must replace or refuse it at
// once. Should it wait for a reader instead, the test would hang; the guard ends such a
// wait after a deadline by opening the FIFO's reading end, and remembers that it had to.
class FifoWriterGuard {
 public:
  explicit FifoWriterGuard(std::filesystem::path fifo, std::chrono::milliseconds deadline = std::chrono::seconds(20))
      : guard_([this, fifo = std::move(fifo), deadline] {
          if (test_support::WaitFor([this] { return stopped_.load(); }, deadline)) return;
          while (!stopped_) {
            platform::UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            struct stat status {};
            if (reader && ::fstat(reader.get(), &status) == 0 && S_ISFIFO(status.st_mode)) {
              released_ = true;
              test_support::WaitFor([this] { return stopped_.load(); }, std::chrono::milliseconds(100));
            }
            test_support::WaitFor([this] { return stopped_.load(); }, std::chrono::milliseconds(10));
          }
        }) {}
  ~FifoWriterGuard() { stopAndTellIfReleased(); }
  FifoWriterGuard(const FifoWriterGuard&) = delete;
  FifoWriterGuard& operator=(const FifoWriterGuard&) = delete;

  // Stops the guard; true when a writer waited on the FIFO until the guard released it.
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

}  // namespace odd_files
