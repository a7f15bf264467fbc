/*
 * Asks the printer's status over the USB status port and, between copies of a job on a model with
 * a belt, waits for the printer to come ready before bringing the belt home. Both functions open
 * the status port in flavour A and close it again before they return, so no port stays open
 * between calls. HandleCopies reads the copy count and the current copy index from the queue
 * entry, and it writes to the entry only when the port fails to open.
 */
#include "drivers/tundra_driver/printer_status.h"

#include <span>
#include <thread>

#include "drivers/shared/entry_status.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"

namespace tundra {
namespace {

using driver_shared::WriteEntryStatus;

// Both bytes are read as signed 8-bit values, so a stored 128 or more counts as negative, and a
// copy count like that skips the copy handling.
constexpr std::size_t kCopiesOffset = 181;
constexpr std::size_t kCopyIndexOffset = 182;

}  // namespace

PrinterStatus AskPrinterStatus(UsbPort& port) {
  PrinterStatus status;
  if (!port.OpenStatusPort(UsbFlavour::A)) {
    port.GetUsbError(status.text);
    return status;
  }
  status.reached = true;
  // This is reached only after a successful open; when the open fails, code stays -1 and headCount
  // stays 0.
  status.code = port.QueryPrinterStatus(status.text, &status.headCount);
  port.CloseStatusPort();
  return status;
}

CopyOutcome HandleCopies(UsbPort& port, std::string_view model, std::uint8_t* entry, const CopyTimings& timings,
                         const driver_shared::BeltTimings& beltTimings) {
  // The last copy needs neither the wait nor the belt: nothing follows it.
  const int copies = entry != nullptr ? static_cast<std::int8_t>(entry[kCopiesOffset]) : 0;
  const int copyIndex = entry != nullptr ? static_cast<std::int8_t>(entry[kCopyIndexOffset]) : 0;
  // Example: with copies 3 and copyIndex 1, 1 < 2, so the belt is handled; copyIndex 2 is the last
  // copy and returns NotNeeded. A null entry gives copies 0 and also returns here, so
  // WriteEntryStatus below never receives a null entry.
  if (copies <= 0 || copyIndex >= copies - 1) return CopyOutcome::NotNeeded;

  LogPrintf("=== MultipleCopies\r\n");
  std::this_thread::sleep_for(timings.startPause);
  if (!port.OpenStatusPort(UsbFlavour::A)) {
    std::string text;
    port.GetUsbError(text);
    WriteEntryStatus(entry, text, kQueuePrinterNotReady);
    return CopyOutcome::NoStatusPort;
  }
  bool ready = false;
  // With the default timings this asks up to 120 times, 3 s apart, which is about six minutes
  // after the 20 s start pause; the loop stops at the first answer equal to kPrinterReady.
  for (int query = 0; query < timings.statusQueries && !ready; ++query) {
    std::string text;
    ready = port.QueryPrinterStatus(text) == kPrinterReady;
    if (!ready) {
      LogPrintf("Sleep (3000). Status: %s\r\n", text.c_str());
      std::this_thread::sleep_for(timings.statusInterval);
    }
  }
  // The port is closed on both outcomes, before the belt moves or the timeout is reported.
  port.CloseStatusPort();
  if (!ready) {
    LogPrintf("=== MultipleCopies: STATUS TIMEOUT ERROR!\r\n");
    return CopyOutcome::StatusTimeout;
  }
  driver_shared::MoveBeltToHomePosition(model, copies, copyIndex, driver_shared::BeltController::kStateFirst,
                                        beltTimings);
  return CopyOutcome::BeltHandled;
}

}  // namespace tundra
