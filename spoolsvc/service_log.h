#pragma once
// svcnetd's debug log, switched on by "-debug": each line, "<word>: <message>", goes to
// the console (standard output) and to a file "<word>-SYYMMDDhhmmss" of the current
// folder named from the moment the log opened. One mutex serves every thread, so lines
// never interleave. Without "-debug" nothing is written and no file is made.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace spoolsvc {

class ServiceLog {
 public:
  struct Options {
    std::string folder = ".";
    std::FILE* console = stdout;
    // The local time the file is named by; empty: now.
    std::function<std::tm()> clock;
    // How the closing pause waits; empty: the thread sleeps.
    std::function<void(std::chrono::seconds)> sleep;
  };

  // A line holds at most this many characters, its line end included.
  static constexpr std::size_t kMaxLine = 200;

  ServiceLog() = default;
  explicit ServiceLog(Options options) : options_(std::move(options)) {}
  ~ServiceLog();

  void SwitchOn() { on_ = true; }
  bool on() const { return on_; }

  // Writes one line; the first line opens the log file.
  void Write(std::string_view word, std::string_view message);
  // "Closing log... (Wait 10 seconds)", the pause, and the file closed; the next line
  // opens a new one.
  void Close(std::string_view word);

  // The path of the open file; empty while none is open.
  std::string path() const;

 private:
  void Open(std::string_view word);
  void Emit(std::string_view word, std::string_view message);

  Options options_;
  std::atomic<bool> on_{false};
  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string path_;
};

// The file name of a log opened at `local`: "<word>-S" and the year minus 100, month,
// day, hour, minute and second, two digits each.
std::string ServiceLogName(std::string_view word, const std::tm& local);

}  // namespace spoolsvc
