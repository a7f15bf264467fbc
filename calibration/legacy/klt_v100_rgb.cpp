// RGB to inks on a legacy calibration. The colour's HSV hue picks, through the hue-sector
// map, the two neighbouring colours that print it and their amounts at full chroma; the
// saturation scales them and the darkness gives the black. Deep shadows get the extra
// black, light blacks the alternative black, and the ink limit trims the colours.

#include <algorithm>
#include <cmath>
#include <limits>

#include "calibration/object/klt_variants.h"
#include "platform/byte_order.h"

namespace {

// Below this version the colours print through their sub-inks and level maps.
constexpr std::int32_t kFirstUcrVersion = 340;
// Versions up to this one use whole degrees of hue.
constexpr std::int32_t kLastWholeDegreeVersion = 310;
// The one version whose black follows a gamma of 0.45.
constexpr std::int32_t kGammaBlackVersion = 420;
// Below this version (or with this settings word) the ring's extra black adds to the colours.
constexpr std::int32_t kFirstRingShadowVersion = 420;
constexpr std::size_t kRingShadowWordOffset = 132;
constexpr std::int32_t kRingShadowWord = 17;

// The legacy view of an RGB colour: brightness V and saturation S (0..1), and the hue index
// u in tenths of a degree with blue at 0 (cyan 600, green 1200, yellow 1800, red 2400,
// magenta 3000).
struct LegacyHue {
  double V = 0;
  double S = 0;
  int u = 0;
};

LegacyHue HueOf(int red, int green, int blue, std::int32_t version) {
  const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
  LegacyHue hue;
  hue.V = std::max({r, g, b});
  const double delta = hue.V - std::min({r, g, b});
  hue.S = hue.V != 0 ? delta / hue.V : 0;
  double h = 0;
  if (hue.S != 0) {
    const double rc = (hue.V - r) / delta, gc = (hue.V - g) / delta, bc = (hue.V - b) / delta;
    const double H = r == hue.V ? bc - gc : g == hue.V ? 2 + rc - bc : 4 + gc - rc;
    h = 600 * H;
    if (h < 0) h += 3600;
  }
  hue.u = (9600 - int(std::trunc(h + 0.5))) % legacy::kHueSteps;
  if (version <= kLastWholeDegreeVersion) hue.u -= hue.u % 10;
  return hue;
}

// The black level of a colour: 255 - V, or at version 420 with V through the 0.45 gamma.
int BlackLevel(const LegacyHue& hue, bool gamma) {
  if (gamma) return int(std::trunc(255 - std::pow(hue.V, 0.45) * 255));
  return 255 - int(std::trunc(hue.V * 255 + 0.5));
}

int Chroma(const LegacyHue& hue) { return std::max(0, int(std::trunc(hue.S * 255 + 0.5))); }

// The chroma the UCR curve leaves. The curve comes from the folder's `ucr_curve`: a factor
// far above 1 saturates the colours as any factor above 1 does, and one that is no number
// or below 0 leaves no colour.
int UcrChroma(float factor, const LegacyHue& hue) {
  const double q = std::trunc(factor * hue.S * 255 + 0.5);
  if (!(q > 0)) return 0;
  return int(std::min(q, double(std::numeric_limits<int>::max())));
}

// A far exceeded limit asks for more than the ink holds: the ink then goes, it does not
// wrap round to a large amount.
std::uint8_t Reduced(int value, int by) { return std::uint8_t(std::clamp(value - by, 0, 255)); }

std::uint8_t Level(double value) { return std::uint8_t(std::clamp(std::trunc(value + 0.5), 0.0, 255.0)); }

// Copies the cache entry of the colour, separating it first when it is not the cached one.
template <class Separate>
void ThroughCache(const KLT_CLASS_V100& calibration, RgbInkCache& cache, int red, int green, int blue,
                  std::span<std::uint8_t> inks, Separate separate) {
  if (cache.red != red || cache.green != green || cache.blue != blue) {
    cache.inks.fill(0);
    separate(red, green, blue, std::span<std::uint8_t>(cache.inks));
    cache.red = red;
    cache.green = green;
    cache.blue = blue;
    if (calibration.whiteMode != 0) calibration.ApplyWhiteInk(cache);
  }
  const std::size_t n = std::min<std::size_t>(std::clamp(calibration.channelCount, 0, int(cache.inks.size())),
                                              inks.size());
  std::copy_n(cache.inks.begin(), n, inks.begin());
}

}  // namespace

void KLT_CLASS_V100::RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) {
  ThroughCache(*this, rgbInkCache, red, green, blue, inks, [&](int r, int g, int b, std::span<std::uint8_t> out) {
    if (version < kFirstUcrVersion)
      RgbToInksColors(r, g, b, out);
    else
      RgbToInksUcr(r, g, b, out);
  });
}

void KLT_CLASS_V100::RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) {
  ThroughCache(*this, rgbInkCacheB, red, green, blue, inks, [&](int r, int g, int b, std::span<std::uint8_t> out) {
    if (version < kFirstUcrVersion)
      RgbToInksColors(r, g, b, out);
    else if (spectralMode)
      RgbToInksUcr(r, g, b, out);
    else
      RgbToInksRing(r, g, b, out);
  });
}

