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
#include <cmath>

#include "calibration/object/klt_v600.h"

namespace {

constexpr int kHueCircle = static_cast<int>(kHueMapPositions);
// The RGB hue turned onto the ink hue circle: red ink is at 30 degrees.
constexpr int kInkHueTurn = 300;

int wrapHue(int position) { return ((position % kHueCircle) + kHueCircle) % kHueCircle; }

std::uint8_t clampByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// (int)(x + 0.5) held to a byte; NaN gives 0.
std::uint8_t roundedAmount(double x) {
  if (!(x > 0.0)) return 0;
  return x >= 255.0 ? std::uint8_t{255} : static_cast<std::uint8_t>(static_cast<int>(x + 0.5));
}

// The channels of a vector of `size` bytes that the calibration fills.
int channelsIn(const KLT_CLASS& calibration, std::size_t size) {
  return std::clamp(calibration.channelCount, 0, static_cast<int>(std::min(size, kChannelSlots)));
}

// RgbToInks through one cache: only a colour that differs from the cached one is
// separated again (then the white-ink rule and, where asked, the transparent rule run on
// the cache); the cached vector is returned.
void convertThroughCache(KLT_CLASS_V600& calibration, RgbInkCache& cache, int red, int green, int blue,
                         std::span<std::uint8_t> inks, bool transparentRule) {
  if (cache.red != red || cache.green != green || cache.blue != blue) {
    cache.red = red;
    cache.green = green;
    cache.blue = blue;
    calibration.SeparateRgb(0, red, green, blue, cache.inks, kSeparateAll);
    if (calibration.whiteMode != 0) calibration.ApplyWhiteInk(cache);
    if (transparentRule && calibration.transparentChannelCount > 0)
      calibration.ApplyTransparentRule(
          std::span(cache.inks).first(static_cast<std::size_t>(channelsIn(calibration, cache.inks.size()))));
  }
  const auto n = static_cast<std::size_t>(channelsIn(calibration, inks.size()));
  std::copy_n(cache.inks.begin(), n, inks.begin());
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

void KLT_CLASS_V600::SeparateRgb(int map, int red, int green, int blue, std::span<std::uint8_t> inks,
                                 std::int32_t flags) const noexcept {
  // The hue pair comes from the calibration's channels; only what the vector holds is
  // written.
  const int n = channelsIn(*this, inks.size());
  const int m = std::clamp(processChannelCount, 0, std::clamp(channelCount, 0, kMaxCalibrationChannels));
  red = std::clamp(red, 0, 255);
  green = std::clamp(green, 0, 255);
  blue = std::clamp(blue, 0, 255);

  const int max = std::max({red, green, blue});
  const int min = std::min({red, green, blue});
  const int darkness = 255 - max;
  const double delta = max - min;
  double saturation = max > 0 ? delta / max : 0.0;
  double hue = 0;
  if (saturation > 0) {
    if (red == max)
      hue = 600 * ((green - blue) / delta);
    else if (green == max)
      hue = 600 * ((blue - red) / delta + 2);
    else
      hue = 600 * ((red - green) / delta + 4);
    if (hue < 0) hue += kHueCircle;
  }
  const auto position = static_cast<std::size_t>(wrapHue(static_cast<int>(hue + 0.5) + kInkHueTurn));

  if ((parms.ucrChoice & 0xFF) != 0 && (flags & kSeparateUcr) != 0)
    saturation *= parms.UcrCurve[static_cast<std::size_t>(darkness)];
  if (!(saturation > 0)) saturation = 0;

  std::fill_n(inks.begin(), n, std::uint8_t{0});
  const auto& channelMap = map == 1 ? secondHueChannelMap : HueChannelMap;
  const auto& ramp = map == 1 ? secondHueRampTable : HueRampTable;
  // The pair e, e + 1 (the last hue channel pairs with channel 1). A map that names no hue
  // channel (not built yet) gives no chromatic ink.
  const int e = channelMap[position];
  const int f = e + 1 == m ? 1 : e + 1;
  const bool pair = e >= 1 && e < m;

  const std::int32_t extraBlackLevels = parms.extraBlackLevels;
  const auto& extraBlack = ExtraBlackTable[static_cast<std::size_t>(darkness)];
  if (saturation != 0) {
    const std::uint8_t first = roundedAmount(ramp[position][0] * saturation);
    const std::uint8_t second = roundedAmount(ramp[position][1] * saturation);
    // With a single hue channel the pair is that channel twice: it prints the larger
    // amount (the second would otherwise wipe out the first at the ink's own hue).
    if (pair && e == f) {
      if (e < n) inks[static_cast<std::size_t>(e)] = std::max(first, second);
    } else if (pair) {
      if (e < n) inks[static_cast<std::size_t>(e)] = first;
      if (f < n) inks[static_cast<std::size_t>(f)] = second;
    }
  } else if (!manualExtraBlack && (flags & kSeparateNeutralExtraBlack) != 0 && max < extraBlackLevels) {
    for (int i = 1; i < n; ++i) inks[static_cast<std::size_t>(i)] = extraBlack[static_cast<std::size_t>(i - 1)];
  }
  if (manualExtraBlack && max < extraBlackLevels)
    for (int i = 1; i < n; ++i)
      inks[static_cast<std::size_t>(i)] =
          clampByte(inks[static_cast<std::size_t>(i)] + extraBlack[static_cast<std::size_t>(i - 1)]);
  if (n > 0) inks[0] = static_cast<std::uint8_t>(darkness);

  // The ink limit takes ink from every channel but black, half the excess each.
  if (parms.rgbInkLimit != 0 && (flags & kSeparateInkLimit) != 0 && n > 0) {
    auto held = [&](int channel) { return pair && channel < n ? inks[static_cast<std::size_t>(channel)] : 0; };
    const int pairInk = held(e) + (f != e ? held(f) : 0);
    const int total = (inks[0] + pairInk) * 100 / 255;
    if (total > parms.rgbInkLimit) {
      const double excess = (total - static_cast<double>(parms.rgbInkLimit)) / 2.0;
      for (int i = 1; i < n; ++i) {
        std::uint8_t& ink = inks[static_cast<std::size_t>(i)];
        ink = clampByte(ink - static_cast<int>(std::min(ink * excess / 100, 255.0)));
      }
    }
  }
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

void KLT_CLASS_V630::RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) {
  convertThroughCache(*this, rgbInkCache, red, green, blue, inks, true);
}

void KLT_CLASS_V600::ApplyTransparentRule(std::span<std::uint8_t>) {}

void KLT_CLASS_V630::ApplyTransparentRule(std::span<std::uint8_t> inks) { applyTransparentRule(*this, inks, false); }

void KLT_CLASS_V650::ApplyTransparentRule(std::span<std::uint8_t> inks) { applyTransparentRule(*this, inks, true); }
