// The out-of-gamut fallback of the legacy grid: the filled cell visually nearest to a
// colour whose own cell is empty. The colour's own plane is searched first, then the
// planes on either side; a direction ends after three planes whose best cell was worse
// than the best so far, so the search stays near the colour's plane.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "calibration/colorimetry/colour_difference.h"
#include "calibration/object/klt_variants.h"
#include "foundation/colour/colour_space.h"

namespace {

// Hue planes are whole degrees 0 to 360; a step past either end wraps by 361.
constexpr int kHuePlaneWrap = 361;
constexpr int kLastHuePlane = 360;
constexpr int kForwardHuePlanes = 5;
constexpr int kBackwardHuePlanes = 5;
constexpr int kWorseResultsEndingADirection = 3;
// The first version whose L* planes are judged by CIEDE2000 rather than Delta E 1976.
constexpr std::int32_t kFirstDe2000Version = 400;
// Version 300 ends a direction at the first worse plane after a chosen cell.
constexpr std::int32_t kImpatientVersion = 300;

// The filled cell of a plane nearest to a point of the plane's grid, and the colour it
// stands for along the column and row axes.
struct PlaneHit {
  int row = 0;
  int column = 0;
  float columnValue = 0;
  float rowValue = 0;
};

std::optional<PlaneHit> NearestInPlane(const KLT_CLASS_V100& calibration, int plane, float columnTarget, float rowTarget) {
  if (plane < 0 || plane >= calibration.header.planes || calibration.planeCellCount[plane] <= 0) return std::nullopt;
  const legacy::PlaneRecord R = calibration.PlaneRecordOf(plane);
  const float firstColumn = R[0], firstRow = R[1], columnStep = R[4], rowStep = R[5];
  const auto q0 = legacy::RoundedIndex((double(columnTarget) - firstColumn) / columnStep);
  const auto r0 = legacy::RoundedIndex((double(rowTarget) - firstRow) / rowStep);
  if (!q0 || !r0) return std::nullopt;

  const auto& cells = calibration.planeCells[plane];
  const std::size_t count = std::min<std::size_t>(std::size_t(calibration.planeCellCount[plane]), cells.size() / 2);
  double best = DBL_MAX;
  PlaneHit hit;
  for (std::size_t i = 0; i < count; ++i) {
    const int r = cells[2 * i], q = cells[2 * i + 1];
    const double dr = double(r - *r0) * rowStep, dq = double(q - *q0) * columnStep;
    const double distance = dr * dr + dq * dq;
    if (distance < best) {
      best = distance;
      hit.row = r;
      hit.column = q;
    }
  }
  if (best == DBL_MAX) return std::nullopt;
  hit.columnValue = float(hit.column * columnStep + firstColumn);
  hit.rowValue = float(hit.row * rowStep + firstRow);
  return hit;
}

// The best cell of a search so far.
struct Choice {
  double best = DBL_MAX;
  bool chosen = false;
  int plane = 0;
  int row = 0;
  int column = 0;

  // Judges one plane's cell; true when it was worse than the best so far.
  bool Offer(double distance, int p, const PlaneHit& hit) {
    if (distance > best) return true;
    if (distance < best) {
      best = distance;
      chosen = true;
      plane = p;
      row = hit.row;
      column = hit.column;
    }
    return false;
  }
};

void CopyCell(const KLT_CLASS_V100& calibration, const Choice& choice, std::span<std::uint8_t> inks) {
  const std::size_t c = std::min<std::size_t>(std::size_t(std::max<int>(calibration.header.channels, 0)), inks.size());
  const auto cell = calibration.GridCell(choice.plane, choice.column, choice.row);
  if (cell.empty())
    std::fill_n(inks.begin(), c, std::uint8_t{0});
  else
    std::copy_n(cell.begin() + 1, c, inks.begin());
}

}  // namespace

void KLT_CLASS_V100::FindNearestHueCell(float L, float a, float b, std::span<std::uint8_t> inks) const {
  float lightness = 0, C = 0, h = 0;
  LabToLCh(L, a, b, lightness, C, h);
  const long p0 = std::clamp<long>(legacy::RoundedIndex(h).value_or(0), firstPlane, lastPlane);

  Choice choice;
  auto evaluate = [&](int p) {
    const auto hit = NearestInPlane(*this, p, L, C);
    if (!hit) return false;  // an empty plane does not count as worse
    const double dL = double(L) - hit->columnValue;
    const double dC = (double(C) - hit->rowValue) / (1 + 0.045 * C);
    const double dH = (double(h) - p) / (1 + 0.015 * C);
    return choice.Offer(float(std::sqrt(dL * dL + dC * dC + dH * dH)), p, *hit);
  };
  int worse = 0;
  for (int n = 0; n < kForwardHuePlanes; ++n) {
    int p = int(p0) + n;
    if (p > kLastHuePlane) p -= kHuePlaneWrap;
    if (evaluate(p) && ++worse == kWorseResultsEndingADirection) break;
  }
  worse = 0;
  for (int n = 1; n <= kBackwardHuePlanes; ++n) {
    int p = int(p0) - n;
    if (p < 0) p += kHuePlaneWrap;
    if (evaluate(p) && ++worse == kWorseResultsEndingADirection) break;
  }
  // Without any filled cell the first cell of the grid stands in, as it always has.
  CopyCell(*this, choice, inks);
}

void KLT_CLASS_V100::FindNearestLightnessCell(float L, float a, float b, std::span<std::uint8_t> inks) const {
  const int P = header.planes;
  const long p0 = std::clamp<long>(legacy::RoundedIndex(float(P - 1) * L / 100.0f).value_or(0), firstPlane, lastPlane);
  const bool de2000 = header.version >= kFirstDe2000Version;
  const int firstWorse = header.version == kImpatientVersion ? 2 : 0;

  Choice choice;
  auto evaluate = [&](int p) {
    const auto hit = NearestInPlane(*this, p, a, b);
    if (!hit) return false;
    const float planeL = P > 1 ? float(p * 100) / float(P - 1) : 0.0f;
    const float distance = de2000 ? ColorDistance2000(L, a, b, planeL, hit->columnValue, hit->rowValue)
                                  : ColorDistance(L, a, b, planeL, hit->columnValue, hit->rowValue);
    const bool hadChoice = choice.chosen;
    // Worse planes count only once a cell has been chosen.
    return choice.Offer(distance, p, *hit) && hadChoice;
  };
  int worse = firstWorse;
  for (int p = int(p0); p <= lastPlane; ++p)
    if (evaluate(p) && ++worse >= kWorseResultsEndingADirection) break;
  worse = firstWorse;
  for (int p = int(p0) - 1; p >= firstPlane; --p)
    if (evaluate(p) && ++worse >= kWorseResultsEndingADirection) break;

  if (!choice.chosen) {
    std::fill_n(inks.begin(), std::min<std::size_t>(std::size_t(std::max<int>(header.channels, 0)), inks.size()), 0);
    return;
  }
  CopyCell(*this, choice, inks);
}
