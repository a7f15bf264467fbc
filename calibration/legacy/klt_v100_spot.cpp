// The colour operations of legacy spot calibrations: their pixels carry device ink values
// already, so colours separate to no ink and only black leaves a marker, and a design's
// channels go straight to the inks.

#include <algorithm>

#include "calibration/colormaps/channel_colormaps.h"
#include "calibration/object/klt_variants.h"

namespace {

// The marker black leaves on the first two channels.
constexpr std::uint8_t kBlackMarker = 200;

void MarkBlackOnly(int channelCount, int red, int green, int blue, std::span<std::uint8_t> inks) {
  const std::size_t n = std::min<std::size_t>(std::size_t(std::clamp(channelCount, 0, 16)), inks.size());
  std::fill_n(inks.begin(), n, std::uint8_t{0});
  if (red == 0 && green == 0 && blue == 0)
    for (std::size_t j = 0; j < std::min<std::size_t>(2, inks.size()); ++j) inks[j] = kBlackMarker;
}

}  // namespace

void KLT_CLASS_V100_SPOT::RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) {
  MarkBlackOnly(channelCount, red, green, blue, inks);
}

void KLT_CLASS_V100_SPOT::RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) {
  MarkBlackOnly(channelCount, red, green, blue, inks);
}

int KLT_CLASS_V100_SPOT::LabToInks(float, float, float, std::span<std::uint8_t> inks) {
  std::fill_n(inks.begin(), std::min<std::size_t>(std::size_t(std::clamp(channelCount, 0, 16)), inks.size()), 0);
  return 0;
}

ColourMap KLT_CLASS_V100_SPOT::CreateImageColormap(PxfImageInfo& info, int, ToneTable, int, int, cmsHTRANSFORM) {
  return colormaps::DirectChannelMap(*this, info);
}
