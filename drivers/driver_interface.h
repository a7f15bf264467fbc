#pragma once
// The printer-driver plug-in interface: every export a `<plug-in>.drv` shared library
// offers, with its C signature, and the hosts' typed access to a loaded plug-in.
//
// A plug-in exports its functions and the data symbol `PrinterList` with C linkage under
// their plain names. The hosts load it by absolute path and bind the exports by name; an
// optional export is looked up and tested for absence before each use, and a plug-in
// that lacks an export its host requires is refused when it is bound.
//
// Records cross the boundary as byte blocks with the offsets of their file formats: the
// driver settings record (`DriverDevmode` bytes, GetDevmodeLen() of them), the job's
// queue record (QueueEntry::kSize bytes) and its dot statistics block inside it. The
// calibration list and the colour-separation data are native structs: the plug-ins are
// built with the hosts, by the same compiler, against the same headers.
//
// Where an export writes into a buffer of the caller's, the caller passes the buffer's
// size, and the plug-in writes at most that many bytes, a NUL included for texts.

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/inks/ink_set_helpers.h"
#include "foundation/records/calibration_list_entry.h"
#include "foundation/records/color_sep_data.h"
#include "foundation/records/printer_list.h"
#include "foundation/system/folder_listing.h"
#include "platform/paths.h"
#include "platform/result.h"

// The status callback the print server hands the plug-in: writes the job's queue record
// back to the queue file (waiting for the file's lock when `wait` is 1) and returns 1 or
// 3 when the operator asked meanwhile to suspend or to delete the job.
using UpdateQFunc = int (*)(int wait);

extern "C" {

// ---- Model table (data export, every plug-in) ------------------------------------------

// Points to the plug-in's model table, ended by an entry whose group is 0.
extern const PrinterListEntry* PrinterList;

// ---- Configuration exports (workstation) -----------------------------------------------

// The length of the plug-in's settings record.
int GetDevmodeLen(void);
// Zero-fills GetDevmodeLen() bytes of `record`, writes `model` at offset 0 and the
// defaults of that model.
void GetDefaultDevmode(const char* model, std::uint8_t* record);
// The modal settings dialog on the record in place: 1 confirmed, 0 cancelled. The list
// holds `listCount` calibrations (null and 0 when there is none).
int SetDevmode(std::uint8_t* record, const CalibrationListEntry* list, int listCount);
// 1 when the record (of *length bytes) is current or was converted in place, with the
// current length written to *length; 0 when it cannot be used. Optional.
int ValidateDevmode(std::uint8_t* record, int* length);
// The modal port dialog of a model; stores the port settings. Optional.
int IOPortSetup(const char* model, std::uint8_t* record);
// The capability bits of a model. Optional (a host then takes kDefaultDevCaps).
int GetDevCaps(const char* model);
// A one-line description of the record's print mode, into `text` of `textSize` bytes.
// Optional.
void GetPrintingMode(char* text, const std::uint8_t* record, int textSize);
// The record's head order into `order` (the host pre-fills 0 to 15) of `orderSize`
// bytes; returns 1. Optional.
int GetHeadsOrderFromDM(const std::uint8_t* record, std::uint8_t* order, int orderSize);
// Service commands for the current model. Optional.
void TestDraw(const char* model);
void Cleaning(const char* model);

// ---- Job exports (print server) --------------------------------------------------------

// The first call of a job: the plug-in copies GetDevmodeLen() bytes of the record and
// keeps the separation pointer until the job ends.
int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation);
// 1 when the printer is ready; 0 after writing a status text and status 4 into the
// queue record (QueueEntry::kSize bytes).
int GetPrinterStatus(std::uint8_t* entry);
// The layout's 64-bit job length, low half first. Optional.
void SetJobLenght(int lengthLow, int lengthHigh);
// A preview of `height` rows of `width` RGB pixels, valid until StartPrinterPage returns.
// Optional.
void SetPreviewMemoryHandle(const std::uint8_t* rgb, int width, int height);
// Present: the print server sizes the preview to a simple layout's object. Optional.
int SupportSimpleLayout(void);
// The layout's job type 0 to 7. Optional.
void SetJobType(int type);
// The page: `height` lines of `width` pixels from (originX, originY). `statistics` is the
// dot statistics block (DotStatistics::kSize bytes) inside the job's queue record.
int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics);
// One composed line, valid during the call only: 0 taken, nonzero the job cannot go on.
int SendPrinterLine(const std::uint8_t* row);
// The line the server goes on after (it adds one). Optional.
int GetLineNumber(void);
// The status callback and the job's queue record, before EndPrinterPage. Optional.
void SetUpdateQFunc(UpdateQFunc callback, std::uint8_t* entry);
// Ends the page, sending what the plug-in held back. 0 only when the printer took the
// whole page; nonzero when it did not, because sending failed or because the plug-in
// cancelled what the printer had not taken for a Suspend or Delete it met (through the
// callback or in the record). The server ends the job from this and the operator's request.
int EndPrinterPage(void);
int AbortPrinterJob(void);
// The last error text into `text` of `textSize` bytes; returns the plug-in's error flag.
// Optional.
int GetExtendedError(char* text, int textSize);
// For each channel position of the job's record the ink id printed there, into `inks` of
// `inksSize` bytes. Optional; bound by the print server, never called.
void GetHeadsOrder(std::uint8_t* inks, int inksSize);

}  // extern "C"

