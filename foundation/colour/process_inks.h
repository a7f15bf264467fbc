#pragma once
// RGB to process inks without a calibration: cyan, magenta and yellow under a paper white,
// and cyan, magenta, yellow and black from the brightest component. Each converter keeps
// its own settings (set once, then used per pixel); one thread at a time per object while
// settings change, any number while they only convert.

#include <array>
#include <cstdint>
#include <optional>

// Cyan, magenta and yellow of an RGB colour on a paper that is not pure white: each
// component is first taken relative to the paper's (the paper's own colour is full light),
// its ink is the light it lacks, and a black printed with it takes away its share:
//   c' = min(255, c x 255 / paper)  (a paper component of 0 makes every c full light)
//   ink = (255 - c') x (255 - K) / 255.
// A colour within `threshold` of the paper in every component prints no ink at all, so
// that the paper's slight variations do not speckle it.
class PaperWhiteCmy {
 public:
  void SetPaperWhite(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { paper_ = {red, green, blue}; }
  // 0 (the default) leaves only the paper's own colour without ink.
  void SetThreshold(int threshold) { threshold_ = threshold < 0 ? 0 : threshold; }

  // R, G, B and the black K are limited to 0..255.
  std::array<std::uint8_t, 3> Convert(int red, int green, int blue, int black) const noexcept;

 private:
  std::array<std::uint8_t, 3> paper_{255, 255, 255};
  int threshold_ = 0;
};

// Cyan, magenta, yellow and black: with m = max(R, G, B), C = 255 - R x 255 / m (so for M
// and Y) and K = 255 - m, or the black curve's value at 255 - m when a curve is set. Black
// (m = 0) has no hue to keep, so it prints the default inks; below the threshold m the
// inks move from the defaults toward the computed ones in proportion m / threshold, so
// near-blacks do not jump between extreme hues.
class RgbToCmyk {
 public:
  struct Inks {
    std::uint8_t cyan, magenta, yellow, black;
    bool operator==(const Inks&) const = default;
  };
  static constexpr Inks kDefaultInks{160, 160, 0, 255};
  static constexpr int kDefaultThreshold = 4;

  void SetDefaultInks(const Inks& inks) { defaults_ = inks; }
  void SetThreshold(int threshold) { threshold_ = threshold < 0 ? 0 : threshold; }
  // A 256-entry curve from 255 - m to the black ink; nullopt removes it.
  void SetBlackCurve(const std::optional<std::array<std::uint8_t, 256>>& curve) { blackCurve_ = curve; }

  // R, G, B are limited to 0..255.
  Inks Convert(int red, int green, int blue) const noexcept;

 private:
  Inks defaults_ = kDefaultInks;
  int threshold_ = kDefaultThreshold;
  std::optional<std::array<std::uint8_t, 256>> blackCurve_;
};
