#pragma once
// An index of numbered entries (scanned device colours) by the Lab region they lie in, so
// that the searches of the grid computation, which are defined as a scan of all entries
// in order, look at a few regions instead of millions of entries and still give exactly
// what the full scan gives: the same squared distances, compared the same way, with the
// lower-numbered entry winning where the scan would keep the earlier one.
//
// The entries are placed (on any threads, each entry once), the index is built once, and
// then it is only read. The index keeps each entry's Lab in single precision, next to the
// other entries of its region, to pass over far entries quickly; the distances that
// decide are always those of labOf(entry), the entry's exact Lab.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/gamut/gamut_mapping.h"

namespace gamut {

class LabIndex {
 public:
  // Entries 0..count-1, whose Lab lies within [low, high] on each axis (entries slightly
  // beyond are kept in the edge regions).
  LabIndex(const GamutVector& low, const GamutVector& high, std::size_t count);

  void place(std::size_t entry, const GamutVector& lab) { entryBucket_[entry] = bucketNumber(bucketOf(lab)); }
  template <class LabOf>
  void build(const LabOf& labOf);

  // The lowest-numbered entry whose squared distance from p is below radius^2.
  template <class LabOf>
  std::optional<std::size_t> firstWithin(const GamutVector& p, double radius, const LabOf& labOf) const;

  // The entry of the smallest squared distance from p below `limit`, the lowest-numbered
  // one among equals.
  template <class LabOf>
  std::optional<std::size_t> nearest(const GamutVector& p, double limit, const LabOf& labOf) const;

  static double squaredDistance(const GamutVector& p, const GamutVector& lab) {
    const double dl = p[0] - lab[0], da = p[1] - lab[1], db = p[2] - lab[2];
    return dl * dl + da * da + db * db;
  }

 private:
  using Cell = std::array<int, 3>;
  // Region boundaries are compared with this much slack against rounding.
  static constexpr double kSlack = 1e-6;

  Cell bucketOf(const GamutVector& lab) const;
  std::uint32_t bucketNumber(const Cell& cell) const {
    return static_cast<std::uint32_t>((static_cast<std::size_t>(cell[0]) * static_cast<std::size_t>(dims_[1]) +
                                       static_cast<std::size_t>(cell[1])) *
                                          static_cast<std::size_t>(dims_[2]) +
                                      static_cast<std::size_t>(cell[2]));
  }
  // The positions in entries_ of one region's entries.
  std::pair<std::size_t, std::size_t> bucket(const Cell& cell) const {
    const std::uint32_t b = bucketNumber(cell);
    return {bucketStart_[b], bucketStart_[b + 1]};
  }
  // The squared distance by the kept single-precision Lab of the entry at `position`.
  double quickDistance(const GamutVector& p, std::size_t position) const {
    const float* lab = &lab_[3 * position];
    return squaredDistance(p, {lab[0], lab[1], lab[2]});
  }
  // Whether an entry whose quick distance is `quick` may be nearer than sqrt(limit).
  bool mayBeWithin(double quick, double limit) const {
    const double reach = std::sqrt(limit) + roundingReach_;
    return quick <= reach * reach;
  }
  void sortByRegion();
  // The region index of a coordinate, unclamped.
  double regionOf(std::size_t axis, double value) const { return std::floor((value - origin_[axis]) / cellSize_); }

