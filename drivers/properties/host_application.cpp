/*
 * Decides whether a plug-in may show its settings dialog and then runs it with the host's
 * calibrations. A host whose core application is not a QApplication gets Cancel (0) without `edit`
 * being called.
 */
#include "drivers/properties/host_application.h"

#include <QApplication>

#include "foundation/log/debug_log.h"

bool HostShowsDialogs() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

int EditSettingsOnHost(std::uint8_t* record, const CalibrationListEntry* list, int listCount,
                       const std::function<int(std::span<const CalibrationListEntry>)>& edit) {
  if (record == nullptr) return 0;
  if (!HostShowsDialogs()) {
    LogPrintf("SetDevmode: the host shows no dialogs\r\n");
    return 0;
  }
  // A null list or a count of zero or less becomes an empty span.
  const std::span<const CalibrationListEntry> calibrations =
      list != nullptr && listCount > 0 ? std::span(list, static_cast<std::size_t>(listCount))
                                       : std::span<const CalibrationListEntry>();
  return edit(calibrations);
}
