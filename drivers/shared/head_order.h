#pragma once
// The head order of a settings record: for each head position, the channel printed there.
// Every plug-in checks it before it prints and reports the ink each head printed.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/result.h"

namespace driver_shared {

// Whether the record's channel count is 1 to `maxChannels` and its head order (at
// `headOrderOffset`) puts each channel on one of the first positions exactly once; a
// record whose flags ask for the identity order passes whatever its order holds. The
// error is one line for the queue record.
platform::Status CheckChannelsAndHeadOrder(std::span<const std::uint8_t> record, std::size_t headOrderOffset,
                                           int maxChannels);

// For each head position below the record's channel count (at most `maxPositions`), the
// ink id of the channel printed there.
void CopyHeadInks(std::span<const std::uint8_t> record, std::size_t headOrderOffset, int maxPositions,
                  std::uint8_t* inks, int inksSize);

}  // namespace driver_shared
