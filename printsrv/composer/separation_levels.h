#pragma once
// The levels a separation prints: image values are mapped through the pattern's level
// tables before they meet the thresholds. A pattern whose levels are spread evenly over
// 0..255 leaves the values as they are; any other maps each value to the output of the
// level whose input lies nearest to it (the first such level on a tie).

#include "printsrv/composer/image_tables.h"
#include "printsrv/patterns/pattern_record.h"

namespace composer {

// The pattern's level count, 1..256 (0 reads as 256).
int SeparationLevelCount(const PatternRecord& pattern);

// The remap of a pattern of at least two levels.
ByteTable SeparationLevelRemap(const PatternRecord& pattern);

}  // namespace composer
