// The RGB separation of versions 600 to 700: black from the darkness of a colour, its
// chromatic part from the two hue channels whose ink hues enclose its hue (read from the
// hue map), then extra black, the under-colour-removal curve, the ink limit, the white-ink
// rule and the transparent-ink rule.
//
// These run per pixel in the print server: nothing here allocates or throws, and every
// index into an ink vector is checked against the calibration's channels, so a hue map
// not built yet, a calibration with few hue channels or settings read from a file can
// never reach outside the vector.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "calibration/object/klt_v600.h"

namespace {

constexpr int kHueCircle = static_cast<int>(kHueMapPositions);
// The RGB hue turned onto the ink hue circle: red ink is at 30 degrees.
constexpr int kInkHueTurn = 300;

int wrapHue(int position) { return ((position % kHueCircle) + kHueCircle) % kHueCircle; }

// The hue of a colour as a position on the ink hue circle, and its saturation, as HSV
// computes them in double: hue = 600 * (difference / delta + start), a turn added when
// negative, rounded half up. The position is the same to the last rounding, but found in
// integers: a division by delta in double costs more than the rest of the separation.
struct RgbHue {
  std::size_t position = 0;
  double saturation = 0;
};

// 2^32 / (2 delta) rounded up, for delta 1..255: multiplying by it and dropping 32 bits
// divides any numerator below 2^21 by 2 delta exactly (the error stays below 1 / (2 delta)).
constexpr std::array<std::uint64_t, 256> kHalfDeltaReciprocals = [] {
  std::array<std::uint64_t, 256> reciprocals{};
  for (std::uint64_t delta = 1; delta < reciprocals.size(); ++delta)
    reciprocals[delta] = ((std::uint64_t{1} << 32) + 2 * delta - 1) / (2 * delta);
  return reciprocals;
}();

// The position in double, step by step as HSV's formula goes.
int hueInDouble(int difference, int start, int delta) {
  double hue = 600 * (difference / static_cast<double>(delta) + start);
  if (hue < 0) hue += kHueCircle;
  return static_cast<int>(hue + 0.5);
}

[[gnu::always_inline]] inline RgbHue rgbHue(int red, int green, int blue, int max, int min) {
  const int delta = max - min;
  if (delta == 0) return {kInkHueTurn, 0.0};
  // The sector (red's before green's before blue's): its difference of components and
  // its start in sixths of the circle.
  int difference = red - green;
  int start = 4;
  if (green == max) {
    difference = blue - red;
    start = 2;
  }
  if (red == max) {
    difference = green - blue;
    start = 0;
  }
  // hue + 1/2 = numerator / (2 delta), a turn (7200 delta) added below red.
  const int turn = start == 0 && difference < 0 ? 7200 * delta : 0;
  const auto numerator = static_cast<std::uint32_t>(1200 * difference + (1200 * start + 1) * delta + turn);
  const auto twiceDelta = static_cast<std::uint32_t>(2 * delta);
  auto hue = static_cast<int>((numerator * kHalfDeltaReciprocals[static_cast<std::size_t>(delta)]) >> 32);
  // Exactly half-way between two positions, double's roundings decide which it is.
  if (numerator - static_cast<std::uint32_t>(hue) * twiceDelta == 0) hue = hueInDouble(difference, start, delta);
  // hue lies in [0, 3600], so one turn back is all the wrap there is.
  int position = hue + kInkHueTurn;
  if (position >= kHueCircle) position -= kHueCircle;
  return {static_cast<std::size_t>(position), static_cast<double>(delta) / max};
}

std::uint8_t clampByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// (int)(x + 0.5) held to a byte; NaN gives 0.
std::uint8_t roundedAmount(double x) {
#if defined(__SSE2__)
  // GCC writes std::max on doubles as a branch, which image data mispredicts. maxsd gives
  // its second operand when the first is NaN, as std::max(0.0, NaN) gives 0.0, and minsd
  // its first below the second, as std::min does: the same byte for every x.
  const __m128d atLeastZero = _mm_max_sd(_mm_set_sd(x), _mm_setzero_pd());
  return static_cast<std::uint8_t>(
      _mm_cvttsd_si32(_mm_min_sd(_mm_add_sd(atLeastZero, _mm_set_sd(0.5)), _mm_set_sd(255.0))));
#else
  return static_cast<std::uint8_t>(static_cast<int>(std::min(std::max(0.0, x) + 0.5, 255.0)));
#endif
}

// The channels of a vector of `size` bytes that the calibration fills.
int channelsIn(const KLT_CLASS& calibration, std::size_t size) {
  return std::clamp(calibration.channelCount, 0, static_cast<int>(std::min(size, kChannelSlots)));
}

// The transparent ink laid under the others. `exactCoverageSum` is the mode-4 form of
// versions 650 to 681, which sums the coverages without truncating each.
void applyTransparentRule(const KLT_CLASS_V600& calibration, std::span<std::uint8_t> v, bool exactCoverageSum) {
  const TransparentRule& rule = calibration.transparent;
  const int n = channelsIn(calibration, v.size());
  const int m = std::clamp(calibration.processChannelCount, 0, n);
  const int target = rule.transparentChannel;
  if (target >= n) return;
  std::uint8_t& transparentInk = v[static_cast<std::size_t>(target)];
  const int limit = rule.inkLimit;
  const int linkCount = std::min<int>(rule.linkCount, kMaxTransparentLinks);
  // Above version 630 the file keeps eight points of each link curve.
  const bool eightPointLinks = calibration.version > 630;

  // The share of the paper an ink value covers, through its channel's curve (percent; a
  // curve set by hand may pass 100).
  auto percent = [&](int channel, int value) -> double {
    const float p = calibration.channels[static_cast<std::size_t>(channel)].curve[static_cast<std::size_t>(value)];
    return std::isfinite(p) ? std::clamp(static_cast<double>(p), 0.0, 1000.0) : 0.0;
  };
  auto coverage = [&](int channel, int value) { return static_cast<int>(percent(channel, value) * 255.0 / 100); };
  auto processCoverage = [&](int skipped) {
    int sum = 0;
    for (int j = 0; j < m; ++j)
      if (v[static_cast<std::size_t>(j)] != 0 && j != skipped) sum += coverage(j, v[static_cast<std::size_t>(j)]);
    return sum;
  };
  // The link curve at a coverage: 256 values, or straight lines through eight points
  // spread evenly over 0..255.
  auto linkAt = [&](const TransparentLink& link, int cover) -> int {
    cover = std::min(cover, 255);
    if (!eightPointLinks) return link.curve[static_cast<std::size_t>(cover)];
    const int scaled = cover * 7;
    const int point = scaled / 255;
    if (point >= 7) return link.curve[7];
    const int within = scaled % 255;
    return (link.curve[static_cast<std::size_t>(point)] * (255 - within) +
            link.curve[static_cast<std::size_t>(point + 1)] * within + 127) /
           255;
  };
  auto linkedChannel = [&](int link) -> int {
    const int channel = rule.links[static_cast<std::size_t>(link)].channel;
    return channel < n ? channel : -1;
  };
  // Over the limit, every channel is scaled down to it.
  auto scaleToLimit = [&] {
    int sum = 0;
    for (int j = 0; j < m; ++j) sum += v[static_cast<std::size_t>(j)];
    if (sum <= limit) return;
    const float factor = static_cast<float>(limit) / static_cast<float>(sum);
    for (int j = 0; j < n; ++j)
      v[static_cast<std::size_t>(j)] =
          clampByte(static_cast<int>(static_cast<float>(v[static_cast<std::size_t>(j)]) * factor));
  };

  switch (rule.mixingMode) {
    case 0:
    case 1:
    case 2: {
      scaleToLimit();
      int raisedBy = -1;
      for (int link = 0; link < linkCount; ++link) {
        const int k = linkedChannel(link);
        if (k < 0 || v[static_cast<std::size_t>(k)] == 0) continue;
        const int w = linkAt(rule.links[static_cast<std::size_t>(link)], coverage(k, v[static_cast<std::size_t>(k)]));
        if (w > transparentInk) {
          transparentInk = clampByte(w);
          raisedBy = k;
        }
      }
      if (rule.mixingMode == 1) transparentInk = clampByte(transparentInk - processCoverage(raisedBy));
      if (rule.mixingMode == 2)
        transparentInk = std::min<std::uint8_t>(transparentInk, clampByte(255 - processCoverage(-1)));
      break;
    }
    case 3: {
      scaleToLimit();
      int linked = 0;
      for (int link = 0; link < linkCount; ++link) {
        const int k = linkedChannel(link);
        if (k >= 0 && v[static_cast<std::size_t>(k)] != 0)
          linked += linkAt(rule.links[static_cast<std::size_t>(link)], coverage(k, v[static_cast<std::size_t>(k)]));
      }
      const int covered = processCoverage(-1);
      if (linked > covered) transparentInk = clampByte(linked - covered);
      break;
    }
    case 4: {
      const int layers = calibration.transparentChannelCount;
      if (layers <= 0) break;
      int free = 0;
      if (exactCoverageSum) {
        double covered = 0;
        for (int j = 0; j < m; ++j)
          if (v[static_cast<std::size_t>(j)] != 0) covered += percent(j, v[static_cast<std::size_t>(j)]) * 255 / 100;
        if (covered == 0) break;
        free = static_cast<int>(std::clamp(limit - covered, 0.0, 1e9));
      } else {
        const int covered = processCoverage(-1);
        if (covered == 0) break;
        free = std::max(0, limit - covered);
      }
      transparentInk = clampByte(free / layers);
      break;
    }
    default:
      break;
  }
}

}  // namespace

