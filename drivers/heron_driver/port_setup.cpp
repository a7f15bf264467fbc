/*
 * PortSetupModel edits a copy of one model's port settings for the dialog, and RunPortSetup reads
 * the stored settings, asks the operator and stores the result.
 */
#include "drivers/heron_driver/port_setup.h"

#include "foundation/log/debug_log.h"
#include "platform/byte_order.h"

namespace heron {

PortSetupModel::PortSetupModel(PortSettings settings) : settings_(std::move(settings)) {}

void PortSetupModel::ChooseParallel() {
  settings_.kind = kParallelPort;
  settings_.host.clear();
}

void PortSetupModel::ChooseNetwork() { settings_.kind = kNetworkPort; }

std::string PortSetupModel::EditHost(std::string_view text) {
  settings_.host = std::string(platform::cutAtCharBoundary(text, kMaxHostLength));
  return settings_.host;
}

int RunPortSetup(std::string_view model, const AskPortSettings& ask) {
  PortSettings settings = ReadPortSettings(model);
  // Without an ask function, or after Cancel, the read settings are written back unchanged.
  if (ask)
    if (std::optional<PortSettings> edited = ask(settings)) settings = *edited;
  // A store failure is only logged; the export still returns 0.
  if (platform::Status stored = WritePortSettings(model, settings); !stored)
    LogPrintf("IOPortSetup: %s\r\n", stored.error().c_str());
  return 0;
}

}  // namespace heron
