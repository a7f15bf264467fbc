#pragma once
// The screen preview of an image object: one tile of the object at the page's zoom, four
// bytes a pixel in the order blue, green, red, alpha, rows top-down (the memory order of
// a 32-bit ARGB screen image on a little-endian machine, so the page paints it as it is).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

struct PreviewBitmap {
  static constexpr int kBytesPerPixel = 4;
  enum Byte { kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3 };

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4, zero-filled when made

  PreviewBitmap() = default;
  PreviewBitmap(int w, int h)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * kBytesPerPixel) {}

  std::uint8_t* pixel(int x, int y) {
    return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * kBytesPerPixel;
  }
  const std::uint8_t* pixel(int x, int y) const { return const_cast<PreviewBitmap*>(this)->pixel(x, y); }
};

// The progress and the cancellation of one load of one object's preview. The object holds
// it while the load runs and marks it stale when the load's result is no longer wanted (a
// new load was requested, or the object went away); the loader holds it too, so it never
// needs the object itself.
struct PreviewLoadTicket {
  std::atomic<bool> stale{false};
  std::atomic<int> progress{0};  // percent of the rows read
};
