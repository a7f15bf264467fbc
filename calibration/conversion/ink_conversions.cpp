// From ink values back to colour: the spectrum an ink vector prints (the channels' level
// spectra mixed over the paper), the device RGB that the hue separation would have made it
// from, and a quick screen colour from the inks' display colours.

#include <algorithm>
#include <limits>

#include "calibration/object/klt_v600.h"
#include "calibration/colorimetry/reflectance_helpers.h"

namespace {

constexpr int kHueCircle = static_cast<int>(kHueMapPositions);

// The channels of a vector of `size` bytes that the calibration fills.
int channelsIn(const KLT_CLASS& calibration, std::size_t size) {
  return std::clamp(calibration.channelCount, 0, static_cast<int>(std::min(size, kChannelSlots)));
}

// Each ink filters white by its display colour in proportion to its amount.
void multiplicativeMix(const KLT_CLASS& calibration, std::span<const std::uint8_t> inks, int n, int& red, int& green,
                       int& blue) {
  red = green = blue = 255;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t value = inks[static_cast<std::size_t>(i)];
    if (value == 0) continue;
    const double a = value / 255.0;
    const auto& colour = calibration.channels[static_cast<std::size_t>(i)].displayColour;
    red = static_cast<int>(red * (colour[0] * a + (1 - a) * 255)) >> 8;
    green = static_cast<int>(green * (colour[1] * a + (1 - a) * 255)) >> 8;
    blue = static_cast<int>(blue * (colour[2] * a + (1 - a) * 255)) >> 8;
  }
}

}  // namespace

void KLT_CLASS_V600::InksToSpectrum(std::span<const std::uint8_t> inks, Spectrum& spectrum) {
  const int n = channelsIn(*this, inks.size());
  bool first = true;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t value = inks[static_cast<std::size_t>(i)];
    if (value == 0) continue;
    const Spectrum& ink = levelSpectra[static_cast<std::size_t>(i)][value];
    spectrum = first ? ink : MixSpectraOverPaper(spectrum, ink, paperSpectrum);
    first = false;
  }
  if (first) spectrum = paperSpectrum;
}

int KLT_CLASS_V600::InksToDevice(std::span<const std::uint8_t> inks, int& red, int& green, int& blue) {
  const int n = channelsIn(*this, inks.size());
  const int m = std::clamp(processChannelCount, 0, n);
  auto ink = [&](int channel) { return inks[static_cast<std::size_t>(channel)]; };

  // Simple: at most two hue channels, neighbours on the hue circle, and no extra channel.
  int first = -1;
  int second = -1;
  bool simple = n > 0;
  for (int i = 1; i < m && simple; ++i) {
    if (ink(i) == 0) continue;
    if (first < 0)
      first = i;
    else if (second < 0 && (i - first == 1 || i - first == m - 2))
      second = i;
    else
      simple = false;
  }
  for (int i = m; i < n && simple; ++i) simple = ink(i) == 0;
  if (!simple) {
    multiplicativeMix(*this, inks, n, red, green, blue);
    return 6;
  }

  if (first == 1 && second == m - 1) std::swap(first, second);
  const int value = 255 - ink(0);
  if (first < 0) {
    red = green = blue = value;
    return 0;
  }
  auto groupPosition = [&](int channel) { return 10 * channels[static_cast<std::size_t>(channel)].group; };
  int position = groupPosition(first);
  int saturation = ink(first);
  if (second >= 0) {
    // The hue between the two channels' own hues whose ramp holds their ratio best.
    const double ratio = (ink(first) / 255.0) / (ink(second) / 255.0);
    const int from = groupPosition(first);
    int to = groupPosition(second);
    if (to < from) to += kHueCircle;
    double best = std::numeric_limits<double>::infinity();
    int winner = from;
    for (int i = from; i <= to && i - from <= kHueCircle; ++i) {
      const auto& amounts = HueRampTable[static_cast<std::size_t>(((i % kHueCircle) + kHueCircle) % kHueCircle)];
      const double distance =
          amounts[1] == 0 ? 2147483647.0 : std::abs(ratio - static_cast<double>(amounts[0]) / amounts[1]);
      if (distance < best) {
        best = distance;
        winner = i;
      }
    }
    position = winner;
    const std::uint8_t full =
        HueRampTable[static_cast<std::size_t>(((winner % kHueCircle) + kHueCircle) % kHueCircle)][0];
    saturation = full == 0 ? 0 : std::min(255, static_cast<int>(ink(first) * 255.0F / full));
  }
  const int hue = ((position + 3300) % kHueCircle + kHueCircle) % kHueCircle;
  float r = 0, g = 0, b = 0;
  HSVToRGB(static_cast<float>(hue) / kHueCircle, saturation / 255.0F, value / 255.0F, r, g, b);
  red = static_cast<int>(r * 255.0);
  green = static_cast<int>(g * 255.0);
  blue = static_cast<int>(b * 255.0);
  return 0;
}

void KLT_CLASS_V600::InksToScreenRgb(std::span<const std::uint8_t> inks, int& red, int& green, int& blue) {
  red = green = blue = 255;
  // The vector holds device inks here, in the order of the settings record.
  ConstDevmodeView head{std::span<const std::uint8_t>(settingsHead)};
  const int count = std::clamp<int>(head.channelCount(), 0, static_cast<int>(std::min(inks.size(), kChannelSlots)));
  for (int i = 0; i < count; ++i) {
    const std::uint8_t value = inks[static_cast<std::size_t>(i)];
    const InkTableRow* ink = FindInk(head.inkId(static_cast<std::size_t>(i)));
    if (value == 0 || ink == nullptr || head.inkId(static_cast<std::size_t>(i)) == kInkNotUsed) continue;
    const double a = value / 255.0;
    red = static_cast<int>(ink->red() * a + (1 - a) * 255) * red / 255;
    green = static_cast<int>(ink->green() * a + (1 - a) * 255) * green / 255;
    blue = static_cast<int>(ink->blue() * a + (1 - a) * 255) * blue / 255;
  }
}
