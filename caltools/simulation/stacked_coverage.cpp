/*
 * Splits each ink amount between the two stacked drop levels around it, giving each ink position
 * its pixel share per level.
 */
#include "caltools/simulation/stacked_coverage.h"

#include <algorithm>
#include <cmath>

namespace simulation {

PatchCoverage StackedCoverage(std::span<const std::uint8_t> amounts, int dropLevels) {
  const int levels = std::clamp(dropLevels, 1, kDropLevels - 1);
  PatchCoverage coverage;
  coverage.inks.resize(amounts.size());
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    // Example with 3 levels: amount 100 reaches 1.18, giving 0.82 to level 1 and 0.18 to level 2;
    // amount 255 gives level 3 share 1.
    const double reached = amounts[i] * levels / 255.0;
    const int below = std::min(static_cast<int>(std::floor(reached)), levels);
    const double above = reached - below;
    auto& shares = coverage.inks[i].dropShare;
    if (below > 0) shares[static_cast<std::size_t>(below)] = 1.0 - above;
    if (above > 0) shares[static_cast<std::size_t>(below + 1)] = above;
  }
  return coverage;
}

}  // namespace simulation
