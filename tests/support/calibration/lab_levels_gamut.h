#pragma once
// A channel gamut that puts L, a and b onto the first three levels, rounded (none on the
// rest), so the gamut's inks of a colour tell the colour apart and differ from the hue
// separation's.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "tests/support/calibration/gamut_link_stand_in.h"

class LabLevels : public GamutLinkStandIn {
 public:
  int GamutLabToChannels(int, float L, float a, float b, std::span<std::uint8_t> levels) noexcept override {
    const std::array<float, 3> found = {2.5F * L, 128.0F + 2.0F * a, 128.0F + 2.0F * b};
    for (std::size_t c = 0; c < levels.size(); ++c)
      levels[c] = c < found.size() ? static_cast<std::uint8_t>(std::clamp(std::lround(found[c]), 0L, 255L)) : 0;
    return 0;
  }
};
