#pragma once
// The plug-in's dialogs as the exports run them on the host's application.

#include <cstdint>
#include <span>
#include <string>

#include "drivers/cobalt_driver/cobalt_models.h"
#include "foundation/records/calibration_list_entry.h"

class QWidget;

namespace cobalt {

// The settings dialog: 1 with the record rewritten on OK, 0 on Cancel.
int EditSettings(std::span<std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list);

// The port dialog of a model: the receiver's host, stored again on OK and on Cancel.
void EditReceiverHost(const std::string& model);

}  // namespace cobalt
