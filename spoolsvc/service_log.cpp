#include "spoolsvc/service_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "platform/byte_order.h"
#include "platform/text_lines.h"

namespace spoolsvc {

std::string ServiceLogName(std::string_view word, const std::tm& local) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "-S%2.2d%2.2d%2.2d%2.2d%2.2d%2.2d", local.tm_year - 100, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return std::string(word) + stamp;
}

ServiceLog::~ServiceLog() {
  if (file_ != nullptr) std::fclose(file_);
}

std::string ServiceLog::path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

void ServiceLog::Open(std::string_view word) {
  std::tm local{};
  if (options_.clock) {
    local = options_.clock();
  } else {
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &local);
  }
  // Created exclusively: a log of the same second (another process, or one just closed)
  // is never overwritten; this one takes "_2", "_3", ... instead.
  const std::string base = options_.folder + "/" + ServiceLogName(word, local);
  for (int attempt = 1; attempt < 100 && file_ == nullptr; ++attempt) {
    const std::string candidate = attempt == 1 ? base : base + "_" + std::to_string(attempt);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      file_ = ::fdopen(fd, "w");
      if (file_ == nullptr) ::close(fd);
      else path_ = candidate;
    } else if (errno != EEXIST) {
      break;
    }
  }
}

void ServiceLog::Emit(std::string_view word, std::string_view message) {
  if (file_ == nullptr) Open(word);
  // A calibration or file name a client sent may hold line breaks: as blanks, every line of
  // the log stays one entry that begins with its word.
  std::string line = std::string(word) + ": ";
  line += platform::onOneLine(message);
  line = std::string(platform::cutAtCharBoundary(line, kMaxLine - 1)) + "\n";
  if (options_.console != nullptr) {
    std::fputs(line.c_str(), options_.console);
    std::fflush(options_.console);
  }
  if (file_ != nullptr) {
    // Each message is followed by an empty line in the file.
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
  }
}

void ServiceLog::Write(std::string_view word, std::string_view message) {
  if (!on_) return;
  std::lock_guard lock(mutex_);
  Emit(word, message);
}

void ServiceLog::Close(std::string_view word) {
  if (!on_) return;
  std::lock_guard lock(mutex_);
  Emit(word, "Closing log... (Wait 10 seconds)");
  if (options_.sleep) options_.sleep(std::chrono::seconds(10));
  else std::this_thread::sleep_for(std::chrono::seconds(10));
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  path_.clear();
}

}  // namespace spoolsvc
