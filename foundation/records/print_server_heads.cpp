#include "foundation/records/print_server_heads.h"

#include "foundation/records/queue_entry.h"

bool PrintServerTakes(std::uint8_t status) {
  switch (status) {
    case kQueueQueued:
    case kQueuePrinting:
    case kQueueDeleteRequested:
    case kQueuePrinterNotReady:
    case kQueueCreatingPreview:
      return true;
    default:
      return false;
  }
}

bool PageBegun(const QueueEntry& head) {
  return head.currentLine > 0 && head.rasterHeight > 0 &&
         head.totalLines == static_cast<std::uint32_t>(head.rasterHeight);
}
