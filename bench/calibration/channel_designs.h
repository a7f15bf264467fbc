#pragma once
// Multichannel designs for the colour-map benchmarks: n design channels of 16 levels in a
// colourway of ink colours, each entry setting two to four channels over the ground, so
// that channel sets repeat as they do in a real design.

#include <cstdint>
#include <random>
#include <string>

#include "platform/pxf/pxf_image_info.h"

namespace bench_designs {

// Channel c's colour is ink 1 + c % colourInks (ink 0, the black, stays out).
inline PxfImageInfo MixedChannelDesign(int channels, int entries, int colourInks) {
  PxfImageInfo info;
  info.imageType = kPxfTypeMultiChannel;
  info.entryCount = entries;
  PxfColorway colorway{"Spectral", {}};
  std::mt19937 random(static_cast<std::uint32_t>(channels));
  for (int c = 0; c < channels; ++c) {
    PxfChannel channel;
    channel.name = "Channel " + std::to_string(c);
    channel.levelCount = 16;
    for (int l = 0; l < 16; ++l)
      channel.tint[static_cast<std::size_t>(l)] = channel.opacity[static_cast<std::size_t>(l)] =
          static_cast<std::uint8_t>(l * 17);
    channel.entryLevels.assign(static_cast<std::size_t>(entries), c == 0 ? 15 : 0);
    info.channels.push_back(std::move(channel));
    ColorwayColor colour;
    colour.kind = kColorKindInks;
    colour.inks[static_cast<std::size_t>(1 + c % colourInks)] = static_cast<std::uint8_t>(120 + 5 * c);
    colorway.colors.push_back(colour);
  }
  for (int e = 0; e < entries; ++e) {
    const int set = 2 + static_cast<int>(random() % 3);
    for (int k = 0; k < set; ++k)
      info.channels[1 + random() % static_cast<std::uint32_t>(channels - 1)].entryLevels[static_cast<std::size_t>(e)] =
          static_cast<std::uint8_t>(1 + random() % 15);
  }
  info.colorways.push_back(std::move(colorway));
  return info;
}

}  // namespace bench_designs