namespace {

// The separation into the first n (0..16) bytes of `inks`, which are zero already when
// kCleared. Inlined into SeparateRgb and into the cached conversion of every pixel.
template <bool kCleared>
[[gnu::always_inline]] inline void separate(const KLT_CLASS_V600& calibration, int map, int red, int green, int blue,
                                            std::uint8_t* inks, int n, std::int32_t flags) noexcept {
  const CalibrationParms& parms = calibration.parms;
  // The hue pair comes from the calibration's channels.
  const int m =
      std::clamp(calibration.processChannelCount, 0, std::clamp(calibration.channelCount, 0, kMaxCalibrationChannels));
  red = std::clamp(red, 0, 255);
  green = std::clamp(green, 0, 255);
  blue = std::clamp(blue, 0, 255);

  const int max = std::max({red, green, blue});
  const int min = std::min({red, green, blue});
  const int darkness = 255 - max;
  const RgbHue hue = rgbHue(red, green, blue, max, min);
  double saturation = hue.saturation;

  if ((parms.ucrChoice & 0xFF) != 0 && (flags & kSeparateUcr) != 0)
    saturation *= parms.UcrCurve[static_cast<std::size_t>(darkness)];
  if (!(saturation > 0)) saturation = 0;

  if constexpr (!kCleared) std::fill_n(inks, n, std::uint8_t{0});
  const auto& channelMap = map == 1 ? calibration.secondHueChannelMap : calibration.HueChannelMap;
  const auto& ramp = map == 1 ? calibration.secondHueRampTable : calibration.HueRampTable;
  // The pair e, e + 1 (the last hue channel pairs with channel 1). A map that names no hue
  // channel (not built yet) gives no chromatic ink.
  const int e = channelMap[hue.position];
  const int f = e + 1 == m ? 1 : e + 1;
  const bool pair = e >= 1 && e < m;

  const std::int32_t extraBlackLevels = parms.extraBlackLevels;
  const auto& extraBlack = calibration.ExtraBlackTable[static_cast<std::size_t>(darkness)];
  // What the pair's channels hold; other channels stay empty unless extra black is added.
  int inkE = 0;
  int inkF = 0;
  bool extraBlackAdded = false;
  if (saturation != 0) {
    const std::uint8_t first = roundedAmount(ramp[hue.position][0] * saturation);
    const std::uint8_t second = roundedAmount(ramp[hue.position][1] * saturation);
    // With a single hue channel the pair is that channel twice: it prints the larger
    // amount (the second would otherwise wipe out the first at the ink's own hue).
    if (pair && e == f) {
      if (e < n) inkE = std::max(first, second);
    } else if (pair) {
      if (e < n) inkE = first;
      if (f < n) inkF = second;
    }
    if (inkE != 0) inks[e] = static_cast<std::uint8_t>(inkE);
    if (inkF != 0) inks[f] = static_cast<std::uint8_t>(inkF);
  } else if (!calibration.manualExtraBlack && (flags & kSeparateNeutralExtraBlack) != 0 && max < extraBlackLevels) {
    for (int i = 1; i < n; ++i) inks[i] = extraBlack[static_cast<std::size_t>(i - 1)];
    extraBlackAdded = true;
  }
  if (calibration.manualExtraBlack && max < extraBlackLevels) {
    for (int i = 1; i < n; ++i) inks[i] = clampByte(inks[i] + extraBlack[static_cast<std::size_t>(i - 1)]);
    extraBlackAdded = true;
  }
  if (n > 0) inks[0] = static_cast<std::uint8_t>(darkness);

  // The ink limit takes ink from every channel but black, half the excess each; a channel
  // without ink keeps none.
  if (parms.rgbInkLimit != 0 && (flags & kSeparateInkLimit) != 0 && n > 0) {
    auto held = [&](int channel) { return pair && channel < n ? inks[channel] : 0; };
    const int pairInk = extraBlackAdded ? held(e) + (f != e ? held(f) : 0) : inkE + inkF;
    const int total = (darkness + pairInk) * 100 / 255;
    if (total > parms.rgbInkLimit) {
      const double excess = (total - static_cast<double>(parms.rgbInkLimit)) / 2.0;
      auto limit = [&](int channel) {
        std::uint8_t& ink = inks[channel];
        ink = clampByte(ink - static_cast<int>(std::min(ink * excess / 100, 255.0)));
      };
      if (extraBlackAdded) {
        for (int i = 1; i < n; ++i) limit(i);
      } else if (pair) {
        if (e < n) limit(e);
        if (f != e && f < n) limit(f);
      }
    }
  }
}

// Copies n bytes as two overlapping blocks of `Block`, sizeof(Block) <= n <= 2 sizeof(Block).
template <typename Block>
void copyInkBlocks(const std::uint8_t* from, std::uint8_t* to, std::size_t n) noexcept {
  if constexpr (sizeof(Block) == 1) {
    *to = *from;
  } else {
    Block block;
    std::memcpy(&block, from, sizeof block);
    std::memcpy(to, &block, sizeof block);
    std::memcpy(&block, from + n - sizeof block, sizeof block);
    std::memcpy(to + n - sizeof block, &block, sizeof block);
  }
}

// Copies n (0..16) bytes as two overlapping blocks: a call to memmove for a few bytes
// costs as much as the separation it returns.
void copyInks(const std::uint8_t* from, std::uint8_t* to, std::size_t n) noexcept {
  if (n >= 8)
    copyInkBlocks<std::uint64_t>(from, to, n);
  else if (n >= 4)
    copyInkBlocks<std::uint32_t>(from, to, n);
  else if (n >= 2)
    copyInkBlocks<std::uint16_t>(from, to, n);
  else if (n == 1)
    copyInkBlocks<std::uint8_t>(from, to, n);
}

// Separates a colour into the cache (then the white-ink rule and, where asked, the
// transparent rule run on it). Kept out of line: the colour is often the cached one, and
// that path should not pay for setting up this one.
[[gnu::noinline]] void refillCache(KLT_CLASS_V600& calibration, RgbInkCache& cache, int red, int green, int blue,
                                   bool transparentRule) noexcept {
  const int n = channelsIn(calibration, cache.inks.size());
  cache.red = red;
  cache.green = green;
  cache.blue = blue;
  cache.inks = {};
  separate<true>(calibration, 0, red, green, blue, cache.inks.data(), n, kSeparateAll);
  if (calibration.whiteMode != 0) calibration.ApplyWhiteInk(cache);
  if (transparentRule && calibration.transparentChannelCount > 0)
    calibration.ApplyTransparentRule(std::span(cache.inks).first(static_cast<std::size_t>(n)));
}

// RgbToInks through one cache: only a colour that differs from the cached one is
// separated again; the cached vector is returned.
void convertThroughCache(KLT_CLASS_V600& calibration, RgbInkCache& cache, int red, int green, int blue,
                         std::span<std::uint8_t> inks, bool transparentRule) noexcept {
  if (cache.red != red || cache.green != green || cache.blue != blue)
    refillCache(calibration, cache, red, green, blue, transparentRule);
  copyInks(cache.inks.data(), inks.data(), static_cast<std::size_t>(channelsIn(calibration, inks.size())));
}

// RgbToInks over a line through one cache, each new colour through refillCache and its
// rules; flat runs of one colour cost a copy a pixel.
void convertLineThroughCache(KLT_CLASS_V600& calibration, RgbInkCache& cache, std::span<const std::uint8_t> rgb,
                             std::span<std::uint8_t> inks, std::size_t inksPerPixel, bool transparentRule) noexcept {
  if (inksPerPixel == 0) return;
  const std::size_t pixels = std::min(rgb.size() / 3, inks.size() / inksPerPixel);
  const auto n = static_cast<std::size_t>(channelsIn(calibration, inksPerPixel));
  const std::uint8_t* from = rgb.data();
  std::uint8_t* to = inks.data();
  for (std::size_t x = 0; x < pixels; ++x, from += 3, to += inksPerPixel) {
    if (cache.red != from[0] || cache.green != from[1] || cache.blue != from[2])
      refillCache(calibration, cache, from[0], from[1], from[2], transparentRule);
    copyInks(cache.inks.data(), to, n);
  }
}

// ---- The separation of a whole line -------------------------------------------------------
//
// A line whose colours need nothing after the separation (no white-ink rule, no transparent
// rule) runs through a loop of its own: the settings are read once a line, and only a
// colour that differs from its left neighbour is separated, straight into the line. A
// chromatic colour holds ink in at most three channels (black and the hue pair), so it is
// separated here without the general separation's loops; the dark colours that extra black
// reaches take the general one. Every byte is what the cached separation gives: the same
// double arithmetic, and the ink limit in integers where they are exact (below).
//
// The colours go in blocks, first the hue and saturation of every new colour of the block,
// then their inks: one colour's chain of dependent steps is long, and two short loops let
// the processor overlap many colours where one long loop overlaps barely two.

// What a line's separation reads of the calibration, once a line.
struct LineSettings {
  int n = 0;  // channels separated, 1..16
  int m = 0;  // process channels: the hue pair wraps from m - 1 to 1
  bool ucr = false;
  // Colours darker than this (largest component below it) may take extra black.
  int extraBlackLevels = 0;
  // The ink limit in percent; so high when there is none that no colour exceeds it.
  std::int64_t inkLimit = 0;
  // The least sum of black and pair ink whose total exceeds the limit (766: none does).
  int limitedSum = 0;
};

// The new colours of a stretch of the line: where each is, its hue position, darkness and
// saturation (the under-colour-removal curve applied).
struct ColourBlock {
  static constexpr std::size_t kSize = 64;
  std::size_t count = 0;
  std::array<std::uint32_t, kSize> x{};
  std::array<std::uint16_t, kSize> position{};
  std::array<std::uint8_t, kSize> darkness{};
  std::array<double, kSize> saturation{};
};

// Zeroes n bytes as two overlapping blocks of `Block`, sizeof(Block) <= n <= 2 sizeof(Block).
template <typename Block>
void clearInks(std::uint8_t* to, std::size_t n) noexcept {
  constexpr Block zero = 0;
  std::memcpy(to, &zero, sizeof zero);
  std::memcpy(to + n - sizeof zero, &zero, sizeof zero);
}

// The inks of colour i of the block, above the extra-black levels, into the first `out`
// bytes at `to`, as separate() gives them with every option over s.n channels: black from
// the darkness, the hue pair's amounts, the ink limit.
template <typename Block>
[[gnu::always_inline]] inline void chromaticInks(const KLT_CLASS_V600& calibration, const LineSettings& s,
                                                 const ColourBlock& block, std::size_t i, std::uint8_t* to,
                                                 std::size_t out) noexcept {
  const std::size_t position = block.position[i];
  const double saturation = block.saturation[i];
  const int darkness = block.darkness[i];
  const int e = calibration.HueChannelMap[position];
  const int f = e + 1 == s.m ? 1 : e + 1;
  const bool pair = e >= 1 && e < s.m;
  // A grey (saturation 0) rounds to no ink on either channel, as separate() gives it.
  int first = roundedAmount(calibration.HueRampTable[position][0] * saturation);
  int second = roundedAmount(calibration.HueRampTable[position][1] * saturation);
  // A single hue channel prints the larger amount once.
  if (e == f) {
    first = std::max(first, second);
    second = 0;
  }
  const int inkE = pair && e < s.n ? first : 0;
  const int inkF = pair && f < s.n ? second : 0;

  // The ink limit takes (total - limit) / 2 percent of each pair channel's ink. In double
  // that is ink * k / 2 / 100 truncated, k = total - limit a whole number below 2^32:
  // ink * k / 2 is exact, and its quotient by 100 lies within 2^-20 of ink * k / 200, which
  // is a whole number or at least 1/200 from one, so the truncation is the integer quotient.
  // Most colours stay below the limit; the test on the sum spares them the arithmetic. From
  // k = 200 on, all the ink goes, so k is held there to stay in 32 bits.
  unsigned k = 0;
  if (darkness + inkE + inkF >= s.limitedSum) {
    const int total = (darkness + inkE + inkF) * 100 / 255;
    k = static_cast<unsigned>(std::clamp<std::int64_t>(total - s.inkLimit, 0, 200));
  }
  const auto limited = [k](int ink) {
    const auto amount = static_cast<unsigned>(ink);
    return static_cast<std::uint8_t>(amount - amount * k / 200);
  };

  // Black last: without a pair, e and f may name channel 0.
  if constexpr (sizeof(Block) > 1) clearInks<Block>(to, out);
  if (static_cast<std::size_t>(f) < out) to[f] = limited(inkF);
  if (static_cast<std::size_t>(e) < out) to[e] = limited(inkE);
  to[0] = static_cast<std::uint8_t>(darkness);
}

// A dark colour through the general separation, into the first `out` bytes at `to`. Kept
// out of line, as the colours it serves are few.
[[gnu::noinline]] void darkInks(const KLT_CLASS_V600& calibration, const std::uint8_t* rgb, std::uint8_t* to,
                                std::size_t out) noexcept {
  std::array<std::uint8_t, kChannelSlots> inks{};
  separate<true>(calibration, 0, rgb[0], rgb[1], rgb[2], inks.data(), channelsIn(calibration, inks.size()),
                 kSeparateAll);
  std::copy_n(inks.begin(), out, to);
}

// The line through the cache's colour as the first left neighbour; the cache ends with the
// line's last colour. Each pixel gets `out` bytes, written in blocks of `Block`.
template <typename Block>
void separateLine(KLT_CLASS_V600& calibration, const LineSettings& s, RgbInkCache& cache, const std::uint8_t* rgb,
                  std::uint8_t* inks, std::size_t pixels, std::size_t inksPerPixel, std::size_t out) noexcept {
  int red = cache.red, green = cache.green, blue = cache.blue;
  // The left neighbour's inks: the cache's, or those of the pixel its colour was separated into.
  const std::uint8_t* separated = cache.inks.data();
  const int darkLimit = 255 - s.extraBlackLevels;  // darker than this: the general separation
  ColourBlock block;
  std::size_t x = 0;
  while (x < pixels) {
    // The new colours of the next stretch, up to a block of them.
    const std::size_t stretch = x;
    block.count = 0;
    for (; x < pixels && block.count < ColourBlock::kSize; ++x) {
      const std::uint8_t* pixel = rgb + 3 * x;
      if (pixel[0] == red && pixel[1] == green && pixel[2] == blue) continue;
      red = pixel[0];
      green = pixel[1];
      blue = pixel[2];
      const int max = std::max({red, green, blue});
      const int min = std::min({red, green, blue});
      const RgbHue hue = rgbHue(red, green, blue, max, min);
      double saturation = hue.saturation;
      if (s.ucr) saturation *= calibration.parms.UcrCurve[static_cast<std::size_t>(255 - max)];
      if (!(saturation > 0)) saturation = 0;
      const std::size_t i = block.count++;
      block.x[i] = static_cast<std::uint32_t>(x);
      block.position[i] = static_cast<std::uint16_t>(hue.position);
      block.darkness[i] = static_cast<std::uint8_t>(255 - max);
      block.saturation[i] = saturation;
    }
    // Their inks, each copied over the run of equal colours that follows it.
    std::size_t next = stretch;
    for (std::size_t i = 0; i <= block.count; ++i) {
      const std::size_t at = i < block.count ? block.x[i] : x;
      for (; next < at; ++next) copyInkBlocks<Block>(separated, inks + next * inksPerPixel, out);
      if (i == block.count) break;
      std::uint8_t* to = inks + at * inksPerPixel;
      if (block.darkness[i] <= darkLimit)
        chromaticInks<Block>(calibration, s, block, i, to, out);
      else
        darkInks(calibration, rgb + 3 * at, to, out);
      separated = to;
      next = at + 1;
    }
  }
  // The cache holds every channel, which the line may not.
  if (separated != cache.inks.data()) {
    cache.red = red;
    cache.green = green;
    cache.blue = blue;
    cache.inks = {};
    separate<true>(calibration, 0, red, green, blue, cache.inks.data(), channelsIn(calibration, cache.inks.size()),
                   kSeparateAll);
  }
}

// RgbToInks over a line: through separateLine where no rule follows the separation, else
// through refillCache.
void convertLine(KLT_CLASS_V600& calibration, RgbInkCache& cache, std::span<const std::uint8_t> rgb,
                 std::span<std::uint8_t> inks, std::size_t inksPerPixel, bool transparentRule) noexcept {
  LineSettings s;
  s.n = channelsIn(calibration, cache.inks.size());
  if (inksPerPixel == 0 || s.n == 0 || calibration.whiteMode != 0 ||
      (transparentRule && calibration.transparentChannelCount > 0)) {
    convertLineThroughCache(calibration, cache, rgb, inks, inksPerPixel, transparentRule);
    return;
  }
  const CalibrationParms& parms = calibration.parms;
  s.m = std::clamp(calibration.processChannelCount, 0, s.n);
  s.ucr = (parms.ucrChoice & 0xFF) != 0;
  s.extraBlackLevels = parms.extraBlackLevels;
  // Black alone never exceeds a limit (only the pair's ink is taken), so no limit is one
  // that no total reaches.
  s.inkLimit = parms.rgbInkLimit != 0 ? parms.rgbInkLimit : std::numeric_limits<std::int64_t>::max() / 2;
  while (s.limitedSum < 3 * 255 + 1 && s.limitedSum * 100 / 255 <= s.inkLimit) ++s.limitedSum;

  const std::size_t pixels = std::min(rgb.size() / 3, inks.size() / inksPerPixel);
  const std::size_t out = std::min(static_cast<std::size_t>(s.n), inksPerPixel);
  const auto run = [&](auto block) {
    separateLine<decltype(block)>(calibration, s, cache, rgb.data(), inks.data(), pixels, inksPerPixel, out);
  };
  if (out >= 8)
    run(std::uint64_t{});
  else if (out >= 4)
    run(std::uint32_t{});
  else if (out >= 2)
    run(std::uint16_t{});
  else
    run(std::uint8_t{});
}

}  // namespace

