#pragma once
// The sample page, as the workstation would write it: the sample image repeated twice
// across, under a band of ink patches (each of the four channels at four amounts).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace sample {

// Sizes on the page, millimetres.
inline constexpr double kImageWidthMm = 40;  // one repeat of the image
inline constexpr double kImageHeightMm = 30;
inline constexpr int kRepeats = 2;
inline constexpr double kPatchMm = 5;
// The picture's first repeat lies at the page's left edge, right under the band of patches.
inline constexpr double kImageTopMm = kPatchMm;
inline constexpr int kChannels = 4;
inline constexpr int kPatchAmounts[] = {255, 192, 128, 64};

struct SampleLayoutRequest {
  std::string layoutPath;
  std::string imagePath;
  std::string dataFolder;
  std::string calibration;
  std::string printer;
  std::vector<std::uint8_t> driverSettings;
};

// Writes the layout file with the layout writer.
platform::Status WriteSampleLayout(const SampleLayoutRequest& request);

}  // namespace sample
