#pragma once
// The cube root of Lab's companding, for conversions that take three per pixel: a table
// of 768 segments and a short series instead of pow's general machinery, about four
// times faster. The result is within a few parts in 10^13 of the true root, so a Lab
// value rounded to float seldom moves by one float step and never by more.

#include <array>
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cube_root {

// A segment of [1, 8): 1/u and the cube root of u at its middle u.
struct Segment {
  double inverse = 0;
  double root = 0;
};
static_assert(sizeof(Segment) == 2 * sizeof(double), "a segment is read as one pair of doubles");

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

#if defined(__SSE2__)
// The cube roots of two positive normal t at once, each lane the very double SegmentCubeRoot gives:
// the same steps, two lanes wide, and only the table read one lane at a time.
inline __m128d SegmentCubeRootPair(__m128d t) noexcept {
  using namespace cube_root;
  const __m128i bits = _mm_castpd_si128(t);
  // exponent + 3 * 1023 = biased exponent + 2046, under 2^13; its third by a product, as
  // x * 43691 / 2^17 = x / 3 (1 + 2^-17) stays below the next whole number for x < 2^17.
  const __m128i shifted = _mm_add_epi64(_mm_srli_epi64(bits, 52), _mm_set1_epi64x(2046));
  const __m128i third = _mm_srli_epi64(_mm_mul_epu32(shifted, _mm_set1_epi64x(43691)), 17);  // q + 1023
  const __m128i r = _mm_sub_epi64(shifted, _mm_add_epi64(third, _mm_add_epi64(third, third)));
  const __m128i mantissa = _mm_and_si128(bits, _mm_set1_epi64x(static_cast<std::int64_t>(kMantissaMask)));
  const __m128i uBits = _mm_or_si128(_mm_slli_epi64(_mm_add_epi64(r, _mm_set1_epi64x(1023)), 52), mantissa);
  const __m128i middleBits =
      _mm_or_si128(_mm_andnot_si128(_mm_set1_epi64x(static_cast<std::int64_t>(kBelowSegment)), uBits),
                   _mm_set1_epi64x(static_cast<std::int64_t>(kSegmentMiddle)));
  const __m128i index = _mm_add_epi64(_mm_slli_epi64(r, kSegmentBits), _mm_srli_epi64(mantissa, 52 - kSegmentBits));
  const Segment& first = kSegments[static_cast<std::size_t>(_mm_cvtsi128_si64(index))];
  const Segment& second = kSegments[static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)))];
  const __m128d firstSegment = _mm_loadu_pd(reinterpret_cast<const double*>(&first));
  const __m128d secondSegment = _mm_loadu_pd(reinterpret_cast<const double*>(&second));
  const __m128d inverse = _mm_unpacklo_pd(firstSegment, secondSegment);
  const __m128d root = _mm_unpackhi_pd(firstSegment, secondSegment);

  const __m128d d = _mm_mul_pd(_mm_sub_pd(_mm_castsi128_pd(uBits), _mm_castsi128_pd(middleBits)), inverse);
  __m128d series = _mm_add_pd(_mm_set1_pd(-1.0 / 9), _mm_mul_pd(d, _mm_set1_pd(5.0 / 81)));
  series = _mm_add_pd(_mm_set1_pd(1.0 / 3), _mm_mul_pd(d, series));
  series = _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(d, series));
  return _mm_mul_pd(_mm_mul_pd(root, series), _mm_castsi128_pd(_mm_slli_epi64(third, 52)));
}
#endif
