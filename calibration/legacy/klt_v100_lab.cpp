// Lab and spectra to inks on a legacy calibration: the colour's cell of the model grid,
// or, outside the grid's filled cells, the nearest filled cell (search mode 0) or the
// first filled cell on the way to the grey axis (search mode 1).

#include <algorithm>
#include <cmath>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/object/klt_variants.h"
#include "foundation/colour/colour_space.h"

namespace {

constexpr std::uint8_t kSearchNearestCell = 0;
constexpr std::uint8_t kSearchTowardsGrey = 1;

bool IsFilled(std::span<const std::uint8_t> cell) { return !cell.empty() && cell[0] == 1; }

}  // namespace

int KLT_CLASS_V100::LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) {
  const bool number = std::isfinite(L) && std::isfinite(a) && std::isfinite(b);
  if (number && parms.outOfGamutSearchMode == kSearchNearestCell) return LabToInksGrid(L, a, b, inks);
  if (number && parms.outOfGamutSearchMode == kSearchTowardsGrey) return LabToInksWalk(L, a, b, inks);
  std::fill_n(inks.begin(), std::min<std::size_t>(std::clamp<int>(header.channels, 0, 16), inks.size()), 0);
  return 1;
}

int KLT_CLASS_V100::LabToInksGrid(float L, float a, float b, std::span<std::uint8_t> inks) const {
  const std::size_t c = std::min<std::size_t>(std::size_t(std::max<int>(header.channels, 0)), inks.size());
  auto take = [&](std::span<const std::uint8_t> cell) { std::copy_n(cell.begin() + 1, c, inks.begin()); };

  if (legacy::HasHueLayout(header.version)) {
    float lightness = 0, chroma = 0, hue = 0;
    LabToLCh(L, a, b, lightness, chroma, hue);
    const auto p = legacy::RoundedIndex(hue);
    if (p && *p >= firstPlane && *p <= lastPlane) {
      const legacy::PlaneRecord R = PlaneRecordOf(int(*p));
      const auto x = legacy::RoundedIndex((lightness - R[0]) / R[4]);
      const auto y = legacy::RoundedIndex((chroma - R[1]) / R[5]);
      if (x && y) {
        const auto cell = GridCell(int(*p), int(std::clamp<long>(*x, 0, header.columns - 1)),
                                   int(std::clamp<long>(*y, 0, header.rows - 1)));
        if (IsFilled(cell)) {
          take(cell);
          return 0;
        }
      }
    }
    FindNearestHueCell(L, a, b, inks);
    return 1;
  }

  const auto p = legacy::RoundedIndex((header.planes - 1) * L / 100.0);
  if (p && *p >= firstPlane && *p <= lastPlane) {
    const legacy::PlaneRecord R = PlaneRecordOf(int(*p));
    // Later versions take only colours inside the plane's a*/b* range.
    const bool inRange = header.version <= legacy::kLastClampedGridVersion ||
                         (R[0] <= a && a <= R[2] && R[1] <= b && b <= R[3]);
    const auto x = legacy::RoundedIndex((a - R[0]) / R[4]);
    const auto y = legacy::RoundedIndex((b - R[1]) / R[5]);
    if (inRange && x && y) {
      // Every version is held to the grid: above version 420 the old limit of 255 alone
      // read past a grid smaller than 256 cells.
      const auto cell = GridCell(int(*p), int(std::clamp<long>(*x, 0, header.columns - 1)),
                                 int(std::clamp<long>(*y, 0, header.rows - 1)));
      if (IsFilled(cell)) {
        take(cell);
        return 0;
      }
    }
  }
  FindNearestLightnessCell(L, a, b, inks);
  return 1;
}

int KLT_CLASS_V100::SpectrumToInks(SpectrumView spectrum, std::span<std::uint8_t> inks) {
  float L = 0, a = 0, b = 0;
  PatchSpectrumToLab(spectrum, L, a, b);
  return LabToInks(L, a, b, inks);
}

int KLT_CLASS_V100::LabToDevice(float L, float a, float b, int& red, int& green, int& blue) {
  std::array<std::uint8_t, kChannelSlots> inks{};
  const int result = LabToInks(L, a, b, inks);
  InksToDevice(inks, red, green, blue);
  return result;
}
