/*
 * Finds the driver plug-in that names a given printer and keeps its library loaded, holding the
 * resolved exports in slots. LoadPrinterDriver scans the folder's driver files and binds the first
 * loadable one whose model names include the printer. The wrappers then forward calls through
 * those slots. The required exports assert that a plug-in is bound. The optional exports report
 * through their result whether the export exists.
 */
#include "printsrv/driver_host.h"

#include <array>
#include <cassert>
#include <utility>
#include <vector>

#include "foundation/log/debug_log.h"
#include "foundation/system/system_folders.h"
#include "platform/paths.h"
#include "printsrv/server_queue_texts.h"

namespace {

// Looks up an export; a required one that is missing names itself in `missing`.
template <class Function>
void Lookup(const driverplugin::DriverLibrary& library, const char* name, Function& slot, bool required,
            std::string& missing) {
  slot = library.function<Function>(name);
  // Only the first missing required export is recorded, so the error names that one.
  if (slot == nullptr && required && missing.empty()) missing = name;
}

}  // namespace

// Default options: an empty folder, which selects the system program folder.
DriverHost::DriverHost() : DriverHost(Options{}) {}

DriverHost::DriverHost(Options options)
    : folder_(options.programFolder.empty() ? GetSystemFolder(kProgramFolderKind) : std::move(options.programFolder)) {}

platform::Result<DriverHost::Slots> DriverHost::Bind(const driverplugin::DriverLibrary& library) {
  Slots slots;
  std::string missing;
  // Every lookup runs even after a miss; the first required export missing in this order is the
  // one reported.
  Lookup(library, "SetPrinterMode", slots.setPrinterMode, true, missing);
  Lookup(library, "GetPrinterStatus", slots.getPrinterStatus, true, missing);
  Lookup(library, "StartPrinterPage", slots.startPrinterPage, true, missing);
  Lookup(library, "SendPrinterLine", slots.sendPrinterLine, true, missing);
  Lookup(library, "EndPrinterPage", slots.endPrinterPage, true, missing);
  Lookup(library, "AbortPrinterJob", slots.abortPrinterJob, true, missing);
  Lookup(library, "SetUpdateQFunc", slots.setUpdateQFunc, false, missing);
  Lookup(library, "GetLineNumber", slots.getLineNumber, false, missing);
  Lookup(library, "GetExtendedError", slots.getExtendedError, false, missing);
  Lookup(library, "GetHeadsOrder", slots.getHeadsOrder, false, missing);
  Lookup(library, "SetJobType", slots.setJobType, false, missing);
  Lookup(library, "SetJobLenght", slots.setJobLenght, false, missing);
  Lookup(library, "SetPreviewMemoryHandle", slots.setPreviewMemoryHandle, false, missing);
  Lookup(library, "SupportSimpleLayout", slots.supportSimpleLayout, false, missing);
  Lookup(library, "GetDevmodeLen", slots.getDevmodeLen, true, missing);
  if (!missing.empty()) return platform::Error{"lacks the export " + missing};
  return slots;
}

int DriverHost::LoadPrinterDriver(std::string_view printerName) {
  // A host that is already bound does not scan again and reports 0.
  if (bound()) return 0;
  for (const std::string& file : driverplugin::ListDriverFiles(folder_)) {
    auto library = driverplugin::DriverLibrary::open(platform::joinPath(folder_, file));
    if (!library.ok()) {
      LogPrintf("Driver %s skipped: %s\n", file.c_str(), library.error().c_str());
      continue;
    }
    auto names = driverplugin::ReadModelNames(*library);
    // A file whose model names cannot be read is skipped without a log line.
    if (!names) continue;
    bool named = false;
    // Names are compared exactly, byte for byte.
    for (const std::string& name : *names) named = named || name == printerName;
    if (!named) continue;
    auto slots = Bind(*library);
    if (!slots.ok()) {
      LogPrintf("Driver %s names the printer but %s: not used\n", file.c_str(), slots.error().c_str());
      continue;
    }
    // Moving the library into the member keeps it loaded for the life of the host, so the copied
    // slots stay valid.
    library_ = std::move(*library);
    slots_ = *slots;
    driverFile_ = file;
    return 1;
  }
  return 0;
}

