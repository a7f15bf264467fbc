// The plug-in's exports, the only symbols the library makes visible. The configuration
// exports work on the record they are given; the job exports work on the process's
// plug-in state. There is no ValidateDevmode nor GetPrintingMode: the workstation takes
// every stored record of the right length and shows no print-mode text, and a record
// that cannot be printed is refused when a job starts with it (SetPrinterMode).

#include <algorithm>
#include <span>
#include <string_view>

#include "drivers/driver_interface.h"
#include "drivers/properties/host_application.h"
#include "drivers/shared/belt_homing.h"
#include "drivers/tundra_driver/port_settings.h"
#include "drivers/tundra_driver/tundra_dialogs.h"
#include "drivers/tundra_driver/tundra_models.h"
#include "drivers/tundra_driver/tundra_plugin.h"
#include "foundation/log/debug_log.h"

#define TUNDRA_EXPORT __attribute__((visibility("default")))

extern "C" {

TUNDRA_EXPORT const PrinterListEntry* PrinterList = tundra::kModelTable;

TUNDRA_EXPORT int GetDevmodeLen(void) { return tundra::kRecordLength; }

TUNDRA_EXPORT void GetDefaultDevmode(const char* model, std::uint8_t* record) {
  if (record == nullptr) return;
  const tundra::RecordBytes defaults = tundra::DefaultRecord(model != nullptr ? model : "");
  std::copy(defaults.begin(), defaults.end(), record);
}

// The print server loads the plug-in without a user interface: there the dialogs answer
// as if cancelled.
TUNDRA_EXPORT int SetDevmode(std::uint8_t* record, const CalibrationListEntry* list, int listCount) {
  return EditSettingsOnHost(record, list, listCount, [record](std::span<const CalibrationListEntry> calibrations) {
    return tundra::EditSettings(std::span<std::uint8_t, tundra::kRecordLength>(record, tundra::kRecordLength), calibrations);
  });
}

// Only the MS Flat33 has a port to choose (its belt controller); every other model has none.
TUNDRA_EXPORT int IOPortSetup(const char* model, std::uint8_t*) {
  if (model == nullptr) return 0;
  const std::string_view name(model);
  if (name.find("Flat33") != std::string_view::npos) {
    if (HostShowsDialogs()) tundra::EditBeltPort(name);
    else LogPrintf("IOPortSetup: the host shows no dialogs\r\n");
    return 0;
  }
  if (platform::Status stored = driver_shared::StoreBeltPortNumber(name, 0); !stored)
    LogPrintf("IOPortSetup: %s\r\n", stored.error().c_str());
  return 0;
}

TUNDRA_EXPORT int GetDevCaps(const char* model) { return tundra::DevCapsFor(model != nullptr ? model : ""); }

TUNDRA_EXPORT int GetHeadsOrderFromDM(const std::uint8_t* record, std::uint8_t* order, int orderSize) {
  if (record == nullptr || order == nullptr || orderSize <= 0) return 0;
  std::copy_n(record + tundra::field::kHeadOrder, std::min(orderSize, tundra::kHeadPositions), order);
  return 1;
}

TUNDRA_EXPORT int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation) {
  return tundra::ProcessTundraPlugin().SetPrinterMode(record, separation);
}

TUNDRA_EXPORT int GetPrinterStatus(std::uint8_t* entry) { return tundra::ProcessTundraPlugin().GetPrinterStatus(entry); }

TUNDRA_EXPORT int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics) {
  return tundra::ProcessTundraPlugin().StartPrinterPage(originX, originY, width, height, statistics);
}

TUNDRA_EXPORT int SendPrinterLine(const std::uint8_t* row) { return tundra::ProcessTundraPlugin().SendPrinterLine(row); }

TUNDRA_EXPORT void SetUpdateQFunc(UpdateQFunc callback, std::uint8_t* entry) {
  tundra::ProcessTundraPlugin().SetUpdateQFunc(callback, entry);
}

TUNDRA_EXPORT int EndPrinterPage(void) { return tundra::ProcessTundraPlugin().EndPrinterPage(); }

TUNDRA_EXPORT int AbortPrinterJob(void) { return tundra::ProcessTundraPlugin().AbortPrinterJob(); }

TUNDRA_EXPORT int GetExtendedError(char* text, int textSize) {
  return tundra::ProcessTundraPlugin().GetExtendedError(text, textSize);
}

TUNDRA_EXPORT void GetHeadsOrder(std::uint8_t* inks, int inksSize) {
  tundra::ProcessTundraPlugin().GetHeadsOrder(inks, inksSize);
}

}  // extern "C"
