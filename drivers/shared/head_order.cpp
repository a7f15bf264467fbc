/*
 * Checks a record's channel count and head order before printing, and maps each head position to
 * the ink id of its channel; both read the channel count through ConstDevmodeView and the order as
 * one byte per position at the caller's offset.
 */
#include "drivers/shared/head_order.h"

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/shared/plugin_queue_texts.h"
#include "foundation/records/driver_devmode.h"

namespace driver_shared {

platform::Status CheckChannelsAndHeadOrder(std::span<const std::uint8_t> record, std::size_t headOrderOffset,
                                           int maxChannels) {
  const ConstDevmodeView head(record);
  const int channels = head.channelCount();
  if (channels < 1 || channels > maxChannels)
    return platform::Error{FillQueueText(kChannelCountText, {std::to_string(channels), std::to_string(maxChannels)})};
  if ((head.flags() & devmode::kFlagIdentityHeadOrder) != 0) return platform::Status::success();
  std::vector<bool> used(static_cast<std::size_t>(channels), false);
  for (int position = 0; position < channels; ++position) {
    const int channel = record[headOrderOffset + static_cast<std::size_t>(position)];
    // Each of the first channels positions must name a different channel below the count, so the
    // order is a permutation: with 3 channels, {2,0,1} passes and {0,0,1} fails at position 1.
    if (channel >= channels || used[static_cast<std::size_t>(channel)])
      return platform::Error{FillQueueText(kHeadOrderText, {std::to_string(channels)})};
    used[static_cast<std::size_t>(channel)] = true;
  }
  return platform::Status::success();
}

void CopyHeadInks(std::span<const std::uint8_t> record, std::size_t headOrderOffset, int maxPositions,
                  std::uint8_t* inks, int inksSize) {
  if (inks == nullptr || inksSize <= 0) return;
  // With 6 channels, maxPositions 4 and inksSize 8, four entries are written and the rest are left
  // untouched; a channel with no ink id slot gives 0.
  const int channels = std::clamp<int>(ConstDevmodeView(record).channelCount(), 0, maxPositions);
  for (int position = 0; position < std::min(channels, inksSize); ++position) {
    const std::uint8_t channel = record[headOrderOffset + static_cast<std::size_t>(position)];
    inks[position] = channel < devmode::kInkIdSlots ? record[devmode::kInkIdsOffset + channel] : 0;
  }
}

}  // namespace driver_shared