void KLT_CLASS_V100::RgbToInksUcr(int red, int green, int blue, std::span<std::uint8_t> out) const {
  const LegacyHue hue = HueOf(red, green, blue, version);
  const int k = BlackLevel(hue, version == kGammaBlackVersion);
  const int c = std::min<int>(header.channels, int(out.size()));
  const int m = ProcessInkCount();
  const int q = UcrChroma(parms.UcrCurve[k], hue);
  std::fill_n(out.begin(), std::clamp(m, 0, c), std::uint8_t{0});

  // The map names a colour record; with one colour per channel it is the channel too.
  const int i1 = HueSectors.map[hue.u];
  const int i2 = i1 + 1 == m ? 1 : i1 + 1;
  const bool colourInRange = i1 >= 1 && i1 < std::min(m, c) && i2 < std::min(m, c);
  if (q != 0 && colourInRange) {
    out[i1] = Level(q * HueSectors.weights[hue.u][0]);
    out[i2] = Level(q * HueSectors.weights[hue.u][1]);
  }
  if (k != 0) {
    if (q == 0 && 255 - k < parms.extraBlackLevels)
      for (int j = 1; j < c; ++j) out[j] = ExtraBlackTable[k][j];
    out[0] = std::uint8_t(k);
  }
  if (parms.alternativeBlack) SubstituteBlack(klt_col[0].subInkChannels[0], out);

  const int limit = parms.rgbInkLimit;
  if (limit != 0) {
    const int t = out[0] * 100 / 255 + (colourInRange ? out[i1] * 100 / 255 + out[i2] * 100 / 255 : 0);
    if (t > limit) {
      const int w = (t - limit) / 2;
      for (int j = 1; j < c; ++j) out[j] = Reduced(out[j], out[j] * w / 100);
    }
  }
}

void KLT_CLASS_V100::RgbToInksRing(int red, int green, int blue, std::span<std::uint8_t> out) const {
  const LegacyHue hue = HueOf(red, green, blue, version);
  const int k = BlackLevel(hue, false);
  const int c = std::min<int>(header.channels, int(out.size()));
  const int colours = std::min<int>(ProcessInkCount(), c);
  int q = Chroma(hue);
  q = q * (255 - k) / 255;
  q = int(std::trunc(255 - double(255 - q) * (255 - q) / 255));
  std::fill_n(out.begin(), c, std::uint8_t{0});

  const auto& ring = HueRingInks[hue.u];
  if (q != 0)
    for (int j = 1; j < colours && j < int(ring.size()); ++j) out[j] = Level(ring[j] * q / 255.0);
  if (k != 0) {
    const bool extraBlack = 255 - k < parms.extraBlackLevels;
    const bool addsToColours = version < kFirstRingShadowVersion ||
                               platform::loadLE<std::int32_t>(settingsHead, kRingShadowWordOffset) == kRingShadowWord;
    if (addsToColours) {
      if (extraBlack)
        for (int j = 1; j < colours; ++j) out[j] = std::uint8_t(std::min(255, out[j] + ExtraBlackTable[k][j]));
    } else if (q == 0 && extraBlack) {
      for (int j = 0; j < c; ++j) out[j] = ExtraBlackTable[k][j];
    }
    out[0] = std::uint8_t(k);
  }
  if (parms.alternativeBlack) SubstituteBlack(klt_col[0].subInkChannels[0], out);
}

void KLT_CLASS_V100::RgbToInksColors(int red, int green, int blue, std::span<std::uint8_t> out) const {
  const LegacyHue hue = HueOf(red, green, blue, version);
  const int k = BlackLevel(hue, version == kGammaBlackVersion);
  const int c = std::min<int>(header.channels, int(out.size()));
  const int q = Chroma(hue);
  std::fill_n(out.begin(), c, std::uint8_t{0});
  std::array<int, kChannelSlots> percent{};
  int used = 0;

  // Each colour prints through its sub-inks, the level maps turning its amount into
  // device levels.
  auto print = [&](const legacy::LegacyColorRecord& colour, int level, bool counted) {
    for (int t = 0; t < std::min<int>(colour.subInkCount, 3); ++t) {
      const int channel = colour.subInkChannels[t];
      if (channel >= c) continue;
      out[channel] = colour.levelMaps[t][level];
      percent[channel] = out[channel] * 100 / 255;
      if (counted) ++used;
    }
  };
  const int i1 = HueSectors.map[hue.u];
  // The second colour is the record after the first; after the last process colour that
  // is the copy of colour 1.
  if (q != 0 && i1 >= 1 && i1 + 1 < legacy::kMaxColourRecords) {
    print(klt_col[i1], Level(q * HueSectors.weights[hue.u][0]), true);
    print(klt_col[i1 + 1], Level(q * HueSectors.weights[hue.u][1]), true);
  }
  if (k != 0) {
    if (q == 0 && 255 - k < parms.extraBlackLevels)
      for (int j = 0; j < c; ++j) out[j] = ExtraBlackTable[k][j];
    print(klt_col[0], k, false);
  }
  if (parms.alternativeBlack) SubstituteBlack(klt_col[0].subInkChannels[0], out);

  const int limit = parms.rgbInkLimit;
  if (limit != 0) {
    int t = 0;
    for (int j = 0; j < c; ++j) t += percent[j];
    if (t > limit && used > 0) {
      const float f = float(t - limit) / float(used);
      for (int j = 1; j < c; ++j) out[j] = Reduced(out[j], int(std::trunc(out[j] * f / 100)));
    }
  }
}
