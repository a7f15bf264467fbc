#pragma once
// A channel gamut that puts L, a and b onto the first three levels (none on the rest), so
// the gamut's inks of a colour tell the colour apart and differ from the hue separation's.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "calibration/object/gamut_link.h"

class LabLevels : public GamutLink {
 public:
  int OpenProfileGamut(const std::string&) override { return 0; }
  void SetGamutOption(int, unsigned char) override {}
  void CloseGamut(int) override {}
  int GamutLabToChannels(int, float L, float a, float b, std::span<std::uint8_t> levels) noexcept override {
    const std::array<float, 3> found = {2.5F * L, 128.0F + 2.0F * a, 128.0F + 2.0F * b};
    for (std::size_t c = 0; c < levels.size(); ++c)
      levels[c] = c < found.size() ? static_cast<std::uint8_t>(std::clamp(found[c], 0.0F, 255.0F)) : 0;
    return 0;
  }
};
