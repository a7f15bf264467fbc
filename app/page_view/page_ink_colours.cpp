/*
 * Packs the display colour of each of a calibration's ink channels into a 0x00BBGGRR word, reading
 * at most the channel slots even when the count is larger.
 */
#include "app/page_view/page_ink_colours.h"

#include <algorithm>

#include "calibration/object/klt_class.h"

std::vector<std::uint32_t> PageInkColours(const KLT_CLASS* calibration) {
  std::vector<std::uint32_t> colours;
  if (calibration == nullptr) return colours;
  // A negative count gives no colours.
  const int count = std::clamp(calibration->channelCount, 0, static_cast<int>(kChannelSlots));
  for (int index = 0; index < count; ++index) {
    const auto& rgb = calibration->channels[static_cast<std::size_t>(index)].displayColour;
    colours.push_back(rgb[0] | (std::uint32_t(rgb[1]) << 8) | (std::uint32_t(rgb[2]) << 16));
  }
  return colours;
}