platform::Status DriverHost::SetPrinterMode(std::span<const std::uint8_t> record, ColorSepData* separation) {
  assert(bound());
  // A negative length from the plug-in is refused like a mismatch, before the record is handed
  // over.
  int length = slots_.getDevmodeLen();
  if (length < 0 || record.size() != static_cast<std::size_t>(length))
    return platform::Error{FillQueueText(kSettingsRecordSizeText,
                                         {std::to_string(record.size()), driverFile_, std::to_string(length)})};
  // The plug-in's call gives no result, so success only means the length check passed.
  slots_.setPrinterMode(record.data(), separation);
  return platform::Status::success();
}

int DriverHost::GetPrinterStatus(std::span<std::uint8_t, QueueEntry::kSize> entry) {
  assert(bound());
  return slots_.getPrinterStatus(entry.data());
}

int DriverHost::StartPrinterPage(int originX, int originY, int width, int height,
                                 std::span<std::uint8_t, QueueEntry::kSize> entry) {
  assert(bound());
  // The plug-in receives a pointer into the entry at its statistics block rather than the start of
  // the entry.
  return slots_.startPrinterPage(originX, originY, width, height, entry.data() + driverplugin::kEntryStatisticsOffset);
}

int DriverHost::SendPrinterLine(const std::uint8_t* row) {
  assert(bound());
  return slots_.sendPrinterLine(row);
}

int DriverHost::EndPrinterPage() {
  assert(bound());
  return slots_.endPrinterPage();
}

int DriverHost::AbortPrinterJob() {
  assert(bound());
  return slots_.abortPrinterJob();
}

bool DriverHost::SetJobLenght(std::int64_t length) {
  if (slots_.setJobLenght == nullptr) return false;
  // The 64-bit length is passed as two 32-bit halves, low half first. Example: 0x100000005 passes
  // 5 and 1. A negative length passes its two's-complement bits.
  auto bits = static_cast<std::uint64_t>(length);
  slots_.setJobLenght(static_cast<int>(static_cast<std::uint32_t>(bits)),
                      static_cast<int>(static_cast<std::uint32_t>(bits >> 32)));
  return true;
}

bool DriverHost::SetPreviewMemoryHandle(std::span<const std::uint8_t> rgb, int width, int height) {
  if (slots_.setPreviewMemoryHandle == nullptr) return false;
  assert(width >= 0 && height >= 0 && rgb.size() >= std::size_t(width) * std::size_t(height) * 3);
  slots_.setPreviewMemoryHandle(rgb.data(), width, height);
  return true;
}

bool DriverHost::SetJobType(int type) {
  if (slots_.setJobType == nullptr) return false;
  slots_.setJobType(type);
  return true;
}

bool DriverHost::SetUpdateQFunc(UpdateQFunc callback, std::span<std::uint8_t, QueueEntry::kSize> entry) {
  if (slots_.setUpdateQFunc == nullptr) return false;
  slots_.setUpdateQFunc(callback, entry.data());
  return true;
}

std::optional<int> DriverHost::GetLineNumber() {
  if (slots_.getLineNumber == nullptr) return std::nullopt;
  return slots_.getLineNumber();
}

std::optional<std::string> DriverHost::GetExtendedError() {
  if (slots_.getExtendedError == nullptr) return std::nullopt;
  // The buffer starts zero-filled, so a plug-in that writes nothing yields an empty string.
  std::array<char, driverplugin::kExtendedErrorSize> text{};
  slots_.getExtendedError(text.data(), static_cast<int>(text.size()));
  // The last byte is forced to zero so the string ends inside the buffer even if the plug-in
  // filled it completely.
  text.back() = '\0';
  return std::string(text.data());
}
