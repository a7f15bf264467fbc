#include "foundation/maths/remainder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

TEST(Remainder, IsTheDivisionsRemainderForEveryDivisor) {
  // Multiples of the divisor and their neighbours are where a fraction rounded the wrong
  // way shows; the ends of the range are where the products could overflow.
  const std::uint32_t divisors[] = {1, 2, 3, 7, 255, 256, 4096, 40000, 65535, 65536, 1000003, 0x7FFF'FFFFu,
                                    0x8000'0000u, 0xFFFF'FFFEu, 0xFFFF'FFFFu};
  std::mt19937 random(5);
  for (std::uint32_t divisor : divisors) {
    SCOPED_TRACE(divisor);
    const Remainder remainder(divisor);
    auto check = [&](std::uint32_t value) { ASSERT_EQ(remainder.of(value), value % divisor) << value; };
    for (std::uint32_t value : {0u, 1u, 0x7FFF'FFFFu, 0x8000'0000u, 0xFFFF'FFFFu}) check(value);
    for (std::uint32_t k : {1u, 2u, 3u, 1000u, 0xFFFF'FFFFu / divisor}) {
      if (k > 0xFFFF'FFFFu / divisor) continue;
      const std::uint32_t multiple = k * divisor;
      check(multiple);
      check(multiple - 1);
      if (multiple != 0xFFFF'FFFFu) check(multiple + 1);
    }
    for (int i = 0; i < 2000; ++i) check(static_cast<std::uint32_t>(random()));
  }
}

}  // namespace
