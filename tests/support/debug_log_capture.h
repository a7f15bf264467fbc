#pragma once
// The debug log while the object lives, its console lines kept in a file, so a test can
// read the reason a library gave only to the log.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "foundation/log/debug_log.h"
#include "tests/support/file_contents.h"

namespace test_support {

class DebugLogCapture {
 public:
  // `clock`, when given, gives each line its time, called as the line is logged, on the
  // thread that logs it.
  explicit DebugLogCapture(std::filesystem::path console, platform::DebugLogClock clock = nullptr)
      : console_(std::move(console)) {
    platform::resetDebugLogForTesting();
    fd_ = ::open(console_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    platform::setDebugLogHooksForTesting({clock, 0, fd_});
    SetDebugLogFlag(1);
  }
  ~DebugLogCapture() {
    platform::resetDebugLogForTesting();
    ::close(fd_);
  }
  DebugLogCapture(const DebugLogCapture&) = delete;
  DebugLogCapture& operator=(const DebugLogCapture&) = delete;

  // The console lines written so far.
  std::string text() const {
    return FileContents(console_);
  }

 private:
  std::filesystem::path console_;
  int fd_ = -1;
};

}  // namespace test_support
