/*
 * Sizes the Lab regions and turns the placed entries into a list grouped by region. The
 * constructor picks a cube edge length from the bounds and the entry count. sortByRegion counts
 * the entries per region, then scatters them stably into place.
 */
#include "foundation/gamut/lab_index.h"

namespace gamut {

namespace {

// Regions small enough that a few entries share one on average, never more than this many.
constexpr double kMaxRegions = 1 << 21;
constexpr double kEntriesPerRegion = 4;
constexpr double kSmallestRegion = 0.25;

}  // namespace

LabIndex::LabIndex(const GamutVector& low, const GamutVector& high, std::size_t count) : origin_(low) {
  GamutVector extent{};
  for (std::size_t i = 0; i < 3; ++i) extent[i] = high[i] > low[i] ? high[i] - low[i] : 0.0;
  const double volume = (extent[0] + 1) * (extent[1] + 1) * (extent[2] + 1);
  // Example: 1000 entries over extents of 100, 200 and 200 give 250 regions, a volume of 101 * 201
  // * 201, an edge near 25.4 and dims of 4, 8 and 8. Zero entries still get one region.
  const double regions = std::clamp(static_cast<double>(count) / kEntriesPerRegion, 1.0, kMaxRegions);
  cellSize_ = std::max(kSmallestRegion, std::cbrt(volume / regions));
  for (std::size_t i = 0; i < 3; ++i) dims_[i] = static_cast<int>(extent[i] / cellSize_) + 1;
  entryBucket_.assign(count, 0);
}

LabIndex::Cell LabIndex::bucketOf(const GamutVector& lab) const {
  Cell cell{};
  for (std::size_t i = 0; i < 3; ++i) {
    const double v = regionOf(i, lab[i]);
    cell[i] = !(v >= 0) ? 0 : v >= dims_[i] - 1 ? dims_[i] - 1 : static_cast<int>(v);
  }
  return cell;
}

void LabIndex::sortByRegion() {
  const std::size_t regions =
      static_cast<std::size_t>(dims_[0]) * static_cast<std::size_t>(dims_[1]) * static_cast<std::size_t>(dims_[2]);
  bucketStart_.assign(regions + 1, 0);
  for (std::uint32_t b : entryBucket_) ++bucketStart_[b + 1];
  for (std::size_t b = 0; b < regions; ++b) bucketStart_[b + 1] += bucketStart_[b];
  std::vector<std::uint32_t> next(bucketStart_.begin(), bucketStart_.end() - 1);
  entries_.assign(entryBucket_.size(), 0);
  for (std::size_t entry = 0; entry < entryBucket_.size(); ++entry)
    entries_[next[entryBucket_[entry]]++] = static_cast<std::uint32_t>(entry);
  std::vector<std::uint32_t>().swap(entryBucket_);
}

}  // namespace gamut
