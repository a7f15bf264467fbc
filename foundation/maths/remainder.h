#pragma once
// The remainder of many values by one divisor, by multiplications instead of a division
// each: m = ceil(2^64 / d) turns v into the fraction v / d in 64 bits, and the product of
// that fraction with d carries v mod d above bit 64. Exact for every 32-bit v and d >= 1.

#include <cstdint>

class Remainder {
 public:
  // divisor >= 1.
  explicit constexpr Remainder(std::uint32_t divisor)
      : divisor_(divisor), inverse_(~std::uint64_t{0} / divisor + 1) {}

  constexpr std::uint32_t of(std::uint32_t value) const {
    const std::uint64_t fraction = inverse_ * value;
    // The high half of fraction x divisor, in two 32 x 32-bit products.
    const std::uint64_t low = (fraction & 0xFFFF'FFFFu) * divisor_;
    const std::uint64_t high = (fraction >> 32) * divisor_ + (low >> 32);
    return static_cast<std::uint32_t>(high >> 32);
  }

 private:
  std::uint64_t divisor_;
  std::uint64_t inverse_;
};
