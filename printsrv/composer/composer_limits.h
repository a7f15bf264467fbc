#pragma once
// The limits every value read from a layout file or a job record is checked against
// before the composer uses it. They keep the composer's memory bounded by the line width
// and the look-ahead, and every pixel and line number within 32 bits.

#include <cstddef>
#include <cstdint>

namespace composer {

// Resolutions in dots per inch, also after a layout stretched them.
inline constexpr double kMinResolution = 1.0;
inline constexpr double kMaxResolution = 10'000.0;
// Positions and sizes in millimetres (a kilometre).
inline constexpr double kMaxLengthMm = 1'000'000.0;
// Colour-band sizes and spacings of the job record, millimetres.
inline constexpr std::int32_t kMaxBandMm = 10'000;
// A composed line, in pixels, and a page, in lines.
inline constexpr std::int64_t kMaxPageWidth = 1'000'000;
inline constexpr std::int64_t kMaxPageHeight = 2'000'000'000;
// Objects of one page, and the bytes they may keep between them (text bitmaps, image
// lines).
inline constexpr std::size_t kMaxObjects = 1'000'000;
inline constexpr std::size_t kMaxObjectMemory = std::size_t{1} << 30;
// The height of a text in pixels, and the area of its box in bytes at one bit a pixel: the
// largest text a page holds. The box bounds what drawing the text's glyphs may cost.
inline constexpr int kMaxTextHeight = 10'000;
inline constexpr std::size_t kMaxTextBoxBytes = std::size_t{64} << 20;

// Lines composed ahead of the one the consumer holds, and the most bytes the ring of
// composed lines may take (a very wide page composes fewer lines ahead).
inline constexpr int kLookAhead = 198;
inline constexpr std::size_t kRingBudget = std::size_t{256} << 20;

}  // namespace composer
