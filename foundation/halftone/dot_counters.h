#pragma once
// The driver's dot counters: per ink channel and drop level, the number of dots printed,
// kept in a job's DotStatistics block (the 2088 bytes at offset 232 of its queue record,
// see foundation/records/queue_entry.h) so that the print server can report the ink used.
// The block is written field by field, little-endian, at the offsets of its record.
//
// One block is current per process at a time; it starts as a block of the module's own.
// The functions are called from the driver's line thread only.

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/halftone/halftone_kernels.h"
#include "foundation/records/queue_entry.h"
#include "platform/result.h"

// Makes `statistics` (DotStatistics::kSize bytes; empty: the module's own block) the
// current block and declares its drop levels: the level count, a drop size of 0 for
// level 0 and the low 16 bits of each size in `dropSizes` for levels 1..n. The counters
// are left as they are (the queue record starts zeroed). Refused, with nothing changed,
// for a level count outside 1..15, fewer sizes than levels, or a block of another size.
// The caller keeps the block alive while it is current.
platform::Status InitDotCounters(std::span<std::uint8_t> statistics, int levelCount, std::span<const int> dropSizes);

// Adds counts[1..n] of one line (n = the current level count) to the 64-bit counters of
// `channel` (0..15) in the current block; counts[0] is ignored and the counts are taken as
// signed. A channel outside 0..15 adds nothing.
void AddDotCounts(int channel, const LevelCounts& counts);

namespace platform {

// Makes the module's own block current again, zeroed, with no levels declared.
void resetDotCountersForTesting();

// The module's own block, for tests.
std::span<const std::uint8_t> builtInDotStatisticsForTesting();

}  // namespace platform