void KLT_CLASS_V600::SeparateRgb(int map, int red, int green, int blue, std::span<std::uint8_t> inks,
                                 std::int32_t flags) const noexcept {
  // Only what the vector holds is written.
  separate<false>(*this, map, red, green, blue, inks.data(), channelsIn(*this, inks.size()), flags);
}

void KLT_CLASS_V600::BuildHueMap() {
  HueChannelMap.fill(0);
  for (auto& amounts : HueRampTable) amounts = {0, 0};
  const int hueChannels = std::min({processChannelCount, channelCount, kMaxCalibrationChannels}) - 1;
  if (hueChannels < 1) return;

  // Boundaries: each hue channel's own hue, the midpoints between neighbours, and the
  // first hue again one turn later.
  std::array<int, 2 * kMaxCalibrationChannels + 1> bounds{};
  for (int i = 0; i < hueChannels; ++i)
    bounds[static_cast<std::size_t>(2 * i)] = channels[static_cast<std::size_t>(i + 1)].group;
  bounds[static_cast<std::size_t>(2 * hueChannels)] = channels[1].group + 360;
  for (int i = 0; i < hueChannels; ++i)
    bounds[static_cast<std::size_t>(2 * i + 1)] =
        (bounds[static_cast<std::size_t>(2 * i)] + bounds[static_cast<std::size_t>(2 * i + 2)]) / 2;

  auto fill = [&](int from, int to, int channel, auto amounts) {
    const int span = to - from;
    for (int t = 0; t < span && t < kHueCircle; ++t) {
      const auto position = static_cast<std::size_t>(wrapHue(from + t));
      HueChannelMap[position] = static_cast<std::uint8_t>(channel);
      HueRampTable[position] = amounts(t, span);
    }
  };
  for (int i = 0; i < hueChannels; ++i) {
    const int own = 10 * bounds[static_cast<std::size_t>(2 * i)];
    const int middle = 10 * bounds[static_cast<std::size_t>(2 * i + 1)];
    const int next = 10 * bounds[static_cast<std::size_t>(2 * i + 2)];
    // Towards the midpoint the next channel rises to full; beyond it this channel falls.
    fill(own, middle, i + 1, [](int t, int span) {
      const double step = span > 1 ? 1.0 / (span - 1) : 0.0;
      return std::array<std::uint8_t, 2>{255, static_cast<std::uint8_t>(static_cast<int>(t * step * 255))};
    });
    fill(middle, next, i + 1, [](int t, int span) {
      const double step = 1.0 / span;
      return std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(static_cast<int>((1 - t * step) * 255)), 255};
    });
  }
}

