#include "foundation/log/debug_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/system/system_folders.h"
#include "foundation/system/threads.h"
#include "platform/paths.h"
#include "platform/settings_store.h"
#include "platform/text_lines.h"
#include "platform/text_numbers.h"

namespace {

constexpr char kSettingsKey[] = "SOFTWARE\\QVR\\Tessaro II";
constexpr char kFlagName[] = "VX2_ConsoleDebug";
constexpr char kLogFolder[] = "VXSdebug";
constexpr char kClosingMessage[] = "Closing log... (Wait 6 seconds)\r\n";
// Logs opened within one second share a name; later ones get "_2", "_3", … up to this.
constexpr int kMaxLogsPerSecond = 100;

struct Moment {
  std::int64_t seconds;
  int milliseconds;
};

// All of the log's process-wide state.
struct DebugLog {
  std::atomic<std::uint32_t> flag{0};
  std::atomic<platform::DebugLogClock> clock{nullptr};
  std::atomic<unsigned> closePauseMs{platform::DebugLogHooks{}.closePauseMs};
  std::atomic<int> consoleFd{platform::DebugLogHooks{}.consoleFd};

  // Serialises opening, writing and closing, so lines never interleave.
  std::mutex writers;
  bool open = false;
  std::FILE* file = nullptr;
  int console = -1;
  // Counts opens, so that a close ends only the log it announced its closing in.
  std::uint64_t opened = 0;
};

DebugLog& debugLog() {
  static DebugLog log;
  return log;
}

Moment now(const DebugLog& log) {
  using namespace std::chrono;
  platform::DebugLogClock clock = log.clock.load();
  system_clock::time_point time = clock != nullptr ? clock() : system_clock::now();
  milliseconds sinceEpoch = duration_cast<milliseconds>(time.time_since_epoch());
  seconds whole = floor<seconds>(sinceEpoch);
  return {whole.count(), static_cast<int>((sinceEpoch - whole).count())};
}

std::string formatMessage(const char* format, va_list args) {
  va_list measuring;
  va_copy(measuring, args);
  int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (length <= 0) return {};
  std::string message(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(message.data(), message.size() + 1, format, args);
  return message;
}

void writeToConsole(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The line end a message ends with (CR LF, LF or CR), empty when it has none.
std::string_view lineEndOf(std::string_view message) {
  if (message.ends_with("\r\n")) return message.substr(message.size() - 2);
  if (message.ends_with('\n') || message.ends_with('\r')) return message.substr(message.size() - 1);
  return {};
}

// Caller holds the writers' lock. Only the stamp tells where an entry begins, so a line
// break inside the message (a file or calibration name may hold one) is written as a
// blank; the line end the caller ended the message with stays.
void writeLocked(DebugLog& log, const Moment& moment, std::string_view message) {
  const std::string_view lineEnd = lineEndOf(message);
  message.remove_suffix(lineEnd.size());
  std::string line = TimeStampText(moment.seconds, moment.milliseconds, false);
  line += platform::onOneLine(message);
  line += lineEnd;
  if (log.console >= 0) writeToConsole(log.console, line);
  if (log.file == nullptr) return;
  // Each line reaches the file at once: a program killed (a print server ended by the
  // workstation or the machine going off) keeps every line it logged, the last ones the
  // most wanted.
  std::fwrite(line.data(), 1, line.size(), log.file);
  std::fflush(log.file);
}

// Creates a new file, never truncating an existing one, so a second log opened in the
// same second keeps the first. Returns its path (or the intended one) and the stream.
std::pair<std::string, std::FILE*> createLogFile(const std::string& folder, const std::string& name) {
  std::string first = platform::joinPath(folder, name);
  for (int attempt = 1; attempt <= kMaxLogsPerSecond; ++attempt) {
    std::string path = attempt == 1 ? first : first + "_" + std::to_string(attempt);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::FILE* file = ::fdopen(fd, "wb");
      if (file == nullptr) ::close(fd);
      return {path, file};
    }
    if (errno != EEXIST) break;
  }
  return {first, nullptr};
}

// Caller holds the writers' lock. A file that cannot be created leaves only the console.
void openLocked(DebugLog& log, const Moment& moment) {
  std::time_t seconds = static_cast<std::time_t>(moment.seconds);
  std::tm local{};
  localtime_r(&seconds, &local);
  char name[32];
  std::snprintf(name, sizeof name, "VXS%02d%02d%02d%02d%02d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec);

  // By absolute path: other threads depend on the working folder staying put. A missing
  // maker folder is not created; the log then goes to the console only.
  std::string folder = platform::joinPath(GetMakerFolder(), kLogFolder);
  MakeFolder(folder);
  auto [path, file] = createLogFile(folder, name);

  log.file = file;
  log.console = log.consoleFd.load();
  log.open = true;
  ++log.opened;
  writeLocked(log, moment, path + std::string(platform::kLineEnd));
}

void closeLocked(DebugLog& log) {
  if (log.file != nullptr) std::fclose(log.file);
  log.file = nullptr;
  log.console = -1;  // the console itself stays the process's
  log.open = false;
}

void closeLog(DebugLog& log, const Moment& moment) {
  std::uint64_t announced;
  {
    std::lock_guard lock(log.writers);
    if (!log.open) openLocked(log, moment);
    writeLocked(log, moment, kClosingMessage);
    announced = log.opened;
  }
  // Only the closing thread waits; the others keep logging meanwhile.
  SleepMs(log.closePauseMs.load());
  std::lock_guard lock(log.writers);
  if (log.open && log.opened == announced) closeLocked(log);
}

std::optional<std::uint32_t> flagFromValue(const platform::SettingsValue& value) {
  if (const auto* dword = std::get_if<std::uint32_t>(&value)) return *dword;
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) {
    // As a 4-byte read would see it; a shorter value fills only the low bytes.
    std::uint32_t flag = 0;
    for (std::size_t i = 0; i < bytes->size() && i < 4; ++i) flag |= std::uint32_t{(*bytes)[i]} << (8 * i);
    return flag;
  }
  std::optional<std::int64_t> number = platform::parseInteger(std::get<std::string>(value));
  if (!number || *number < INT32_MIN || *number > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(*number);
}

}  // namespace

void ReadDebugLogFlag() {
  std::optional<platform::SettingsValue> value =
      platform::SettingsStore::fromEnvironment().readValue(kSettingsKey, kFlagName);
  if (!value) return;
  if (std::optional<std::uint32_t> flag = flagFromValue(*value)) SetDebugLogFlag(*flag);
}

void SetDebugLogFlag(std::uint32_t value) { debugLog().flag.store(value); }

std::uint32_t DebugLogFlag() { return debugLog().flag.load(); }

void LogPrintf(const char* format, ...) {
  DebugLog& log = debugLog();
  // Taken on entry, so a message carries the moment of its call, not of its turn.
  Moment moment = now(log);
  if (log.flag.load() == 0) return;
  if (format == nullptr) {
    closeLog(log, moment);
    return;
  }

  va_list args;
  va_start(args, format);
  std::string message = formatMessage(format, args);
  va_end(args);

  std::lock_guard lock(log.writers);
  if (!log.open) openLocked(log, moment);
  writeLocked(log, moment, message);
}

std::string TimeStampText(std::int64_t seconds, int milliseconds, bool utc) {
  if (seconds <= 0) return {};
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm calendar{};
  if ((utc ? gmtime_r(&time, &calendar) : localtime_r(&time, &calendar)) == nullptr) return {};
  char text[40];
  std::size_t length = std::strftime(text, sizeof text, "%d/%m/%y %H:%M:%S", &calendar);
  std::snprintf(text + length, sizeof text - length, ".%03d ", milliseconds);
  return text;
}

namespace platform {

void setDebugLogHooksForTesting(const DebugLogHooks& hooks) {
  DebugLog& log = debugLog();
  log.clock.store(hooks.clock);
  log.closePauseMs.store(hooks.closePauseMs);
  log.consoleFd.store(hooks.consoleFd);
}

void resetDebugLogForTesting() {
  DebugLog& log = debugLog();
  {
    std::lock_guard lock(log.writers);
    if (log.open) closeLocked(log);
  }
  log.flag.store(0);
  setDebugLogHooksForTesting(DebugLogHooks{});
}

}  // namespace platform
