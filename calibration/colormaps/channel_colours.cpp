// What the layered and spectral builders share: the colour of each design channel, its ink
// vector and the limits of the channels they mix.

#include <algorithm>
#include <string>

#include "calibration/colormaps/channel_colormaps.h"
#include "calibration/colormaps/colormap_input.h"

namespace colormaps {

void ColorwayColorToInks(KLT_CLASS_V600& calibration, const ColorwayColor& colour, ToneTable tone,
                         std::span<std::uint8_t> inks) {
  // The calibration's channel count is clamped to 0..kMaxCalibrationChannels and to the span, so
  // writes stay inside `inks` and bytes past n keep their values.
  const std::size_t n =
      std::min(inks.size(), static_cast<std::size_t>(std::clamp(calibration.channelCount, 0, kMaxCalibrationChannels)));
  std::span<std::uint8_t> out = inks.first(n);
  // Zeroing first means the kinds that write nothing (a spectrum kind without spectra, an unknown
  // kind) leave an all-zero ink vector.
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  switch (colour.kind) {
    case kColorKindRgb:
      // Only the display colour goes through the tone table; own RGB below is passed as is.
      calibration.RgbToInks(tone[colour.red], tone[colour.green], tone[colour.blue], out);
      break;
    case kColorKindOwnRgb:
      calibration.RgbToInks(colour.ownRgb[0], colour.ownRgb[1], colour.ownRgb[2], out);
      break;
    case kColorKindLab:
      calibration.LabToInks(colour.lab[0], colour.lab[1], colour.lab[2], out);
      break;
    case kColorKindSpectrum:
      if (!colour.spectra.empty()) calibration.SpectrumToInks(colour.spectra.front(), out);
      break;
    case kColorKindInks:
      // Copies min(n, number of stored values) inks; any later channels stay at the zero set
      // above.
      std::copy_n(colour.inks.begin(), std::min(n, colour.inks.size()), out.begin());
      break;
    default:
      break;
  }
}

Spectrum ChannelInks(KLT_CLASS_V600& calibration, const ColorwayColor& colour, ToneTable tone,
                     std::span<std::uint8_t> inks) {
  Spectrum spectrum{};
  if (IsMeasured(colour)) {
    // The last reading is the one the channel mixes with; alone, the channel prints its
    // separation rather than nothing.
    const std::size_t n = std::min(
        inks.size(), static_cast<std::size_t>(std::clamp(calibration.channelCount, 0, kMaxCalibrationChannels)));
    // The measured branch clears and fills only the first n bytes, as ColorwayColorToInks does.
    std::fill_n(inks.begin(), n, std::uint8_t{0});
    std::copy(colour.spectra.back().begin(), colour.spectra.back().end(), spectrum.begin());
    calibration.SpectrumToInks(spectrum, inks.first(n));
    return spectrum;
  }
  ColorwayColorToInks(calibration, colour, tone, inks);
  calibration.InksToSpectrum(inks, spectrum);
  return spectrum;
}

platform::Status CheckMixedChannels(const PxfImageInfo& info, int colorway) {
  const std::size_t n = info.channels.size();
  // Refuses 0 channels and more than 24, since a channel set must fit one 32-bit mask.
  if (n < 1 || n > static_cast<std::size_t>(kMaxMixedChannels))
    return platform::Error{"Number of layers out of limit: " + std::to_string(n) + " design channels (1 to " +
                           std::to_string(kMaxMixedChannels) + " allowed)."};
  // Without a colourway the channels' own colours are used, so no record count needs checking.
  if (info.colorways.empty() || colorway < 0) return {};
  // Colour groups give a colourway one colour per group; these builders need one per channel.
  const std::size_t held = info.colorways[static_cast<std::size_t>(colorway)].colors.size();
  // For example, an image with 3 colour groups and 5 channels passes the description check with 3
  // records but is refused here.
  if (held < n)
    return platform::Error{"Image description: colourway " + std::to_string(colorway) + " holds " +
                           std::to_string(held) + " colours for " + std::to_string(n) + " channels."};
  return {};
}

std::vector<ColorwayColor> ChannelColours(const PxfImageInfo& info, int colorway) {
  const std::size_t n = info.channels.size();
  if (info.colorways.empty() || colorway < 0) {
    std::vector<ColorwayColor> own(n);
    for (std::size_t ch = 0; ch < n; ++ch) {
      // Marked as display RGB, so ColorwayColorToInks sends these colours through the tone table.
      own[ch].kind = kColorKindRgb;
      own[ch].red = info.channels[ch].red;
      own[ch].green = info.channels[ch].green;
      own[ch].blue = info.channels[ch].blue;
    }
    return own;
  }
  const std::vector<ColorwayColor>& records = info.colorways[static_cast<std::size_t>(colorway)].colors;
  // CheckMixedChannels ensures at least n records; any further records are dropped.
  return {records.begin(), records.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace colormaps
