/*
 * Builds the readout's two lines: the RGB values as given, then, with a calibration, each
 * channel's ink code and its ink value converted to a whole percent.
 */
#include "app/dialogs/crop_readout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "calibration/object/klt_class.h"
#include "foundation/inks/ink_table.h"

std::array<std::string, 2> ColourReadout(int red, int green, int blue, KLT_CLASS* calibration) {
  std::array<std::string, 2> lines;
  lines[0] = "RGB: " + std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue);
  if (calibration == nullptr) return lines;

  // Clamped so the loop never reads past the kChannelSlots entries of inks.
  const int channels = std::clamp(calibration->channelCount, 0, static_cast<int>(kChannelSlots));
  std::vector<std::uint8_t> inks(kChannelSlots, 0);
  calibration->RgbToInks(red, green, blue, inks);
  lines[1] = "CHANNELS: ";
  for (int channel = 0; channel < channels; ++channel) {
    const auto index = static_cast<std::size_t>(channel);
    // The integer division truncates: 128 x 100 / 255 gives 50. A trailing ", " stays after the
    // last entry.
    lines[1] += std::string(GetInkCode(calibration->channels[index].name)) + "=" +
                std::to_string(inks[index] * 100 / 255) + "%, ";
  }
  return lines;
}
