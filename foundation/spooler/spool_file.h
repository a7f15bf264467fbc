#pragma once
// The bytes of a spooled job while they wait to be handed to the spooler: an unnamed file
// in the user's temporary folder. It is created exclusively and unlinked at once, so it
// lives only as long as its owner's descriptor and no job ever leaves one behind, however
// the process ends.

#include <cstdint>
#include <span>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace spooler {

class SpoolFile {
 public:
  // A new empty file; the error names the folder when none can be made.
  static platform::Result<SpoolFile> Create();

  // Adds all of `bytes` at the end; on failure (the disk is full) the size stays as it was.
  platform::Status Append(std::span<const std::uint8_t> bytes);
  // Reads all of `bytes` from `offset`, which with their count lies within size().
  platform::Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const;

  std::uint64_t size() const { return size_; }

 private:
  explicit SpoolFile(platform::UniqueFd fd) : fd_(std::move(fd)) {}

  platform::UniqueFd fd_;
  std::uint64_t size_ = 0;
};

}  // namespace spooler
