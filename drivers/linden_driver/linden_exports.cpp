// The plug-in's exports, the only symbols the library makes visible. The configuration
// exports work on the record they are given; the job exports work on the process's
// plug-in state. The error text says why the plug-in refused a job's lines.

#include <algorithm>
#include <span>
#include <string_view>

#include "drivers/driver_interface.h"
#include "drivers/linden_driver/linden_dialogs.h"
#include "drivers/linden_driver/linden_models.h"
#include "drivers/linden_driver/linden_plugin.h"
#include "drivers/properties/host_application.h"
#include "drivers/shared/belt_homing.h"
#include "foundation/log/debug_log.h"

#define LINDEN_EXPORT __attribute__((visibility("default")))

extern "C" {

LINDEN_EXPORT const PrinterListEntry* PrinterList = linden::kModelTable;

LINDEN_EXPORT int GetDevmodeLen(void) { return linden::kRecordLength; }

LINDEN_EXPORT void GetDefaultDevmode(const char* model, std::uint8_t* record) {
  if (record == nullptr) return;
  const linden::RecordBytes defaults = linden::DefaultRecord(model != nullptr ? model : "");
  std::copy(defaults.begin(), defaults.end(), record);
}

LINDEN_EXPORT int GetDevCaps(const char* model) {
  constexpr int kCapabilities = 0x2;
  constexpr int kPrintsCopies = 0x20;
  if (model == nullptr) return kCapabilities;
  return driver_shared::BeltPortNumber(model) != 0 ? kCapabilities | kPrintsCopies : kCapabilities;
}

// The print server loads the plug-in without a user interface: there the dialogs answer
// as if cancelled.
LINDEN_EXPORT int SetDevmode(std::uint8_t* record, const CalibrationListEntry* list, int listCount) {
  return EditSettingsOnHost(record, list, listCount, [record](std::span<const CalibrationListEntry> calibrations) {
    return linden::EditSettings(std::span<std::uint8_t, linden::kRecordLength>(record, linden::kRecordLength), calibrations);
  });
}

// Only a model with a belt has a port to choose; every other model has none.
LINDEN_EXPORT int IOPortSetup(const char* model, std::uint8_t*) {
  if (model == nullptr) return 0;
  const std::string_view name(model);
  if (!linden::HasBelt(name)) {
    if (platform::Status stored = driver_shared::StoreBeltPortNumber(name, 0); !stored)
      LogPrintf("IOPortSetup: %s\r\n", stored.error().c_str());
    return 0;
  }
  if (HostShowsDialogs()) linden::EditBeltPort(name);
  else LogPrintf("IOPortSetup: the host shows no dialogs\r\n");
  return 0;
}

LINDEN_EXPORT int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation) {
  return linden::ProcessLindenPlugin().SetPrinterMode(record, separation);
}

LINDEN_EXPORT void SetUpdateQFunc(UpdateQFunc callback, std::uint8_t* entry) {
  linden::ProcessLindenPlugin().SetUpdateQFunc(callback, entry);
}

LINDEN_EXPORT int GetPrinterStatus(std::uint8_t* entry) { return linden::ProcessLindenPlugin().GetPrinterStatus(entry); }

LINDEN_EXPORT int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics) {
  return linden::ProcessLindenPlugin().StartPrinterPage(originX, originY, width, height, statistics);
}

LINDEN_EXPORT int SendPrinterLine(const std::uint8_t* row) { return linden::ProcessLindenPlugin().SendPrinterLine(row); }

LINDEN_EXPORT int EndPrinterPage(void) { return linden::ProcessLindenPlugin().EndPrinterPage(); }

LINDEN_EXPORT int AbortPrinterJob(void) { return linden::ProcessLindenPlugin().AbortPrinterJob(); }

LINDEN_EXPORT int GetExtendedError(char* text, int textSize) {
  return linden::ProcessLindenPlugin().GetExtendedError(text, textSize);
}

LINDEN_EXPORT void GetHeadsOrder(std::uint8_t* inks, int inksSize) {
  linden::ProcessLindenPlugin().GetHeadsOrder(inks, inksSize);
}

}  // extern "C"
