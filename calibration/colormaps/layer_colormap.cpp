// The colour map of a layered image: every set of present channels gets a row. A channel
// alone prints its own ink vector; channels together are mixed as RGB colours (each at
// its top level, laid over the ground by multiplying) and the mix is separated.

#include <algorithm>

#include "calibration/colormaps/channel_blend.h"
#include "calibration/colormaps/channel_colormaps.h"
#include "calibration/colormaps/colormap_input.h"
#include "calibration/mixing/mixed_channel_spectra.h"

namespace colormaps {
namespace {

// The colour of a channel at its top level. A present layer is always at its top level,
// where the weight counts fully.
LevelColour TopColour(const PxfChannel& channel, const ColorwayColor& colour) {
  return FloatLevelColour({colour.red, colour.green, colour.blue},
                          channel.tint[static_cast<std::size_t>(channel.levelCount - 1)]);
}

}  // namespace

ColourMap BuildLayerColormap(KLT_CLASS_V600& calibration, PxfImageInfo& info, int colorway, ToneTable tone) {
  if (platform::Status status = CheckCalibrationChannels(calibration); !status) return RefuseColourMap(status.error());
  if (platform::Status status = CheckImageDescription(info, colorway); !status) return RefuseColourMap(status.error());
  if (platform::Status status = CheckMixedChannels(info, colorway); !status) return RefuseColourMap(status.error());
  const std::size_t n = info.channels.size();
  const std::size_t width = static_cast<std::size_t>(calibration.channelCount);
  const std::size_t rows = std::size_t{1} << (n - 1);
  platform::Result<std::vector<std::uint8_t>> map = NewColourMap(rows, width);
  if (!map) return RefuseColourMap(map.error());
  const std::vector<ColorwayColor> colours = ChannelColours(info, colorway);

  // Each channel's ink vector, and its spectrum into the calibration's cache.
  calibration.AllocSpectrumCache(static_cast<int>(n), 0);
  std::vector<InkVector> channelInks(n, InkVector{});
  for (std::size_t ch = 0; ch < n; ++ch) {
    std::span<std::uint8_t> inks = std::span(channelInks[ch]).first(width);
    const Spectrum spectrum = ChannelInks(calibration, colours[ch], tone, inks);
    calibration.SetChannelSpectrum(static_cast<int>(ch), info.channels[ch].weight, spectrum);
  }

  std::vector<LevelColour> top(n);
  for (std::size_t ch = 0; ch < n; ++ch) top[ch] = TopColour(info.channels[ch], colours[ch]);

  for (std::size_t m = 1; m < rows; ++m) {
    std::span<std::uint8_t> row = std::span(*map).subspan(m * width, width);
    std::size_t present = 0;
    std::size_t only = 0;
    for (std::size_t ch = 1; ch < n; ++ch) {
      if (((m >> (n - 1 - ch)) & 1) == 0) continue;
      ++present;
      only = ch;
    }
    if (present == 1) {
      std::copy_n(channelInks[only].begin(), width, row.begin());
      continue;
    }
    // Level 1 of 2 stands for the top level, where the weight counts fully.
    Rgb x{top[0][0], top[0][1], top[0][2]};
    for (std::size_t ch = 1; ch < n; ++ch)
      if (((m >> (n - 1 - ch)) & 1) != 0) MultiplyOver(x, top[ch], info.channels[ch].weight, 1, 2, PlainMultiply::kShift);
    calibration.RgbToInks(x[0], x[1], x[2], row);
  }
  return std::move(*map);
}

}  // namespace colormaps
