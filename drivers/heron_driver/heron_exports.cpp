// The plug-in's exports, the only symbols the library makes visible. The configuration
// exports work on the record they are given; the job exports work on the process's
// plug-in state. The error text says why the plug-in refused a job's settings or page, or
// why a port file cannot grow; another write that failed gives none, and the job ends with
// the print server's "Connection lost" (the debug log says why).

#include <algorithm>
#include <span>

#include "drivers/driver_interface.h"
#include "drivers/heron_driver/heron_dialogs.h"
#include "drivers/heron_driver/heron_models.h"
#include "drivers/heron_driver/heron_plugin.h"
#include "drivers/heron_driver/port_setup.h"
#include "drivers/properties/host_application.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"

#define HERON_EXPORT __attribute__((visibility("default")))

extern "C" {

HERON_EXPORT const PrinterListEntry* PrinterList = heron::kModelTable;

HERON_EXPORT int GetDevmodeLen(void) { return heron::kRecordLength; }

HERON_EXPORT void GetDefaultDevmode(const char* model, std::uint8_t* record) {
  if (record == nullptr) return;
  const heron::RecordBytes defaults = heron::DefaultRecord(model != nullptr ? model : "");
  std::copy(defaults.begin(), defaults.end(), record);
}

HERON_EXPORT int GetDevCaps(const char*) { return heron::kDevCaps; }

// The print server loads the plug-in without a user interface: there the dialogs answer
// as if cancelled.
HERON_EXPORT int SetDevmode(std::uint8_t* record, const CalibrationListEntry* list, int listCount) {
  return EditSettingsOnHost(record, list, listCount, [record](std::span<const CalibrationListEntry> calibrations) {
    return heron::EditSettings(std::span<std::uint8_t, heron::kRecordLength>(record, heron::kRecordLength), calibrations);
  });
}

// The port settings belong to the model the record names.
HERON_EXPORT int IOPortSetup(const char* model, std::uint8_t* record) {
  const std::string name = record != nullptr
                               ? ConstDevmodeView(std::span<const std::uint8_t>(record, heron::kRecordLength)).modelName()
                               : std::string(model != nullptr ? model : "");
  if (!HostShowsDialogs()) {
    LogPrintf("IOPortSetup: the host shows no dialogs\r\n");
    return heron::RunPortSetup(name, {});
  }
  return heron::RunPortSetup(name, heron::AskPortSettingsInDialog);
}

HERON_EXPORT int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation) {
  return heron::ProcessHeronPlugin().SetPrinterMode(record, separation);
}

HERON_EXPORT int GetPrinterStatus(std::uint8_t* entry) { return heron::ProcessHeronPlugin().GetPrinterStatus(entry); }

HERON_EXPORT void SetJobType(int type) { heron::ProcessHeronPlugin().SetJobType(type); }

HERON_EXPORT int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics) {
  return heron::ProcessHeronPlugin().StartPrinterPage(originX, originY, width, height, statistics);
}

HERON_EXPORT int SendPrinterLine(const std::uint8_t* row) { return heron::ProcessHeronPlugin().SendPrinterLine(row); }

HERON_EXPORT void SetUpdateQFunc(UpdateQFunc, std::uint8_t* entry) { heron::ProcessHeronPlugin().SetUpdateQFunc(entry); }

HERON_EXPORT int EndPrinterPage(void) { return heron::ProcessHeronPlugin().EndPrinterPage(); }

HERON_EXPORT int AbortPrinterJob(void) { return heron::ProcessHeronPlugin().AbortPrinterJob(); }

HERON_EXPORT int GetExtendedError(char* text, int textSize) {
  return heron::ProcessHeronPlugin().GetExtendedError(text, textSize);
}

HERON_EXPORT void GetHeadsOrder(std::uint8_t* inks, int inksSize) {
  heron::ProcessHeronPlugin().GetHeadsOrder(inks, inksSize);
}

}  // extern "C"
