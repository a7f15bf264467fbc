// The colour map of a multi-channel image with colourways under the default rendering:
// each entry's channel amounts are split into layers (sets of channels at one amount),
// each layer's channels are mixed spectrally and separated once per set, and the layers'
// ink vectors add up. Channels named like a spot ink feed that ink with their tint instead.

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "calibration/colormaps/channel_colormaps.h"
#include "calibration/colormaps/colormap_input.h"
#include "calibration/mixing/mixed_channel_spectra.h"

namespace colormaps {
namespace {

constexpr std::size_t kEntriesPerProgress = 1000;

}  // namespace

ColourMap BuildSpectralColormap(KLT_CLASS_V600& calibration, PxfImageInfo& info, int colorway, ToneTable tone) {
  if (platform::Status status = CheckCalibrationChannels(calibration); !status) return RefuseColourMap(status.error());
  if (platform::Status status = CheckImageDescription(info, colorway); !status) return RefuseColourMap(status.error());
  if (platform::Status status = CheckMixedChannels(info, colorway); !status) return RefuseColourMap(status.error());
  const std::size_t n = info.channels.size();
  const std::size_t width = static_cast<std::size_t>(calibration.channelCount);
  const std::size_t processInks = static_cast<std::size_t>(calibration.processChannelCount);
  const std::size_t entries = EntryCount(info);
  platform::Result<std::vector<std::uint8_t>> map = NewColourMap(entries, width);
  if (!map) return RefuseColourMap(map.error());
  const std::vector<ColorwayColor> colours = ChannelColours(info, colorway);

  spectral_mixing::MaskMemoScope memo(calibration.spectrumCache);
  calibration.AllocSpectrumCache(static_cast<int>(n), 1);

  // Per channel its ink vector and flags, as rows of the table MixInks takes a channel
  // alone from, and its spectrum into the cache.
  std::vector<std::uint8_t> table(n * kChannelInkRowBytes, 0);
  auto inksOf = [&](std::size_t ch) { return std::span(table).subspan(ch * kChannelInkRowBytes, width); };
  auto flagsOf = [&](std::size_t ch) -> std::uint8_t& { return table[ch * kChannelInkRowBytes + kChannelSlots]; };
  for (std::size_t ch = 0; ch < n; ++ch) {
    const ColorwayColor& colour = colours[ch];
    const PxfChannel& channel = info.channels[ch];
    InkVector v{};
    std::span<std::uint8_t> inks = std::span(v).first(width);
    Spectrum spectrum = ChannelInks(calibration, colour, tone, inks);
    if (std::optional<std::size_t> spot = SpotInkNamed(calibration, channel.name)) {
      std::fill(inks.begin(), inks.end(), std::uint8_t{0});
      inks[*spot] = 255;
    }
    std::copy(inks.begin(), inks.end(), inksOf(ch).begin());
    const bool feedsSpot = std::any_of(inks.begin() + static_cast<std::ptrdiff_t>(processInks), inks.end(),
                                       [](std::uint8_t value) { return value != 0; });
    if (feedsSpot) {
      // The mix sees only the process inks of a channel that feeds spot inks.
      flagsOf(ch) |= kChannelFeedsSpot;
      std::fill(inks.begin() + static_cast<std::ptrdiff_t>(processInks), inks.end(), std::uint8_t{0});
      calibration.InksToSpectrum(inks, spectrum);
    }
    const bool noInk = std::all_of(inks.begin(), inks.end(), [](std::uint8_t value) { return value == 0; });
    if (noInk && channel.weight <= 0) flagsOf(ch) |= kChannelEmpty;
    calibration.SetChannelSpectrum(static_cast<int>(ch), channel.weight, spectrum);
  }

  std::array<std::uint8_t, kMaxMixedChannels> amounts{};
  std::array<InkLayer, kMaxMixedChannels> layers{};
  for (std::size_t e = 0; e < entries; ++e) {
    if (e % kEntriesPerProgress == 0 && calibration.progressCallback != nullptr)
      calibration.progressCallback(kComputeColoursText, static_cast<int>(e * 100 / entries));
    std::span<std::uint8_t> row = std::span(*map).subspan(e * width, width);
    int present = 0;
    std::size_t only = 0;
    for (std::size_t ch = 1; ch < n; ++ch) {
      const PxfChannel& channel = info.channels[ch];
      amounts[ch] = (flagsOf(ch) & kChannelEmpty) != 0 ? 0 : channel.tint[LevelOf(channel, e)];
      if (amounts[ch] == 0) continue;
      ++present;
      only = ch;
    }
    if (present >= 2) {
      const int count = calibration.SplitInkLayers(static_cast<int>(n), std::span(amounts).first(n), layers);
      calibration.MixInks(count, layers, row, table);
    } else if (present == 1) {
      const std::span<const std::uint8_t> inks = inksOf(only);
      for (std::size_t k = 0; k < processInks; ++k)
        row[k] = static_cast<std::uint8_t>(inks[k] * amounts[only] / 255);
    }
    // Spot inks come only from the channels named like them, by their tint.
    for (std::size_t k = processInks; k < width; ++k) {
      int sum = 0;
      for (std::size_t ch = 0; ch < n; ++ch) {
        if ((flagsOf(ch) & kChannelFeedsSpot) == 0) continue;
        const PxfChannel& channel = info.channels[ch];
        sum += inksOf(ch)[k] * channel.tint[LevelOf(channel, e)] / 255;
      }
      row[k] = static_cast<std::uint8_t>(std::min(255, sum));
    }
  }
  return std::move(*map);
}

}  // namespace colormaps
