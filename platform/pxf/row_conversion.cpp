#include "platform/pxf/row_conversion.h"

#include <cassert>
#include <cstddef>

namespace platform::pxf {
namespace {

// a x b / 255, rounded, for a and b in 0..255.
inline int mulDiv255(int a, int b) { return (a * b + 127) / 255; }

// A colour sample of a premultiplied pixel back to its own value.
inline std::uint8_t unpremultiply(std::uint8_t value, std::uint8_t alpha) {
  if (alpha == 0) return 0;
  int v = (value * 255 + alpha / 2) / alpha;
  return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

const std::uint8_t* windowStart(const SampleLayout& layout, std::span<const std::uint8_t> samples, RowWindow window) {
  assert(window.first >= 0 && window.count >= 0);
  assert(samples.size() >= static_cast<std::size_t>(window.first + window.count) * layout.samplesPerPixel);
  return samples.data() + static_cast<std::size_t>(window.first) * layout.samplesPerPixel;
}

// Lays the pixel's ink channels over (r, g, b): each ink filters the light by its
// display colour in proportion to its amount; for cyan, magenta, yellow and black on
// white this is the plain complement red = (255 - C) x (255 - K) / 255, and likewise
// for green and blue.
inline void layInks(const SampleLayout& layout, const std::uint8_t* pixel, int& r, int& g, int& b) {
  const std::size_t inks = layout.channelSamples.size();
  assert(layout.channelColours.size() == inks);
  for (std::size_t c = 0; c < inks; ++c) {
    const int amount = pixel[layout.channelSamples[c]];
    if (amount == 0) continue;
    const auto& colour = layout.channelColours[c];
    r = mulDiv255(r, 255 - mulDiv255(amount, 255 - colour[0]));
    g = mulDiv255(g, 255 - mulDiv255(amount, 255 - colour[1]));
    b = mulDiv255(b, 255 - mulDiv255(amount, 255 - colour[2]));
  }
}

// Calls emit(red, green, blue, alpha) for every pixel of the window, the model chosen once
// for the whole row.
template <class Emit>
void forEachPixel(const SampleLayout& layout, std::span<const std::uint8_t> samples, RowWindow window, Emit emit) {
  const std::uint8_t* pixel = windowStart(layout, samples, window);
  const int step = layout.samplesPerPixel;
  const int alphaAt = layout.alphaSample;
  auto alphaOf = [alphaAt](const std::uint8_t* p) -> std::uint8_t { return alphaAt >= 0 ? p[alphaAt] : 255; };
  auto emitColour = [&](int r, int g, int b, std::uint8_t a) {
    const auto red = static_cast<std::uint8_t>(r), green = static_cast<std::uint8_t>(g),
               blue = static_cast<std::uint8_t>(b);
    if (layout.premultiplied) {
      emit(unpremultiply(red, a), unpremultiply(green, a), unpremultiply(blue, a), a);
    } else {
      emit(red, green, blue, a);
    }
  };
  // A grey or RGB picture is the ground of the spot channels it carries: it shows through
  // the ground's colour (the fabric's, when a colourway gives one) with the inks over it.
  const auto& ground = layout.groundColour;
  const bool overlaid = !layout.channelSamples.empty() || ground != std::array<std::uint8_t, 3>{255, 255, 255};
  auto overlay = [&](const std::uint8_t* p, int r, int g, int b) {
    r = mulDiv255(r, ground[0]);
    g = mulDiv255(g, ground[1]);
    b = mulDiv255(b, ground[2]);
    layInks(layout, p, r, g, b);
    emitColour(r, g, b, alphaOf(p));
  };

  switch (layout.model) {
    case SampleModel::Grey:
      if (overlaid) {
        for (int x = 0; x < window.count; ++x, pixel += step) overlay(pixel, pixel[0], pixel[0], pixel[0]);
      } else {
        for (int x = 0; x < window.count; ++x, pixel += step) emitColour(pixel[0], pixel[0], pixel[0], alphaOf(pixel));
      }
      break;
    case SampleModel::Rgb:
      if (overlaid) {
        for (int x = 0; x < window.count; ++x, pixel += step) overlay(pixel, pixel[0], pixel[1], pixel[2]);
      } else {
        for (int x = 0; x < window.count; ++x, pixel += step) emitColour(pixel[0], pixel[1], pixel[2], alphaOf(pixel));
      }
      break;
    case SampleModel::Palette:
      assert(layout.palette.size() == 256);
      for (int x = 0; x < window.count; ++x, pixel += step) {
        const PxfPaletteEntry& entry = layout.palette[pixel[0]];
        emit(entry.red, entry.green, entry.blue, entry.alpha);
      }
      break;
    case SampleModel::Subtractive:
      // The inks lie on the ground.
      for (int x = 0; x < window.count; ++x, pixel += step) {
        int r = ground[0], g = ground[1], b = ground[2];
        layInks(layout, pixel, r, g, b);
        emitColour(r, g, b, alphaOf(pixel));
      }
      break;
  }
}

}  // namespace

void convertToRgba(const SampleLayout& layout, std::span<const std::uint8_t> samples, RowWindow window,
                   std::span<std::uint8_t> out) {
  assert(out.size() >= static_cast<std::size_t>(window.count) * 4);
  std::uint8_t* to = out.data();
  forEachPixel(layout, samples, window, [&to](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    to[0] = r;
    to[1] = g;
    to[2] = b;
    to[3] = a;
    to += 4;
  });
}

void convertToRgb(const SampleLayout& layout, std::span<const std::uint8_t> samples, RowWindow window,
                  std::span<std::uint8_t> out) {
  assert(out.size() >= static_cast<std::size_t>(window.count) * 3);
  std::uint8_t* to = out.data();
  forEachPixel(layout, samples, window, [&to](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t) {
    to[0] = r;
    to[1] = g;
    to[2] = b;
    to += 3;
  });
}

void convertToIndices(const SampleLayout& layout, std::span<const std::uint8_t> samples, RowWindow window,
                      std::span<std::uint32_t> out) {
  assert(layout.model == SampleModel::Palette);
  assert(out.size() >= static_cast<std::size_t>(window.count));
  const std::uint8_t* pixel = windowStart(layout, samples, window);
  // Callers index tables of paletteSize rows with these values.
  for (int x = 0; x < window.count; ++x, pixel += layout.samplesPerPixel)
    out[x] = pixel[0] < layout.paletteSize ? pixel[0] : 0;
}

void convertToChannels(const SampleLayout& layout, std::span<const std::uint8_t> samples, RowWindow window,
                       std::span<std::uint8_t> out) {
  const std::size_t inks = layout.channelSamples.size();
  assert(inks > 0);
  assert(out.size() >= static_cast<std::size_t>(window.count) * (inks + 2));
  const std::uint8_t* pixel = windowStart(layout, samples, window);
  std::uint8_t* to = out.data();
  for (int x = 0; x < window.count; ++x, pixel += layout.samplesPerPixel) {
    std::uint8_t alpha = layout.alphaSample >= 0 ? pixel[layout.alphaSample] : 255;
    *to++ = alpha;
    *to++ = kGroundLevel;
    for (std::size_t c = 0; c < inks; ++c) {
      std::uint8_t value = pixel[layout.channelSamples[c]];
      *to++ = layout.premultiplied ? unpremultiply(value, alpha) : value;
    }
  }
}

}  // namespace platform::pxf
