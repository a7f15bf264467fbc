/*
 * Maps a whole regular file into memory and owns that mapping. Open checks the file's size and
 * maps it; the object unmaps it on Reset, on destruction, or when a move assignment replaces it. A
 * move hands over the pointer and length and leaves the source empty, so only one object unmaps a
 * given mapping.
 */
#include "calibration/legacy/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace legacy {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), length_(std::exchange(other.length_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    // The old mapping is released before the new one is taken over; without this it would stay
    // mapped and be lost.
    Reset();
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() { Reset(); }

void MappedFile::Reset() {
  if (data_) munmap(data_, length_);
  data_ = nullptr;
  length_ = 0;
}

platform::Result<MappedFile> MappedFile::Open(const std::string& path, std::size_t requiredLength) {
  platform::Result<platform::UniqueFd> opened = platform::OpenRegularFile(path);
  if (!opened) return platform::Error{opened.error()};
  // The descriptor closes when Open returns, but the mapping stays valid after the close.
  const platform::UniqueFd fd = std::move(*opened);
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return platform::Error{path + ": " + std::strerror(errno)};
  const auto length = static_cast<std::size_t>(info.st_size);
  // A requiredLength of 0 accepts any length.
  if (requiredLength != 0 && length != requiredLength) return platform::Error{path + ": wrong size"};
  MappedFile file;
  // A zero-length file gives an empty object with a null pointer, because mmap refuses a length of
  // 0.
  if (length == 0) return file;
  // Writable but private: writes land in copy-on-write pages and never reach the file.
  void* data = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd.get(), 0);
  if (data == MAP_FAILED) return platform::Error{path + ": " + std::strerror(errno)};
  file.data_ = static_cast<std::uint8_t*>(data);
  file.length_ = length;
  return file;
}

}  // namespace legacy