void KLT_CLASS_V600::RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) {
  convertThroughCache(*this, rgbInkCache, red, green, blue, inks, false);
}

void KLT_CLASS_V600::RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) {
  convertThroughCache(*this, rgbInkCacheB, red, green, blue, inks, false);
}

void KLT_CLASS_V600::RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                                   std::size_t inksPerPixel) {
  convertLine(*this, rgbInkCache, rgb, inks, inksPerPixel, false);
}

void KLT_CLASS_V600::RgbLineToInksB(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                                    std::size_t inksPerPixel) {
  convertLine(*this, rgbInkCacheB, rgb, inks, inksPerPixel, false);
}

void KLT_CLASS_V630::RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) {
  convertThroughCache(*this, rgbInkCache, red, green, blue, inks, true);
}

void KLT_CLASS_V630::RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                                   std::size_t inksPerPixel) {
  convertLine(*this, rgbInkCache, rgb, inks, inksPerPixel, true);
}

void KLT_CLASS_V600::ApplyTransparentRule(std::span<std::uint8_t>) {}

void KLT_CLASS_V630::ApplyTransparentRule(std::span<std::uint8_t> inks) { applyTransparentRule(*this, inks, false); }

void KLT_CLASS_V650::ApplyTransparentRule(std::span<std::uint8_t> inks) { applyTransparentRule(*this, inks, true); }