  GamutVector origin_{};
  double cellSize_ = 1;
  Cell dims_{};
  std::vector<std::uint32_t> entryBucket_;  // until build()
  std::vector<std::uint32_t> bucketStart_;  // per region, and one past the last
  std::vector<std::uint32_t> entries_;      // by region, in entry order within one
  std::vector<float> lab_;                  // the Lab of entries_[i] at 3 i
  double roundingReach_ = 0;                // how far a single-precision Lab may lie from the exact one
};

template <class LabOf>
void LabIndex::build(const LabOf& labOf) {
  sortByRegion();
  lab_.resize(3 * entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const GamutVector lab = labOf(entries_[i]);
    for (std::size_t c = 0; c < 3; ++c) {
      lab_[3 * i + c] = static_cast<float>(lab[c]);
      roundingReach_ = std::max(roundingReach_, std::fabs(lab[c]));
    }
  }
  // A float holds a coordinate to within 2^-24 of its size, on each of three axes.
  roundingReach_ = roundingReach_ * 1.2e-7 + 1e-9;
}

template <class LabOf>
std::optional<std::size_t> LabIndex::firstWithin(const GamutVector& p, double radius, const LabOf& labOf) const {
  Cell low{}, high{};
  for (std::size_t i = 0; i < 3; ++i) {
    const double from = regionOf(i, p[i] - radius - kSlack);
    const double to = regionOf(i, p[i] + radius + kSlack);
    if (!(to >= 0 && from <= dims_[i] - 1)) return std::nullopt;
    low[i] = static_cast<int>(std::max(from, 0.0));
    high[i] = static_cast<int>(std::min(to, static_cast<double>(dims_[i] - 1)));
  }
  const double limit = radius * radius;
  std::optional<std::size_t> first;
  for (int x = low[0]; x <= high[0]; ++x)
    for (int y = low[1]; y <= high[1]; ++y)
      for (int z = low[2]; z <= high[2]; ++z) {
        const auto [begin, end] = bucket({x, y, z});
        for (std::size_t position = begin; position < end; ++position) {
          const std::uint32_t entry = entries_[position];
          if (first && entry >= *first) break;
          if (mayBeWithin(quickDistance(p, position), limit) && squaredDistance(p, labOf(entry)) < limit) {
            first = entry;
            break;
          }
        }
      }
  return first;
}

template <class LabOf>
std::optional<std::size_t> LabIndex::nearest(const GamutVector& p, double limit, const LabOf& labOf) const {
  const Cell centre = bucketOf(p);
  double best = limit;
  std::optional<std::size_t> found;
  const auto consider = [&](const Cell& cell) {
    const auto [begin, end] = bucket(cell);
    for (std::size_t position = begin; position < end; ++position) {
      if (!mayBeWithin(quickDistance(p, position), best)) continue;
      const std::uint32_t entry = entries_[position];
      const double d = squaredDistance(p, labOf(entry));
      if (d < best || (d == best && found && entry < *found)) {
        best = d;
        found = entry;
      }
    }
  };
  // Shells of regions around the point's region, until every region not yet seen lies
  // farther away than the best entry found.
  for (int r = 0;; ++r) {
    const auto span = [&](std::size_t i) {
      return std::pair{std::max(centre[i] - r, 0), std::min(centre[i] + r, dims_[i] - 1)};
    };
    const auto [x0, x1] = span(0);
    const auto [y0, y1] = span(1);
    const auto [z0, z1] = span(2);
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y) {
        if (std::abs(x - centre[0]) == r || std::abs(y - centre[1]) == r) {
          for (int z = z0; z <= z1; ++z) consider({x, y, z});
        } else {
          if (centre[2] - r >= 0) consider({x, y, centre[2] - r});
          if (r > 0 && centre[2] + r <= dims_[2] - 1) consider({x, y, centre[2] + r});
        }
      }
    double bound = std::numeric_limits<double>::infinity();
    bool more = false;
    for (std::size_t i = 0; i < 3; ++i) {
      if (centre[i] - r - 1 >= 0) {
        more = true;
        bound = std::min(bound, std::max(0.0, p[i] - (origin_[i] + (centre[i] - r) * cellSize_)));
      }
      if (centre[i] + r + 1 <= dims_[i] - 1) {
        more = true;
        bound = std::min(bound, std::max(0.0, origin_[i] + (centre[i] + r + 1) * cellSize_ - p[i]));
      }
    }
    const double margin = bound - kSlack;
    if (!more || (margin > 0 && margin * margin > best)) break;
  }
  return found;
}

}  // namespace gamut
