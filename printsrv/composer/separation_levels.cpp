/*
 * Builds the byte remap a separation applies before the thresholds. It gives the identity when the
 * level outputs match an even spread, and otherwise the output of the nearest level input for each
 * value.
 */
#include "printsrv/composer/separation_levels.h"

#include <algorithm>
#include <cstdlib>

namespace composer {

int SeparationLevelCount(const PatternRecord& pattern) {
  return pattern.levelCount == 0 ? 256 : std::min<int>(pattern.levelCount, 256);
}

ByteTable SeparationLevelRemap(const PatternRecord& pattern) {
  const int levels = SeparationLevelCount(pattern);
  bool even = true;
  for (int i = 0; i < levels && even; ++i)
    even = pattern.levelOutput[static_cast<std::size_t>(i)] == i * 255 / (levels - 1);
  if (even) return IdentityTable();

  ByteTable remap{};
  for (int value = 0; value < 256; ++value) {
    int nearest = 0;
    for (int i = 1; i < levels; ++i) {
      if (std::abs(pattern.levelInput[static_cast<std::size_t>(i)] - value) <
          std::abs(pattern.levelInput[static_cast<std::size_t>(nearest)] - value)) {
        nearest = i;
      }
    }
    remap[static_cast<std::size_t>(value)] = pattern.levelOutput[static_cast<std::size_t>(nearest)];
  }
  return remap;
}

}  // namespace composer
