#pragma once
// Reading a device stream back in the plug-ins' decoders: bytes one by one, 16-bit
// little-endian words, expected sequences and runs of bytes, never past the end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "platform/result.h"

namespace driver_test {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return at_ >= bytes_.size(); }
  bool left(std::size_t count) const { return at_ + count <= bytes_.size(); }
  std::size_t at() const { return at_; }
  std::uint8_t peek() const { return bytes_[at_]; }
  std::uint8_t byte() { return bytes_[at_++]; }
  int word() {
    const int low = byte();
    return low | (byte() << 8);
  }
  // Takes the bytes when they come next; else leaves the position.
  bool expect(std::initializer_list<std::uint8_t> expected) {
    if (!left(expected.size()) ||
        !std::equal(expected.begin(), expected.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at_)))
      return false;
    at_ += expected.size();
    return true;
  }
  std::span<const std::uint8_t> take(std::size_t count) {
    const auto taken = bytes_.subspan(at_, count);
    at_ += count;
    return taken;
  }
  // An error naming what was wrong and where.
  platform::Error error(const std::string& what) const {
    return platform::Error{what + " at byte " + std::to_string(at_)};
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace driver_test
