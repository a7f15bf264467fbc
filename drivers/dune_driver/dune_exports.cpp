// The plug-in's exports, the only symbols the library makes visible. The configuration
// exports work on the record they are given; the job exports work on the process's
// plug-in state.

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "drivers/driver_interface.h"
#include "drivers/dune_driver/dune_dialogs.h"
#include "drivers/dune_driver/dune_models.h"
#include "drivers/dune_driver/dune_plugin.h"
#include "drivers/dune_driver/port_setup.h"
#include "drivers/properties/host_application.h"
#include "foundation/log/debug_log.h"

// Gives each marked symbol default visibility under GCC and Clang, so the host can find it by
// name.
#define DUNE_EXPORT __attribute__((visibility("default")))

extern "C" {

// The host reads the table up to its entry of group 0; it holds the one model.
DUNE_EXPORT const PrinterListEntry* PrinterList = dune::kModelTable;

// The host needs this length to allocate the 668-byte record that the other exports read and
// write.
DUNE_EXPORT int GetDevmodeLen(void) { return dune::kRecordLength; }

DUNE_EXPORT void GetDefaultDevmode(const char* model, std::uint8_t* record) {
  // A null record is ignored; otherwise exactly kRecordLength bytes are written, so the buffer
  // must be at least that long.
  if (record == nullptr) return;
  // A null model name is treated as an empty one; the defaults differ only in the name.
  const dune::RecordBytes defaults = dune::DefaultRecord(model != nullptr ? model : "");
  std::copy(defaults.begin(), defaults.end(), record);
}

// The print server loads the plug-in without a user interface: there the dialogs answer
// as if cancelled.
DUNE_EXPORT int SetDevmode(std::uint8_t* record, const CalibrationListEntry* list, int listCount) {
  // A null record answers 0, the same as Cancel, and no dialog opens.
  if (record == nullptr) return 0;
  if (!HostShowsDialogs()) {
    LogPrintf("SetDevmode: the host shows no dialogs\r\n");
    return 0;
  }
  // A null list or a count of zero or less gives an empty calibration list rather than an error.
  const std::span<const CalibrationListEntry> calibrations =
      list != nullptr && listCount > 0 ? std::span(list, static_cast<std::size_t>(listCount))
                                       : std::span<const CalibrationListEntry>();
  // The record is taken to be kRecordLength bytes long; EditSettings returns 1 on OK and 0 on
  // Cancel.
  return dune::EditSettings(std::span<std::uint8_t, dune::kRecordLength>(record, dune::kRecordLength), calibrations);
}

// The second argument is ignored; only the model name is used to find and store the port setting.
DUNE_EXPORT int IOPortSetup(const char* model, std::uint8_t*) {
  if (model == nullptr) return 0;
  if (!HostShowsDialogs()) {
    LogPrintf("IOPortSetup: the host shows no dialogs\r\n");
    return 0;
  }
  return dune::RunPortSetup(model, dune::AskHostInDialog);
}

DUNE_EXPORT int GetDevCaps(const char*) { return dune::kCapabilities; }

DUNE_EXPORT void GetPrintingMode(char* text, const std::uint8_t* record, int textSize) {
  // With no room for even the terminator nothing is written.
  if (text == nullptr || textSize <= 0) return;
  // A null record yields an empty string, so the caller still gets a terminated text.
  const std::string mode =
      record != nullptr ? dune::PrintingModeText(std::span<const std::uint8_t, dune::kRecordLength>(
                              record, dune::kRecordLength))
                        : std::string();
  // One byte is kept for the terminator: with textSize 4, "A Error diffusion" comes out as "A E".
  const std::size_t length = std::min(mode.size(), static_cast<std::size_t>(textSize) - 1);
  std::memcpy(text, mode.data(), length);
  text[length] = '\0';
}

DUNE_EXPORT int GetHeadsOrderFromDM(const std::uint8_t* record, std::uint8_t* order, int orderSize) {
  if (record == nullptr || order == nullptr || orderSize <= 0) return 0;
  // At most 16 positions are copied; with orderSize 10, positions 0 to 7 come from offsets 148 to
  // 155 and positions 8 and 9 from offsets 160 and 161.
  for (int position = 0; position < std::min(orderSize, dune::kHeadPositions); ++position)
    order[position] = record[dune::HeadOrderOffset(position)];
  return 1;
}

DUNE_EXPORT int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation) {
  // All job exports forward to the one plug-in object that ProcessDunePlugin creates on first use,
  // so their calls share its job state.
  return dune::ProcessDunePlugin().SetPrinterMode(record, separation);
}

DUNE_EXPORT void SetJobLenght(int lengthLow, int lengthHigh) {
  // The length arrives as two 32-bit halves, which the plug-in joins into one 64-bit value.
  dune::ProcessDunePlugin().SetJobLenght(lengthLow, lengthHigh);
}

DUNE_EXPORT void SetPreviewMemoryHandle(const std::uint8_t* rgb, int width, int height) {
  dune::ProcessDunePlugin().SetPreviewMemoryHandle(rgb, width, height);
}

DUNE_EXPORT int SupportSimpleLayout(void) { return 1; }

DUNE_EXPORT int GetPrinterStatus(std::uint8_t* entry) { return dune::ProcessDunePlugin().GetPrinterStatus(entry); }

DUNE_EXPORT int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics) {
  return dune::ProcessDunePlugin().StartPrinterPage(originX, originY, width, height, statistics);
}

DUNE_EXPORT int SendPrinterLine(const std::uint8_t* row) { return dune::ProcessDunePlugin().SendPrinterLine(row); }

DUNE_EXPORT int EndPrinterPage(void) { return dune::ProcessDunePlugin().EndPrinterPage(); }

DUNE_EXPORT int AbortPrinterJob(void) { return dune::ProcessDunePlugin().AbortPrinterJob(); }

DUNE_EXPORT int GetExtendedError(char* text, int textSize) {
  return dune::ProcessDunePlugin().GetExtendedError(text, textSize);
}

DUNE_EXPORT void GetHeadsOrder(std::uint8_t* inks, int inksSize) {
  dune::ProcessDunePlugin().GetHeadsOrder(inks, inksSize);
}

}  // extern "C"
