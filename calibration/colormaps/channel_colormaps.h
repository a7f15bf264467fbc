#pragma once
// The colour maps of designs whose channels are mixed as inks rather than as RGB colours:
// layered images, whose pixels carry one presence bit per design channel, and
// multi-channel images with colourways under the default rendering, whose channels are
// mixed spectrally. Both turn each channel's colour into an ink vector of the calibration
// and leave the calibration's spectrum cache loaded with the channels' spectra, for later
// conversions of the same image.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "calibration/object/klt_v600.h"
#include "platform/pxf/pxf_image_info.h"
#include "platform/result.h"

namespace colormaps {

// Design channels these builders mix at most. A layered map needs 2^(n - 1) rows (8 Mi
// rows of up to 16 inks at 24 channels), and a channel set is one 32-bit mask.
inline constexpr int kMaxMixedChannels = 24;

// The progress text of a colour map built entry by entry, which a print job shows while
// its calibration loads.
inline constexpr std::string_view kComputeColoursText = "Compute colors...";

// The ink vector (channelCount bytes of `inks`, the rest untouched) of one colour by its
// kind: the display RGB through the tone table, its own RGB values, Lab, its first
// measured spectrum, its ink values (the first 12 channels; 0 after them); no colour, a
// spectrum kind without spectra and unknown kinds give no ink.
void ColorwayColorToInks(KLT_CLASS_V600& calibration, const ColorwayColor& colour, ToneTable tone,
                         std::span<std::uint8_t> inks);

// A colour given as measured spectra.
inline bool IsMeasured(const ColorwayColor& colour) {
  return colour.kind == kColorKindSpectrum && !colour.spectra.empty();
}

// A design channel's ink vector (channelCount bytes of `inks`) and the spectrum it prints:
// a measured colour's last spectrum, separated; any other colour's ink vector
// (ColorwayColorToInks) and the spectrum the calibration predicts for it.
Spectrum ChannelInks(KLT_CLASS_V600& calibration, const ColorwayColor& colour, ToneTable tone,
                     std::span<std::uint8_t> inks);

// The channels' count within kMaxMixedChannels and, for a colourway, a colour for every
// channel. The description must have passed CheckImageDescription.
platform::Status CheckMixedChannels(const PxfImageInfo& info, int colorway);

// The colour each channel is printed in: the colourway's record for it, or (no colourway,
// or colourway -1) a display colour of the channel's own RGB.
std::vector<ColorwayColor> ChannelColours(const PxfImageInfo& info, int colorway);

// The map of a layered image of n channels: 2^(n - 1) rows, row m for the set of channels
// 1 .. n - 1 whose bit n - 1 - ch is set in m (channel 1 the most significant bit, as the
// print server builds its index). No map, with the last-error text set, when the
// description fails its checks or the memory cannot be had.
ColourMap BuildLayerColormap(KLT_CLASS_V600& calibration, PxfImageInfo& info, int colorway, ToneTable tone);

// The map of a multi-channel image with colourways: one row per entry, the channels'
// amounts mixed spectrally layer by layer, spot inks fed by the channels named like them.
// Reports progress every 1000 entries through the calibration's progress callback. No
// map, with the last-error text set, as BuildLayerColormap.
ColourMap BuildSpectralColormap(KLT_CLASS_V600& calibration, PxfImageInfo& info, int colorway, ToneTable tone);

// A colourway colour through the calibration's spot-colour lookup, which works on the
// print server's colour items: kind, display colour and values go there and back.
void ResolveColorwaySpot(KLT_CLASS& calibration, ColorwayColor& colour);

// The map of calibrations whose pixels carry device inks (spot, channel mode): design
// channel j + 1 prints with ink j at the channel's opacity; an image without channels
// prints entry i with ink i alone. No map, with the last-error text set, when the
// calibration's channels or the description fail their checks.
ColourMap DirectChannelMap(const KLT_CLASS& calibration, const PxfImageInfo& info);

}  // namespace colormaps
