// The plug-in's exports, the only symbols the library makes visible. The configuration
// exports work on the record they are given; the job exports work on the process's
// plug-in state. quill_driver has no port dialog and no capability export: the
// workstation takes its defaults for both.

#include <algorithm>
#include <span>
#include <string_view>

#include "drivers/driver_interface.h"
#include "drivers/properties/host_application.h"
#include "drivers/quill_driver/quill_dialogs.h"
#include "drivers/quill_driver/quill_models.h"
#include "drivers/quill_driver/quill_plugin.h"
#include "foundation/log/debug_log.h"

#define QUILL_EXPORT __attribute__((visibility("default")))

extern "C" {

QUILL_EXPORT const PrinterListEntry* PrinterList = quill::kModelTable;

QUILL_EXPORT int GetDevmodeLen(void) { return quill::kRecordLength; }

QUILL_EXPORT void GetDefaultDevmode(const char* model, std::uint8_t* record) {
  if (record == nullptr) return;
  const quill::RecordBytes defaults = quill::DefaultRecord(model != nullptr ? model : "");
  std::copy(defaults.begin(), defaults.end(), record);
}

// The print server loads the plug-in without a user interface: there the dialog answers
// as if cancelled.
QUILL_EXPORT int SetDevmode(std::uint8_t* record, const CalibrationListEntry* list, int listCount) {
  return EditSettingsOnHost(record, list, listCount, [record](std::span<const CalibrationListEntry> calibrations) {
    return quill::EditSettings(std::span<std::uint8_t, quill::kRecordLength>(record, quill::kRecordLength), calibrations);
  });
}

QUILL_EXPORT int ValidateDevmode(std::uint8_t* record, int* length) {
  if (record == nullptr) return 0;
  if (!quill::ConvertOlderRecord(std::span<std::uint8_t, quill::kRecordLength>(record, quill::kRecordLength)))
    return 0;
  if (length != nullptr) *length = quill::kRecordLength;
  return 1;
}

QUILL_EXPORT int GetHeadsOrderFromDM(const std::uint8_t* record, std::uint8_t* order, int orderSize) {
  if (record == nullptr || order == nullptr || orderSize <= 0) return 0;
  std::copy_n(record + quill::field::kHeadOrder, std::min(orderSize, quill::kHeadPositions), order);
  return 1;
}

QUILL_EXPORT int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation) {
  return quill::ProcessQuillPlugin().SetPrinterMode(record, separation);
}

QUILL_EXPORT int GetPrinterStatus(std::uint8_t* entry) { return quill::ProcessQuillPlugin().GetPrinterStatus(entry); }

QUILL_EXPORT int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics) {
  return quill::ProcessQuillPlugin().StartPrinterPage(originX, originY, width, height, statistics);
}

QUILL_EXPORT int SendPrinterLine(const std::uint8_t* row) { return quill::ProcessQuillPlugin().SendPrinterLine(row); }

QUILL_EXPORT int GetLineNumber(void) { return quill::ProcessQuillPlugin().GetLineNumber(); }

QUILL_EXPORT int EndPrinterPage(void) { return quill::ProcessQuillPlugin().EndPrinterPage(); }

QUILL_EXPORT int AbortPrinterJob(void) { return quill::ProcessQuillPlugin().AbortPrinterJob(); }

QUILL_EXPORT int GetExtendedError(char* text, int textSize) {
  return quill::ProcessQuillPlugin().GetExtendedError(text, textSize);
}

QUILL_EXPORT void GetHeadsOrder(std::uint8_t* inks, int inksSize) {
  quill::ProcessQuillPlugin().GetHeadsOrder(inks, inksSize);
}

}  // extern "C"
