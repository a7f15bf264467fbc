#pragma once
// The plug-in's dialogs as the exports run them on the host's application: the settings
// dialog on a record, and the port dialog of the MS Flat33's belt controller.

#include <cstdint>
#include <span>
#include <string_view>

#include "drivers/tundra_driver/tundra_models.h"
#include "foundation/records/calibration_list_entry.h"

namespace tundra {

// The head count the printer reports through its status port, or 8 when it cannot be
// asked (switched off, not connected, printing to a file).
int ReportedHeadCount(std::string_view model);

// The settings dialog: 1 with the record rewritten on OK, 0 on Cancel (the record as it was).
int EditSettings(std::span<std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list);

// The belt port dialog with the stored port preselected; OK stores the chosen port.
void EditBeltPort(std::string_view model);

}  // namespace tundra
