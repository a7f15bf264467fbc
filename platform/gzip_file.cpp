/*
 * Owns one zlib gzFile and closes it on each path. Reading opens the path as a regular file first
 * and passes the descriptor to gzdopen; writing lets gzopen create the file. read and write loop
 * over the span in pieces that zlib's int counts can carry. lastError turns zlib's status into
 * text and uses errno when zlib reports a system error.
 */
#include "platform/gzip_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/regular_file.h"

namespace platform {

Result<GzipFile> GzipFile::openForReading(const std::string& path) {
  Result<UniqueFd> fd = OpenRegularFile(path);
  if (!fd) return Error{fd.error()};
  gzFile file = gzdopen(fd->get(), "rb");
  if (file == nullptr) return Error{"cannot open " + path + ": no memory"};
  // gzdopen owns the descriptor once it succeeds, so the UniqueFd lets it go; on failure the
  // UniqueFd still closes it.
  fd->release();
  return GzipFile(file);
}

Result<GzipFile> GzipFile::openForWriting(const std::string& path) {
  // Cleared so that a failure that set no errno reads as no memory.
  errno = 0;
  gzFile file = gzopen(path.c_str(), "wb9");
  if (file == nullptr) return Error{"cannot create " + path + ": " + (errno != 0 ? std::strerror(errno) : "no memory")};
  return GzipFile(file);
}

GzipFile& GzipFile::operator=(GzipFile&& other) noexcept {
  if (this != &other) {
    if (file_ != nullptr) gzclose(file_);
    file_ = other.file_;
    other.file_ = nullptr;
  }
  return *this;
}

GzipFile::~GzipFile() {
  if (file_ != nullptr) gzclose(file_);
}

std::string GzipFile::lastError() const {
  int code = Z_OK;
  const char* text = gzerror(file_, &code);
  if (code == Z_ERRNO) return std::strerror(errno);
  return text != nullptr && *text != '\0' ? text : "damaged stream";
}

Result<std::size_t> GzipFile::read(std::span<std::uint8_t> bytes) {
  if (file_ == nullptr) return Error{"the stream is closed"};
  std::size_t done = 0;
  while (done < bytes.size()) {
    // gzread takes an unsigned count and returns an int, so each piece is at most INT_MAX: a 3 GiB
    // span is read as 2147483647 bytes, then 1073741825.
    const auto piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, INT_MAX));
    const int got = gzread(file_, bytes.data() + done, piece);
    if (got < 0) return Error{lastError()};
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

Status GzipFile::readExactly(std::span<std::uint8_t> bytes) {
  Result<std::size_t> got = read(bytes);
  if (!got) return Error{got.error()};
  if (*got != bytes.size()) return Error{"the stream ends early"};
  return {};
}

Status GzipFile::write(std::span<const std::uint8_t> bytes) {
  if (file_ == nullptr) return Error{"the stream is closed"};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, INT_MAX));
    const int written = gzwrite(file_, bytes.data() + done, piece);
    if (written <= 0) return Error{lastError()};
    done += static_cast<std::size_t>(written);
  }
  return {};
}

Status GzipFile::close() {
  if (file_ == nullptr) return {};
  const int result = gzclose(file_);
  // Cleared before the result is checked, because gzclose frees the stream even when it fails; a
  // second close then returns success.
  file_ = nullptr;
  if (result != Z_OK) return Error{result == Z_ERRNO ? std::strerror(errno) : "the stream could not be ended"};
  return {};
}

}  // namespace platform
