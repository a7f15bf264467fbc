// The image colour maps of the calibration classes: the builder (RGB, layered or spectral)
// a calibration of versions 600 to 700 chooses for an image, the direct maps of spot and
// channel-mode calibrations, and the map that sends one design channel to the white or
// glossy ink.

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "calibration/colormaps/channel_colormaps.h"
#include "calibration/colormaps/colormap_input.h"
#include "calibration/object/klt_variants.h"
#include "platform/byte_order.h"

namespace colormaps {

// Hands a named colourway colour to the calibration's spot resolution and copies the outcome back;
// an unnamed colour stays as it is. Lab values travel as three little-endian floats at bytes 0, 4
// and 8 of the item's values, own RGB and inks as plain bytes.
void ResolveColorwaySpot(KLT_CLASS& calibration, ColorwayColor& colour) {
  if (colour.name.empty()) return;
  PageColorItem item;
  item.displayColour = {colour.red, colour.green, colour.blue};
  item.kind = colour.kind;
  item.spotName = colour.name;
  std::span<std::uint8_t> values(item.values);
  switch (colour.kind) {
    case kColorKindOwnRgb:
      std::copy(colour.ownRgb.begin(), colour.ownRgb.end(), values.begin());
      break;
    case kColorKindLab:
      for (std::size_t i = 0; i < 3; ++i) platform::storeLE(values, 4 * i, colour.lab[i]);
      break;
    case kColorKindInks:
      std::copy(colour.inks.begin(), colour.inks.end(), values.begin());
      break;
    default:
      break;
  }
  // The calibration may change the display colour, kind and values, so everything is read back
  // from the item.
  calibration.ResolveSpotColor(item);
  colour.red = item.displayColour[0];
  colour.green = item.displayColour[1];
  colour.blue = item.displayColour[2];
  colour.kind = item.kind;
  // Switches on the item's kind, not the colour's, so values are read in the layout of the kind
  // the calibration returned.
  switch (item.kind) {
    case kColorKindOwnRgb:
      std::copy_n(values.begin(), colour.ownRgb.size(), colour.ownRgb.begin());
      break;
    case kColorKindLab:
      for (std::size_t i = 0; i < 3; ++i) colour.lab[i] = platform::loadLE<float>(values, 4 * i);
      break;
    case kColorKindInks:
      std::copy_n(values.begin(), colour.inks.size(), colour.inks.begin());
      break;
    default:
      break;
  }
}

// One row of channelCount bytes per entry. With design channels, ink j takes the opacity of image
// channel j+1 at the entry's level, so channel 0 feeds no ink. Without channels the map is a
// diagonal: 3 entries and 4 inks give entry i ink i at 255.
ColourMap DirectChannelMap(const KLT_CLASS& calibration, const PxfImageInfo& info) {
  if (platform::Status status = CheckCalibrationChannels(calibration); !status) return RefuseColourMap(status.error());
  if (platform::Status status = CheckImageDescription(info, -1); !status) return RefuseColourMap(status.error());
  const std::size_t width = static_cast<std::size_t>(calibration.channelCount);
  const std::size_t entries = EntryCount(info);
  platform::Result<std::vector<std::uint8_t>> map = NewColourMap(entries, width);
  if (!map) return RefuseColourMap(map.error());
  std::vector<std::uint8_t>& rows = *map;
  if (!info.channels.empty()) {
    // Inks past the image's channels less one keep the new map's value: 3 channels and 6 inks fill
    // inks 0 and 1.
    const std::size_t inks = std::min(info.channels.size() - 1, width);
    for (std::size_t e = 0; e < entries; ++e) {
      for (std::size_t j = 0; j < inks; ++j) {
        const PxfChannel& channel = info.channels[j + 1];
        rows[e * width + j] = channel.opacity[LevelOf(channel, e)];
      }
    }
  } else {
    for (std::size_t i = 0; i < std::min(entries, width); ++i) rows[i * width + i] = 255;
  }
  return std::move(rows);
}

}  // namespace colormaps

