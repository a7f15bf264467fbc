/*
 * Reads machine figures from Linux system calls and keeps the login name after its first lookup.
 * It also holds the descriptor ConsolePrintf writes to, which stays -1, with output silent, until
 * OpenConsole sets it to standard output.
 */
#include "foundation/system/system_info.h"

#include <pwd.h>
#include <sched.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr std::size_t kConsoleTextLimit = 256;

std::atomic<int> consoleFd{-1};

std::string askLoginName() {
  // The password entry of the real user id is asked first, then getlogin; if neither answers, the
  // name is empty.
  if (passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name != nullptr) return entry->pw_name;
  if (const char* name = ::getlogin()) return name;
  return {};
}

}  // namespace

unsigned UsableProcessorCount() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0) return static_cast<unsigned>(std::max(CPU_COUNT(&mask), 1));
  return static_cast<unsigned>(std::max(::get_nprocs(), 1));
}

void GetDiskSpace(std::uint64_t* totalBytes, std::uint64_t* freeBytes) {
  struct statvfs figures {};
  if (::statvfs(".", &figures) != 0) return;
  // Both figures are block counts times the fragment size; f_bavail counts the blocks free to
  // unprivileged users.
  if (totalBytes) *totalBytes = static_cast<std::uint64_t>(figures.f_blocks) * figures.f_frsize;
  if (freeBytes) *freeBytes = static_cast<std::uint64_t>(figures.f_bavail) * figures.f_frsize;
}

void GetMemoryStatus(std::uint64_t* totalPhysical, std::uint64_t* availablePhysical, std::uint64_t* totalSwap,
                     std::uint64_t* availableSwap) {
  struct sysinfo figures {};
  if (::sysinfo(&figures) != 0) return;
  const std::uint64_t unit = figures.mem_unit;
  if (totalPhysical) *totalPhysical = figures.totalram * unit;
  // Available memory counts free RAM plus buffer memory.
  if (availablePhysical) *availablePhysical = (figures.freeram + figures.bufferram) * unit;
  if (totalSwap) *totalSwap = figures.totalswap * unit;
  if (availableSwap) *availableSwap = figures.freeswap * unit;
}

const std::string& GetLoginName() {
  static const std::string name = askLoginName();
  return name;
}

void OpenConsole() {
  if (consoleFd.load() < 0) consoleFd.store(STDOUT_FILENO);
}

void ConsolePrintf(const char* format, ...) {
  int fd = consoleFd.load();
  if (fd < 0) return;
  char text[kConsoleTextLimit];
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // vsnprintf reports the full length even when the text did not fit, so the write is capped at
  // 255 bytes. An error or empty text writes nothing.
  if (length <= 0) return;
  std::size_t size = std::min(static_cast<std::size_t>(length), sizeof text - 1);
  [[maybe_unused]] ssize_t written = ::write(fd, text, size);
}
