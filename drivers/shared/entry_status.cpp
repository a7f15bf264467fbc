#include "drivers/shared/entry_status.h"

#include <span>

#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"

namespace driver_shared {

void WriteEntryStatus(std::uint8_t* entry, std::string_view text, std::uint8_t status) {
  constexpr std::size_t kStatusTextOffset = 100;
  constexpr std::size_t kStatusOffset = 180;
  if (entry == nullptr) return;
  std::span<std::uint8_t> record(entry, QueueEntry::kSize);
  platform::storeFixedText(record, kStatusTextOffset, QueueEntry::kStatusTextWidth, text);
  record[kStatusOffset] = status;
}

}  // namespace driver_shared