// Spot colours are resolved first, so every builder below sees the calibration's colours. Bits 8
// to 11 of renderWord give the rendering kind and bits 4 to 7 the RGB mode: 0x120 is kind 1, mode
// 2.
ColourMap KLT_CLASS_V600::CreateImageColormap(PxfImageInfo& info, int colorway, ToneTable tone, int layered,
                                              int renderWord, cmsHTRANSFORM transform) {
  using namespace colormaps;
  if (platform::Status status = CheckCalibrationChannels(*this); !status) return RefuseColourMap(status.error());
  if (platform::Status status = CheckImageDescription(info, colorway); !status) return RefuseColourMap(status.error());
  if (PxfColorway* chosen = SelectedColorway(info, colorway)) {
    const std::size_t records = ColourRecordCount(info);
    for (std::size_t i = 0; i < records; ++i) ResolveColorwaySpot(*this, chosen->colors[i]);
  }
  // A layered image ignores the render word and the transform.
  if (layered != 0) return BuildLayerColormap(*this, info, colorway, tone);
  const int renderingKind = (renderWord >> 8) & 0xF;
  switch (renderingKind) {
    case 0:
      // Kind 0 takes the spectral mix only with both colourways and design channels; otherwise the
      // RGB map with mode 1.
      if (!info.colorways.empty() && !info.channels.empty()) return BuildSpectralColormap(*this, info, colorway, tone);
      return CreateColormap_RGB(info, colorway, tone, 1, transform);
    case 1:
      return CreateColormap_RGB(info, colorway, tone, (renderWord >> 4) & 0xF, transform);
    default:
      return RefuseColourMap("Rendering kind " + std::to_string(renderingKind) + " has no colour map.");
  }
}

ColourMap KLT_CLASS_V700::CreateImageColormap(PxfImageInfo& info, int colorway, ToneTable tone, int layered,
                                              int renderWord, cmsHTRANSFORM transform) {
  // The print server's line path takes RgbToInksB where the render word's mode is 1, and
  // RgbToInks otherwise, whatever the rendering kind.
  entriesThroughSecondCache_ = ((renderWord >> 4) & 0xF) == 1;
  // The flag must be set before this call, which reaches this class's CreateColormap_RGB and its
  // choice of separator; it stays set on the object afterwards.
  return KLT_CLASS_V600::CreateImageColormap(info, colorway, tone, layered, renderWord, transform);
}

// Only the first calibration ink of kind inkKind gets the chosen image channel's tint at each
// entry's level; every other ink keeps the new map's value.
ColourMap KLT_CLASS_V600::ExtractChannel(const PxfImageInfo& info, int inkKind, int channel) {
  using namespace colormaps;
  if (platform::Status status = CheckCalibrationChannels(*this); !status) return RefuseColourMap(status.error());
  if (platform::Status status = CheckImageDescription(info, -1); !status) return RefuseColourMap(status.error());
  if (channel < 0 || static_cast<std::size_t>(channel) >= info.channels.size())
    return RefuseColourMap("Image description: channel " + std::to_string(channel) + " of " +
                           std::to_string(info.channels.size()) + " asked for.");
  const std::size_t width = static_cast<std::size_t>(channelCount);
  const std::size_t entries = EntryCount(info);
  platform::Result<std::vector<std::uint8_t>> map = NewColourMap(entries, width);
  if (!map) return RefuseColourMap(map.error());
  // Without an ink of that kind the layer prints nothing.
  for (std::size_t ink = 0; ink < width; ++ink) {
    if (channels[ink].kind != static_cast<InkKind>(inkKind)) continue;
    const PxfChannel& layer = info.channels[static_cast<std::size_t>(channel)];
    for (std::size_t e = 0; e < entries; ++e) (*map)[e * width + ink] = layer.tint[LevelOf(layer, e)];
    break;
  }
  return std::move(*map);
}

// Spot calibrations ignore colourway, tone, layering, render word and transform.
ColourMap KLT_CLASS_V600_SPOT::CreateImageColormap(PxfImageInfo& info, int, ToneTable, int, int, cmsHTRANSFORM) {
  return colormaps::DirectChannelMap(*this, info);
}

// Channel-mode calibrations use the same direct map and likewise ignore the other arguments.
ColourMap KLT_CLASS_V630_CHANNEL::CreateImageColormap(PxfImageInfo& info, int, ToneTable, int, int, cmsHTRANSFORM) {
  return colormaps::DirectChannelMap(*this, info);
}
