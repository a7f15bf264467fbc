/*
 * Turns an image's palette entries, spot channels or colourway colours into band colours, each
 * with a packed display colour, a PageScript colour text and a label. ReadBandColorsFromImage
 * chooses the source and the count; plain RGB sources pass through the tone curve first, and every
 * colour then goes through FormatColorSpec, which joins packColour, specText and labelText.
 * BandLabelFormat decodes the option bits that choose how labelText shows unnamed colours.
 */
#include "layout/image_band_colours.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "foundation/colour/colour_space.h"
#include "layout/layout_view.h"
#include "platform/text_numbers.h"

namespace {

constexpr int kDefaultLabelFormat = 2;
constexpr int kLabLabelFormat = 7;
constexpr int kLChLabelFormat = 8;
// Readout formats 0..6 are the bits 0x100 up to 0x4000, one per format, so options 0x400 give
// format 2.
constexpr int kFirstLabelFormatBit = 0x100;
constexpr int kReadoutLabelFormats = 7;
constexpr int kLabLabelBit = 0x80000;
constexpr int kLChLabelBit = 0x100000;

// Red in the low byte, then green and blue: (255, 128, 0) packs to 0x0080FF.
std::uint32_t packColour(int red, int green, int blue) {
  return static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
         static_cast<std::uint32_t>(blue) << 16;
}

std::string rgbSpec(int red, int green, int blue) {
  return "RGB," + std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue);
}

std::string threeValues(float a, float b, float c) {
  return platform::formatFixed(a, 3, 2) + " " + platform::formatFixed(b, 3, 2) + " " + platform::formatFixed(c, 3, 2);
}

std::string specText(const ColorwayColor& entry, int inkChannelCount) {
  switch (entry.kind) {
    case kColorKindRgb: return rgbSpec(entry.red, entry.green, entry.blue);
    case kColorKindOwnRgb: return rgbSpec(entry.ownRgb[0], entry.ownRgb[1], entry.ownRgb[2]);
    case kColorKindLab:
      return "LAB," + platform::formatFixed(entry.lab[0], 6) + "," + platform::formatFixed(entry.lab[1], 6) + "," +
             platform::formatFixed(entry.lab[2], 6);
    case kColorKindInks: {
      std::string text = "SPOT,";
      // Only as many ink values as both the calibration's channel count and the entry's ink array
      // allow. Every value is followed by a comma, so inks 10 and 20 give "SPOT,10,20,".
      const int channels = std::clamp(inkChannelCount, 0, static_cast<int>(entry.inks.size()));
      for (int c = 0; c < channels; ++c) text += std::to_string(entry.inks[static_cast<std::size_t>(c)]) + ",";
      return text;
    }
    // A colour of any other kind is written as white.
    default: return rgbSpec(255, 255, 255);
  }
}

std::string labelText(const ColorwayColor& entry, int options) {
  // A named colour shows its name whatever format the options choose.
  if (!entry.name.empty()) return entry.name;
  const int format = BandLabelFormat(options);
  if (entry.kind == kColorKindLab && format == kLabLabelFormat) return threeValues(entry.lab[0], entry.lab[1], entry.lab[2]);
  if (entry.kind == kColorKindLab && format == kLChLabelFormat) {
    float L = 0, C = 0, h = 0;
    // The LCh label is computed from the stored Lab values, each of the three shown with two
    // decimals.
    LabToLCh(entry.lab[0], entry.lab[1], entry.lab[2], L, C, h);
    return threeValues(L, C, h);
  }
  const bool own = entry.kind == kColorKindOwnRgb;
  const int red = own ? entry.ownRgb[0] : entry.red;
  const int green = own ? entry.ownRgb[1] : entry.green;
  const int blue = own ? entry.ownRgb[2] : entry.blue;
  // Formats 7 and 8 of a colour without Lab values read as the default readout.
  return LayoutView::FormatColour(red, green, blue, format >= kReadoutLabelFormats ? kDefaultLabelFormat : format);
}

// A plain RGB colour of the palette or a channel, after the tone curve.
BandColour tonedColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue, const ToneCurve& tone,
                       const BandColourSettings& settings) {
  ColorwayColor entry;
  entry.red = tone[red];
  entry.green = tone[green];
  entry.blue = tone[blue];
  entry.kind = kColorKindRgb;
  return FormatColorSpec(entry, settings);
}

}  // namespace

int BandLabelFormat(int options) {
  // The lowest readout bit wins, and every readout bit is checked before the Lab and LCh bits:
  // options 0x80200 give format 1.
  for (int format = 0; format < kReadoutLabelFormats; ++format)
    if (options & (kFirstLabelFormatBit << format)) return format;
  if (options & kLabLabelBit) return kLabLabelFormat;
  if (options & kLChLabelBit) return kLChLabelFormat;
  return kDefaultLabelFormat;
}

BandColour FormatColorSpec(const ColorwayColor& entry, const BandColourSettings& settings) {
  return {packColour(entry.red, entry.green, entry.blue), specText(entry, settings.inkChannelCount),
          labelText(entry, settings.options)};
}

std::optional<std::vector<BandColour>> ReadBandColorsFromImage(const PxfImageInfo& info, const ToneCurve& tone,
                                                               const BandColourSettings& settings) {
  constexpr std::size_t kMax = LayoutObject::kMaxBandColours;
  std::vector<BandColour> colours;
  if (info.palette.empty()) {
    // Without a palette, colours come only from a Photoshop-format file that has channels and at
    // least one colourway; the first colourway is used, never settings.colorway, and no tone curve
    // applies.
    if (info.channels.empty() || info.formatName != "Photoshop Image" || info.colorways.empty()) return std::nullopt;
    const std::vector<ColorwayColor>& list = info.colorways.front().colors;
    // As many colours as the smallest of the channel count, the colourway's colour count and the
    // band limit.
    const std::size_t count = std::min({info.channels.size(), list.size(), kMax});
    for (std::size_t i = 0; i < count; ++i) colours.push_back(FormatColorSpec(list[i], settings));
    return colours;
  }

  // The image's own colour count wins; without it the channels, then the palette, give the count.
  // A 16-entry palette with no channels and colorCount 0 gives 16.
  std::size_t count = info.colorCount != 0 ? info.colorCount
                      : info.channels.empty() ? info.palette.size()
                                              : info.channels.size();
  count = std::min(count, kMax);
  if (info.colorways.empty()) {
    // A colour count beyond the palette or the channels shows the colours there are.
    if (info.channels.empty()) {
      count = std::min(count, info.palette.size());
      for (std::size_t i = 0; i < count; ++i) {
        const PxfPaletteEntry& entry = info.palette[i];
        colours.push_back(tonedColour(entry.red, entry.green, entry.blue, tone, settings));
      }
    } else {
      count = std::min(count, info.channels.size());
      for (std::size_t i = 0; i < count; ++i) {
        const PxfChannel& channel = info.channels[i];
        colours.push_back(tonedColour(channel.red, channel.green, channel.blue, tone, settings));
      }
    }
    return colours;
  }
  // The selected colourway is clamped to those the image has: colourway 5 of an image with two
  // colourways reads the second.
  const int last = static_cast<int>(info.colorways.size()) - 1;
  const std::vector<ColorwayColor>& list = info.colorways[static_cast<std::size_t>(std::clamp(settings.colorway, 0, last))].colors;
  // The colourway may hold fewer colours than the count asks for; only the colours it has are
  // shown.
  count = std::min(count, list.size());
  for (std::size_t i = 0; i < count; ++i) colours.push_back(FormatColorSpec(list[i], settings));
  return colours;
}
