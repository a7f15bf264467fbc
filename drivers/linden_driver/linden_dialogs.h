#pragma once
// The plug-in's dialogs as the exports run them on the host's application.

#include <cstdint>
#include <span>
#include <string_view>

#include "drivers/linden_driver/linden_models.h"
#include "foundation/records/calibration_list_entry.h"

namespace linden {

// The settings dialog: 1 with the record rewritten on OK, 0 on Cancel.
int EditSettings(std::span<std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list);

// The belt port dialog of a model with a belt, with the stored port preselected; the
// port is stored again on OK and on Cancel (then unchanged).
void EditBeltPort(std::string_view model);

}  // namespace linden
