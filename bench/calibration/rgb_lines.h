#pragma once
// Lines of RGB pixels the conversion benchmarks convert, the same on every run: a line of
// a natural image (neighbours alike but rarely equal, so a one-entry cache seldom hits)
// and flat runs of equal pixels, like a flat design.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace bench_lines {

inline constexpr int kWidth = 4096;
inline constexpr int kRun = 64;

using Line = std::vector<std::uint8_t>;  // R, G, B per pixel

// A deterministic generator, so every run converts the same pixels.
class Random {
 public:
  int below(int n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(n));
  }

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

// Smooth colour with fine grain and an occasional edge, like a photograph's line.
inline Line naturalLine() {
  Random random;
  Line line(3 * kWidth);
  std::array<int, 3> colour = {180, 120, 60};
  for (int x = 0; x < kWidth; ++x) {
    const bool edge = random.below(200) == 0;
    for (std::size_t c = 0; c < 3; ++c) {
      colour[c] = edge ? random.below(256) : std::clamp(colour[c] + random.below(9) - 4, 0, 255);
      line[3 * static_cast<std::size_t>(x) + c] = static_cast<std::uint8_t>(colour[c]);
    }
  }
  return line;
}

// Runs of kRun equal pixels.
inline Line flatLine() {
  Random random;
  Line line(3 * kWidth);
  for (int x = 0; x < kWidth; x += kRun) {
    const std::array<int, 3> colour = {random.below(256), random.below(256), random.below(256)};
    for (int i = x; i < x + kRun && i < kWidth; ++i)
      for (std::size_t c = 0; c < 3; ++c)
        line[3 * static_cast<std::size_t>(i) + c] = static_cast<std::uint8_t>(colour[c]);
  }
  return line;
}

}  // namespace bench_lines