// Function-pointer types of the exports, for binding by name.
using GetDevmodeLenFn = decltype(&GetDevmodeLen);
using GetDefaultDevmodeFn = decltype(&GetDefaultDevmode);
using SetDevmodeFn = decltype(&SetDevmode);
using ValidateDevmodeFn = decltype(&ValidateDevmode);
using IOPortSetupFn = decltype(&IOPortSetup);
using GetDevCapsFn = decltype(&GetDevCaps);
using GetPrintingModeFn = decltype(&GetPrintingMode);
using GetHeadsOrderFromDMFn = decltype(&GetHeadsOrderFromDM);
using TestDrawFn = decltype(&TestDraw);
using CleaningFn = decltype(&Cleaning);
using SetPrinterModeFn = decltype(&SetPrinterMode);
using GetPrinterStatusFn = decltype(&GetPrinterStatus);
using SetJobLenghtFn = decltype(&SetJobLenght);
using SetPreviewMemoryHandleFn = decltype(&SetPreviewMemoryHandle);
using SupportSimpleLayoutFn = decltype(&SupportSimpleLayout);
using SetJobTypeFn = decltype(&SetJobType);
using StartPrinterPageFn = decltype(&StartPrinterPage);
using SendPrinterLineFn = decltype(&SendPrinterLine);
using GetLineNumberFn = decltype(&GetLineNumber);
using SetUpdateQFuncFn = decltype(&SetUpdateQFunc);
using EndPrinterPageFn = decltype(&EndPrinterPage);
using AbortPrinterJobFn = decltype(&AbortPrinterJob);
using GetExtendedErrorFn = decltype(&GetExtendedError);
using GetHeadsOrderFn = decltype(&GetHeadsOrder);

namespace driverplugin {

// Capability bits assumed for a plug-in without GetDevCaps.
inline constexpr int kDefaultDevCaps = 0x2;

// Sizes of the buffers the hosts hand the exports that write texts and tables.
inline constexpr int kHeadOrderSize = 16;
inline constexpr int kPrintingModeTextSize = 256;
// Room for a plug-in's whole error text: the print server makes it fit the queue record's
// status text itself and keeps it whole beside the job.
inline constexpr int kExtendedErrorSize = 4096;

// The fields of the job's queue record a plug-in touches (the record's own layout).
inline constexpr std::size_t kEntryStatusTextOffset = 100;
inline constexpr std::size_t kEntryStatusTextWidth = 80;
inline constexpr std::size_t kEntryStatusOffset = 180;
inline constexpr std::size_t kEntryStatisticsOffset = 232;

// The file pattern of the plug-ins in the program folder.
inline constexpr std::string_view kPluginPattern = "*.drv";

// A loaded plug-in: owns its handle and closes it when destroyed. Move-only. Everything
// looked up through it (functions, the model table and the names it points to) is valid
// only while it lives.
class DriverLibrary {
 public:
  DriverLibrary() = default;
  ~DriverLibrary() { close(); }
  DriverLibrary(DriverLibrary&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}
  DriverLibrary& operator=(DriverLibrary&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, nullptr);
      path_ = std::move(other.path_);
    }
    return *this;
  }
  DriverLibrary(const DriverLibrary&) = delete;
  DriverLibrary& operator=(const DriverLibrary&) = delete;

  // Loads the library at an absolute path, binding every symbol now and keeping its
  // symbols out of the process's global scope. A loaded plug-in stays mapped after it is
  // closed: its dialogs leave state of the Qt libraries it pulls in (static objects,
  // registered types) in the host's application, which must never point into unmapped
  // code. The error says why it cannot be loaded.
  static platform::Result<DriverLibrary> open(const std::string& path) {
    if (!platform::isAbsolutePath(path)) return platform::Error{"not an absolute path: " + path};
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
      const char* why = dlerror();
      return platform::Error{why != nullptr ? why : "cannot load " + path};
    }
    DriverLibrary library;
    library.handle_ = handle;
    library.path_ = path;
    return library;
  }

  bool loaded() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }

  // The address of an exported symbol, or null when the library has no such export.
  void* symbol(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }

  // An exported function as its typed pointer, or null when it is missing.
  template <class Function>
  Function function(const char* name) const {
    return reinterpret_cast<Function>(symbol(name));
  }

  // The table the data export `PrinterList` points to; null when the export is missing
  // or holds null.
  const PrinterListEntry* printerList() const {
    auto* exported = static_cast<const PrinterListEntry* const*>(symbol("PrinterList"));
    return exported != nullptr ? *exported : nullptr;
  }

 private:
  void close() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
  }

  void* handle_ = nullptr;
  std::string path_;
};

// The plug-in files of a folder: plain files matching "*.drv", in byte order of their
// names, so that which of two plug-ins naming the same model comes first is stable.
inline std::vector<std::string> ListDriverFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const FileListEntry& entry : ListFolderFiles(folder, kPluginPattern, kListFilesOnly, 0))
    names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

// The model names of a loaded plug-in's table, in table order; nothing when the library
// has no `PrinterList`.
inline std::optional<std::vector<std::string>> ReadModelNames(const DriverLibrary& library) {
  const PrinterListEntry* table = library.printerList();
  if (table == nullptr) return std::nullopt;
  return ParsePrinterList(table);
}

}  // namespace driverplugin
