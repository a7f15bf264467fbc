#include "platform/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/paths.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

std::string failure(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

struct TemporaryFile {
  UniqueFd fd;
  std::string path;
};

// A temporary copy of `target` is named ".<target's name>.<writer's pid>.<sequence>.<stamp>.tmp".
std::string temporaryPrefix(std::string_view target, pid_t writer) {
  return "." + std::string(fileNameOf(target)) + "." + std::to_string(writer) + ".";
}

// The writer of a temporary copy named `name` beside a file named `targetName`; nothing
// when the name is no such copy's.
std::optional<pid_t> temporaryCopyWriter(std::string_view name, std::string_view targetName) {
  const std::string lead = "." + std::string(targetName) + ".";
  constexpr std::string_view kTail = ".tmp";
  if (name.size() <= lead.size() + kTail.size() || !name.starts_with(lead) || !name.ends_with(kTail)) return std::nullopt;
  const std::string_view rest = name.substr(lead.size(), name.size() - lead.size() - kTail.size());
  pid_t writer = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), writer);
  if (error != std::errc() || writer <= 0 || end == rest.data() + rest.size() || *end != '.') return std::nullopt;
  return writer;
}

// True unless the process is known to be gone: one that runs under another user counts
// as running.
bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// A new file beside `target`, created exclusively so no other writer or planted link can
// be taken over; open() applies the umask to 0666 as for any new file.
Result<TemporaryFile> createBeside(const std::string& target) {
  static std::atomic<unsigned> sequence{0};
  std::string folder(folderOf(target));
  std::string prefix = temporaryPrefix(target, ::getpid());
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string name = prefix + std::to_string(sequence++) + "." + std::to_string(stamp % 1000000) + ".tmp";
    std::string path = folder.empty() ? name : joinPath(folder, name);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) return TemporaryFile{UniqueFd(fd), path};
    error = errno;
  }
  return Error{failure("cannot create a temporary file beside", target, error)};
}

Status writeAll(int fd, std::span<const std::uint8_t> bytes, const std::string& path) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return Error{failure("cannot write", path, errno)};
    done += static_cast<std::size_t>(count);
  }
  return {};
}

// Writes, sets the mode, flushes and closes the temporary file; on failure removes it.
// Failures name the target: the temporary file is gone by then, and whoever reads the
// reason knows only the file that was to be written.
Result<std::string> writeTemporaryBeside(const std::string& target, std::span<const std::uint8_t> bytes,
                                         std::optional<mode_t> exactMode) {
  Result<TemporaryFile> created = createBeside(target);
  if (!created) return Error{created.error()};
  TemporaryFile& file = created.value();
  Status written = writeAll(file.fd.get(), bytes, target);
  if (written && exactMode && ::fchmod(file.fd.get(), *exactMode) != 0)
    written = Error{failure("cannot set the mode of", target, errno)};
  if (written && ::fsync(file.fd.get()) != 0) written = Error{failure("cannot flush", target, errno)};
  if (written && file.fd.close() != 0) written = Error{failure("cannot close", target, errno)};
  if (!written) {
    ::unlink(file.path.c_str());
    return Error{written.error()};
  }
  return file.path;
}

}  // namespace

Status replaceFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                             std::optional<mode_t> exactMode) {
  Result<std::string> temporary = writeTemporaryBeside(path, bytes, exactMode);
  if (!temporary) return Error{temporary.error()};
  if (::rename(temporary->c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary->c_str());
    return Error{failure("cannot replace", path, error)};
  }
  return {};
}

Status replaceFileAtomically(const std::string& path, std::string_view text, std::optional<mode_t> exactMode) {
  return replaceFileAtomically(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), exactMode);
}

Result<bool> createFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                  std::optional<mode_t> exactMode) {
  Result<std::string> temporary = writeTemporaryBeside(path, bytes, exactMode);
  if (!temporary) return Error{temporary.error()};
  // link() fails with EEXIST instead of replacing, which rename() would do.
  int result = ::link(temporary->c_str(), path.c_str());
  int error = errno;
  ::unlink(temporary->c_str());
  if (result == 0) return true;
  if (error == EEXIST) return false;
  return Error{failure("cannot create", path, error)};
}

Status removeAbandonedTemporaryCopies(const std::string& target) {
  const std::string targetName(fileNameOf(target));
  const std::string folder(folderOf(target));
  std::error_code error;
  std::filesystem::directory_iterator entries(folder.empty() ? std::string(".") : folder, error);
  if (error) return Error{failure("cannot list the folder of", target, error.value())};
  Status outcome;
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    const std::optional<pid_t> writer = temporaryCopyWriter(name, targetName);
    if (!writer || processRuns(*writer)) continue;
    if (::unlink(entries->path().c_str()) != 0 && errno != ENOENT && outcome)
      outcome = Error{failure("cannot delete the abandoned temporary copy", entries->path().string(), errno)};
  }
  if (error && outcome) outcome = Error{failure("cannot list the folder of", target, error.value())};
  return outcome;
}

}  // namespace platform
