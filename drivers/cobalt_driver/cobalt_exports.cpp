// The plug-in's exports, the only symbols the library makes visible. The configuration
// exports work on the record they are given; the job exports work on the process's
// plug-in state.

#include <algorithm>
#include <cstdio>
#include <span>

#include "drivers/cobalt_driver/cobalt_dialogs.h"
#include "drivers/cobalt_driver/cobalt_models.h"
#include "drivers/cobalt_driver/cobalt_plugin.h"
#include "drivers/driver_interface.h"
#include "drivers/properties/host_application.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"

// Gives the marked symbols default visibility, so they stay visible to the loader.
#define COBALT_EXPORT __attribute__((visibility("default")))

extern "C" {

// The host walks this table until the row whose number is 0.
COBALT_EXPORT const PrinterListEntry* PrinterList = cobalt::kModelTable;

COBALT_EXPORT int GetDevmodeLen(void) { return cobalt::kRecordLength; }

// A null record is ignored and a null model is treated as an empty name. All kRecordLength bytes
// are written, so the buffer must hold that many.
COBALT_EXPORT void GetDefaultDevmode(const char* model, std::uint8_t* record) {
  if (record == nullptr) return;
  const cobalt::RecordBytes defaults = cobalt::DefaultRecord(model != nullptr ? model : "");
  std::copy(defaults.begin(), defaults.end(), record);
}

// The print server loads the plug-in without a user interface: there the dialogs answer
// as if cancelled.
COBALT_EXPORT int SetDevmode(std::uint8_t* record, const CalibrationListEntry* list, int listCount) {
  // The lambda views the caller's buffer as exactly kRecordLength bytes, so the dialog edits it in
  // place.
  return EditSettingsOnHost(record, list, listCount, [record](std::span<const CalibrationListEntry> calibrations) {
    return cobalt::EditSettings(std::span<std::uint8_t, cobalt::kRecordLength>(record, cobalt::kRecordLength),
                                calibrations);
  });
}

// With no model there is nothing to edit. The result is 0 whether a dialog ran or not.
COBALT_EXPORT int IOPortSetup(const char* model, std::uint8_t*) {
  if (model == nullptr) return 0;
  if (HostShowsDialogs()) cobalt::EditReceiverHost(model);
  else LogPrintf("IOPortSetup: the host shows no dialogs\r\n");
  return 0;
}

// The same value DefaultRecord stores at the capabilities offset.
COBALT_EXPORT int GetDevCaps(const char*) { return 6; }

COBALT_EXPORT void GetPrintingMode(char* text, const std::uint8_t* record, int textSize) {
  if (text == nullptr || record == nullptr || textSize <= 0) return;
  const ConstDevmodeView settings{std::span<const std::uint8_t>(record, cobalt::kRecordLength)};
  // snprintf truncates the text to textSize bytes, terminator included.
  std::snprintf(text, static_cast<std::size_t>(textSize), "%s - Resolution %dx%d dpi", settings.modelName().c_str(),
                settings.horizontalResolution(), settings.verticalResolution());
}

COBALT_EXPORT int GetHeadsOrderFromDM(const std::uint8_t* record, std::uint8_t* order, int orderSize) {
  if (record == nullptr || order == nullptr || orderSize <= 0) return 0;
  // Copies min(orderSize, kChannels) head-order bytes: with orderSize 2, only the first two
  // channels' positions.
  std::copy_n(record + cobalt::field::kHeadOrder, std::min(orderSize, cobalt::kChannels), order);
  return 1;
}

COBALT_EXPORT int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation) {
  // This export and the ones after it forward to the process's one plug-in object, which holds the
  // job state between calls.
  return cobalt::ProcessCobaltPlugin().SetPrinterMode(record, separation);
}

COBALT_EXPORT int GetPrinterStatus(std::uint8_t* entry) { return cobalt::ProcessCobaltPlugin().GetPrinterStatus(entry); }

COBALT_EXPORT int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics) {
  return cobalt::ProcessCobaltPlugin().StartPrinterPage(originX, originY, width, height, statistics);
}

COBALT_EXPORT int SendPrinterLine(const std::uint8_t* row) { return cobalt::ProcessCobaltPlugin().SendPrinterLine(row); }

COBALT_EXPORT int EndPrinterPage(void) { return cobalt::ProcessCobaltPlugin().EndPrinterPage(); }

COBALT_EXPORT int AbortPrinterJob(void) { return cobalt::ProcessCobaltPlugin().AbortPrinterJob(); }

COBALT_EXPORT int GetExtendedError(char* text, int textSize) {
  return cobalt::ProcessCobaltPlugin().GetExtendedError(text, textSize);
}

COBALT_EXPORT void GetHeadsOrder(std::uint8_t* inks, int inksSize) {
  cobalt::ProcessCobaltPlugin().GetHeadsOrder(inks, inksSize);
}

}  // extern "C"
