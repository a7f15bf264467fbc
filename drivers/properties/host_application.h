#pragma once
// Plug-ins show their dialogs on the host's QApplication and never create one. The print
// server loads the same plug-ins without a user interface; there a dialog cannot be shown.

#include <cstdint>
#include <functional>
#include <span>

#include "foundation/records/calibration_list_entry.h"

// Whether the host runs a QApplication, so that a plug-in may show a dialog.
bool HostShowsDialogs();

// The body of a plug-in's SetDevmode: `edit` runs the settings dialog on the record with
// the host's calibrations (null and 0 when there are none) and gives 1 for OK, 0 for
// Cancel. Without a record, or where the host shows no dialogs (with a log line), the
// answer is Cancel.
int EditSettingsOnHost(std::uint8_t* record, const CalibrationListEntry* list, int listCount,
                       const std::function<int(std::span<const CalibrationListEntry>)>& edit);
