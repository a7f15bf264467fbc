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

}  // namespace

Result<UniqueFd> OpenRegularFile(const std::string& path, int* systemErrorNumber) {
  auto failed = [&](std::string_view pattern) -> Result<UniqueFd> {
    const int error = errno;
    if (systemErrorNumber != nullptr) *systemErrorNumber = error;
    return systemFailure(pattern, path, error);
  };
  if (systemErrorNumber != nullptr) *systemErrorNumber = 0;
  // Without O_NONBLOCK the open itself would wait for a FIFO's writer.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return failed(kCannotOpenText);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return failed(kCannotExamineText);
  if (!S_ISREG(status.st_mode)) return Error{fillTextPattern(kNotRegularFileText, {path})};
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return failed(kCannotReadText);
  return fd;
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
