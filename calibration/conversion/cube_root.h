#pragma once
// The cube root of Lab's companding, for conversions that take three per pixel: a table
// of 768 segments and a short series instead of pow's general machinery, about four
// times faster. The result is within a few parts in 10^13 of the true root, so a Lab
// value rounded to float seldom moves by one float step and never by more.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cube_root {

// A segment of [1, 8): 1/u and the cube root of u at its middle u.
struct Segment {
  double inverse = 0;
  double root = 0;
};

// Segments of 2^-8 of each binade of [1, 2), [2, 4) and [4, 8): their middles are the
// numbers whose mantissa is the segment's top eight bits followed by a one.
inline constexpr int kSegmentBits = 8;
inline constexpr std::uint64_t kMantissaMask = (std::uint64_t{1} << 52) - 1;
inline constexpr std::uint64_t kBelowSegment = (std::uint64_t{1} << (52 - kSegmentBits)) - 1;
inline constexpr std::uint64_t kSegmentMiddle = std::uint64_t{1} << (51 - kSegmentBits);

constexpr double binade(int exponent) { return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + exponent) << 52); }

// Newton's iteration from above converges on the root without overshooting; 64 steps
// reach the last place from any start in [1, 8).
constexpr double exactRoot(double u) {
  double y = 2;
  for (int i = 0; i < 64; ++i) y -= (y * y * y - u) / (3 * y * y);
  return y;
}

inline constexpr std::array<Segment, 3 << kSegmentBits> kSegments = [] {
  std::array<Segment, 3 << kSegmentBits> segments{};
  for (int exponent = 0; exponent < 3; ++exponent)
    for (std::uint64_t top = 0; top < (std::uint64_t{1} << kSegmentBits); ++top) {
      const double middle =
          std::bit_cast<double>((static_cast<std::uint64_t>(1023 + exponent) << 52) | (top << (52 - kSegmentBits)) |
                                kSegmentMiddle);
      segments[static_cast<std::size_t>(exponent << kSegmentBits) + top] = {1 / middle, exactRoot(middle)};
    }
  return segments;
}();

}  // namespace cube_root

// t^(1/3) for a positive normal t. Named apart from the colorimetry's pow-based CubeRoot:
// with one name, a build that does not inline this one links that one in its place.
inline double SegmentCubeRoot(double t) noexcept {
  using namespace cube_root;
  // t = u 2^(3q) with u in [1, 8): the root is u's root times 2^q.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(t);
  const int exponent = static_cast<int>(bits >> 52) - 1023;
  const int q = (exponent + 3 * 1023) / 3 - 1023;  // exponent / 3 rounded down
  const int r = exponent - 3 * q;
  const std::uint64_t mantissa = bits & kMantissaMask;
  const std::uint64_t uBits = (static_cast<std::uint64_t>(1023 + r) << 52) | mantissa;
  const double u = std::bit_cast<double>(uBits);
  const double middle = std::bit_cast<double>((uBits & ~kBelowSegment) | kSegmentMiddle);
  const Segment& segment = kSegments[static_cast<std::size_t>(r << kSegmentBits) + (mantissa >> (52 - kSegmentBits))];
  // (1 + d)^(1/3) to the cube of d, |d| <= 2^-9: the next term is below 10^-12.
  const double d = (u - middle) * segment.inverse;
  const double series = 1 + d * (1.0 / 3 + d * (-1.0 / 9 + d * (5.0 / 81)));
  return segment.root * series * binade(q);
}

// Lanes of doubles, of their bits and of floats: two (16 bytes of doubles) or four (32
// bytes, one AVX register where the processor has them, two SSE registers where not).
template <std::size_t kLanes>
struct DoubleLanes;
template <>
struct DoubleLanes<2> {
  typedef double Doubles __attribute__((vector_size(16)));
  typedef std::uint64_t Bits __attribute__((vector_size(16)));
  typedef float Floats __attribute__((vector_size(8)));
};
template <>
struct DoubleLanes<4> {
  typedef double Doubles __attribute__((vector_size(32)));
  typedef std::uint64_t Bits __attribute__((vector_size(32)));
  typedef float Floats __attribute__((vector_size(16)));
};

// The cube roots of kLanes positive normal t at once, each lane the very double
// SegmentCubeRoot gives: the same steps lane by lane, only the table read one lane at a
// time. Through references, so that four lanes pass no AVX value between functions.
template <std::size_t kLanes>
[[gnu::always_inline]] inline void SegmentCubeRootLanes(const typename DoubleLanes<kLanes>::Doubles& t,
                                                        typename DoubleLanes<kLanes>::Doubles& root) noexcept {
  using namespace cube_root;
  using Doubles = typename DoubleLanes<kLanes>::Doubles;
  using Bits = typename DoubleLanes<kLanes>::Bits;
  const auto bits = __builtin_bit_cast(Bits, t);
  // x = exponent + 3 * 1023 = biased exponent + 2046, under 2^13, and q + 1023 = x / 3
  // rounded down = (x - 1) / 3 rounded to nearest, which lies a sixth or more from any half.
  // Taken in a double's arithmetic: x goes into a double's mantissa by its bits, and the
  // rounded third comes out of one the same way. A product of 64-bit lanes would be a
  // dozen shifts and adds without AVX-512.
  const Bits shifted = (bits >> 52) + 2046;
  constexpr std::uint64_t kTwoTo52Bits = std::uint64_t{0x433} << 52;
  const Doubles belowX = __builtin_bit_cast(Doubles, shifted | kTwoTo52Bits) - (0x1p52 + 1);
  const Bits third = __builtin_bit_cast(Bits, belowX * (1.0 / 3) + 0x1p52) - kTwoTo52Bits;  // q + 1023
  const Bits r = shifted - 3 * third;
  const Bits mantissa = bits & kMantissaMask;
  const Bits uBits = ((r + 1023) << 52) | mantissa;
  const Bits middleBits = (uBits & ~kBelowSegment) | kSegmentMiddle;
  const Bits index = (r << kSegmentBits) + (mantissa >> (52 - kSegmentBits));
  // Each lane's segment read whole (its inverse and root side by side), then the lanes'
  // inverses and roots gathered apart by two shuffles: half the element moves of reading
  // each value on its own.
  typedef double Pair __attribute__((vector_size(16)));
  Pair segments[kLanes];
  for (std::size_t lane = 0; lane < kLanes; ++lane)
    std::memcpy(&segments[lane], &kSegments[static_cast<std::size_t>(index[lane])], sizeof(Pair));
  Doubles inverse, segmentRoot;
  if constexpr (kLanes == 2) {
    inverse = __builtin_shufflevector(segments[0], segments[1], 0, 2);
    segmentRoot = __builtin_shufflevector(segments[0], segments[1], 1, 3);
  } else {
    const Doubles evenLanes = __builtin_shufflevector(segments[0], segments[2], 0, 1, 2, 3);
    const Doubles oddLanes = __builtin_shufflevector(segments[1], segments[3], 0, 1, 2, 3);
    inverse = __builtin_shufflevector(evenLanes, oddLanes, 0, 4, 2, 6);
    segmentRoot = __builtin_shufflevector(evenLanes, oddLanes, 1, 5, 3, 7);
  }
  const Doubles d = (__builtin_bit_cast(Doubles, uBits) - __builtin_bit_cast(Doubles, middleBits)) * inverse;
  const Doubles series = 1 + d * (1.0 / 3 + d * (-1.0 / 9 + d * (5.0 / 81)));
  root = segmentRoot * series * __builtin_bit_cast(Doubles, third << 52);
}
