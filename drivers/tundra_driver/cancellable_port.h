#pragma once
// A port backend whose data writes give up when the job is cancelled. The USB port layer
// sends again after time-outs, and waits for a FIFO's reader, until the printer has taken
// nothing for its stall limit, which can be minutes; a deleted job must not wait that long.
// Writes and drains of this backend therefore wait in short slices and, once the cancel
// flag is set, end as if the printer had cleared the data, which ends the layer's
// transfer at once. The layer then takes back what the port still holds (a FIFO's unread
// bytes) where the port can, so the printer never gets more of the page later; a page's
// end that finds nothing left counts the page whole, the printer having taken it all.

#include <atomic>
#include <chrono>
#include <memory>

#include "drivers/usb_port/usb_channels.h"

namespace tundra {

// `inner` finds and opens the printer; `cancel` is read by every write. A write notices
// the flag within `slice`.
std::unique_ptr<usbport::UsbPortBackend> MakeCancellableBackend(std::unique_ptr<usbport::UsbPortBackend> inner,
                                                               std::shared_ptr<const std::atomic<bool>> cancel,
                                                               std::chrono::milliseconds slice);

}  // namespace tundra
