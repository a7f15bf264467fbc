#pragma once
// The plug-in's settings dialog as the export runs it on the host's application.

#include <cstdint>
#include <span>

#include "drivers/quill_driver/quill_models.h"
#include "foundation/records/calibration_list_entry.h"

namespace quill {

// 1 with the record rewritten on OK, 0 on Cancel (the record as it was).
int EditSettings(std::span<std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list);

}  // namespace quill
