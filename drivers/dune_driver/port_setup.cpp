/*
 * Runs the port dialog's logic. It reads the model's stored host and asks through the given
 * callback. It then stores the edited host, or the stored one on Cancel, cut to 63 bytes. A failed
 * store is only logged, and the result is 0 either way.
 */
#include "drivers/dune_driver/port_setup.h"

#include "drivers/dune_driver/printer_address.h"
#include "foundation/log/debug_log.h"
#include "platform/byte_order.h"

namespace dune {

std::string EditedHost(std::string_view text) { return std::string(platform::cutAtCharBoundary(text, kMaxHostLength)); }

int RunPortSetup(std::string_view model, const AskHost& ask) {
  const std::string stored = ReadPrinterHost(model);
  const std::optional<std::string> edited = ask(stored);
  if (const platform::Status written = StorePrinterHost(model, EditedHost(edited.value_or(stored))); !written)
    LogPrintf("IOPortSetup: %s\n", written.error().c_str());
  return 0;
}

}  // namespace dune
