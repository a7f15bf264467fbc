#pragma once
// A whole file mapped into memory, unmapped when its owner goes. The mapping is private:
// the file is never written through it, whatever the holder does with the pages.

#include <cstdint>
#include <span>
#include <string>

#include "platform/result.h"

namespace legacy {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  ~MappedFile();

  // Maps `path` whole. With `requiredLength`, a file of any other length is refused.
  static platform::Result<MappedFile> Open(const std::string& path, std::size_t requiredLength = 0);

  std::span<std::uint8_t> bytes() const { return {data_, length_}; }
  bool empty() const { return data_ == nullptr; }
  void Reset();

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t length_ = 0;
};

}  // namespace legacy
