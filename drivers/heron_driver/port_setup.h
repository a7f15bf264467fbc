#pragma once
// The port dialog of heron_driver as plain logic: the parallel port, or the network with
// the printer's host name or IPv4 address (at most 63 bytes). Choosing the parallel port
// empties the host. The dialog edits a copy; what it ends with is stored under the model's
// name, unchanged after Cancel.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "drivers/heron_driver/heron_settings.h"

namespace heron {

class PortSetupModel {
 public:
  explicit PortSetupModel(PortSettings settings);

  void ChooseParallel();
  void ChooseNetwork();
  // The host as typed, cut at a character boundary to 63 bytes; the text to show.
  std::string EditHost(std::string_view text);

  const PortSettings& settings() const { return settings_; }

 private:
  PortSettings settings_;
};

// Asks the operator with the model's stored settings: the edited settings on OK, nothing
// on Cancel.
using AskPortSettings = std::function<std::optional<PortSettings>(const PortSettings&)>;

// Reads the model's port settings, asks, and stores what the dialog ended with (the stored
// settings again after Cancel). Returns 0, as the export does.
int RunPortSetup(std::string_view model, const AskPortSettings& ask);

}  // namespace heron
