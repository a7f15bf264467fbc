#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/text_pattern.h"

namespace platform {

namespace {

Error systemFailure(std::string_view pattern, const std::string& path, int error) {
  return Error{fillTextPattern(pattern, {path, std::strerror(error)})};
}

bool isLink(const std::string& path) {
  const int error = errno;
  struct stat status {};
  const bool link = ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
  errno = error;
  return link;
}

// Opens `path` with `access`, created when missing and `create` is set. A link is
// followed to a file that is there, but no file is made through one: a link to nothing
// would have it made wherever the link points, outside the folder it belongs in. Such a
// link fails the open with EEXIST, as does a file made by another process meanwhile
// where the attempts run out.
int openOrCreate(const std::string& path, int access, bool create) {
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    const int fd = ::open(path.c_str(), access, 0666);
    if (fd >= 0 || !create || errno != ENOENT) return fd;
    // O_EXCL follows no link: a link in the place fails it as a file there would.
    const int created = ::open(path.c_str(), access | O_CREAT | O_EXCL, 0666);
    if (created >= 0 || errno != EEXIST || attempt == kAttempts || isLink(path)) return created;
  }
}

// Opens `path` with `access` without waiting on a FIFO or taking a terminal as the
// process's own, and keeps the descriptor only when it is a regular file.
Result<UniqueFd> openRegular(const std::string& path, int access, bool create, int* systemErrorNumber) {
  auto failed = [&](std::string_view pattern, int error) -> Result<UniqueFd> {
    if (systemErrorNumber != nullptr) *systemErrorNumber = error;
    return systemFailure(pattern, path, error);
  };
  if (systemErrorNumber != nullptr) *systemErrorNumber = 0;
  // Without O_NONBLOCK the open itself would wait for a FIFO's writer.
  UniqueFd fd(openOrCreate(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, create));
  if (!fd) {
    const int error = errno;
    // A socket does not open at all, nor does a folder for writing, nor a link to nothing
    // where the file was to be made: said as what they are.
    if (error == ENXIO || error == EISDIR || (create && error == EEXIST)) {
      if (Status regular = CheckRegularFileIfPresent(path); !regular) return Error{regular.error()};
    }
    return failed(kCannotOpenText, error);
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return failed(kCannotExamineText, errno);
  if (!S_ISREG(status.st_mode)) return Error{fillTextPattern(kNotRegularFileText, {path})};
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return failed(kCannotReadText, errno);
  return fd;
}

}  // namespace

Result<UniqueFd> OpenRegularFile(const std::string& path, int* systemErrorNumber) {
  return openRegular(path, O_RDONLY, false, systemErrorNumber);
}

Result<UniqueFd> OpenRegularFileForUpdate(const std::string& path, bool create, int* systemErrorNumber) {
  return openRegular(path, O_RDWR, create, systemErrorNumber);
}

Status CheckRegularFileIfPresent(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISREG(status.st_mode)) return Status::success();
    return Error{fillTextPattern(kNotRegularFileText, {path})};
  }
  const int error = errno;
  if (error != ENOENT) return systemFailure(kCannotExamineText, path, error);
  if (isLink(path)) return Error{fillTextPattern(kNotRegularFileText, {path})};
  return Status::success();
}

Result<std::size_t> ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t got = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Error{std::strerror(errno)};
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

Result<std::vector<std::uint8_t>> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                                  int* systemErrorNumber) {
  Result<UniqueFd> fd = OpenRegularFile(path, systemErrorNumber);
  if (!fd) return Error{fd.error()};
  // The limit holds for what is read, not for the size the file gave, so a file that grows
  // while it is read cannot pass it.
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(fd->get(), chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int error = errno;
      if (systemErrorNumber != nullptr) *systemErrorNumber = error;
      return systemFailure(kCannotReadText, path, error);
    }
    if (count == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(count) > maxBytes)
      return Error{fillTextPattern(kLargerThanText, {path, std::to_string(maxBytes)})};
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
}

Result<RegularFileStream> RegularFileStream::open(const std::string& path, int* systemErrorNumber) {
  Result<UniqueFd> fd = OpenRegularFile(path, systemErrorNumber);
  if (!fd) return Error{fd.error()};
  return RegularFileStream(std::move(*fd));
}

RegularFileStream::RegularFileStream(UniqueFd fd)
    : buffer_(std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd.release(), std::ios::in | std::ios::binary)),
      stream_(std::make_unique<std::istream>(buffer_.get())) {}

}  // namespace platform
