#pragma once
// The print server's binding of the driver plug-in that serves its printer. The server
// knows no printer itself: it looks through the plug-ins of its program folder in name
// order, takes the first whose model table names the printer exactly (letter case
// included), and binds that plug-in's job exports by name. The bound plug-in stays
// loaded for the life of this object, which the server keeps for the life of its process
// (one job per process); an object binds once.
//
// Six exports are required: SetPrinterMode, GetPrinterStatus, StartPrinterPage,
// SendPrinterLine, EndPrinterPage and AbortPrinterJob; and GetDevmodeLen, which lets the
// host check the length of the job's settings record before the plug-in copies it. A
// plug-in that names the printer but lacks one of them is passed over (with a debug-log
// line) as if it did not name it. The other exports are optional; each wrapper of an
// optional export says whether the plug-in had it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "drivers/driver_interface.h"
#include "foundation/records/color_sep_data.h"
#include "foundation/records/queue_entry.h"
#include "platform/result.h"

class DriverHost {
 public:
  struct Options {
    std::string programFolder;  // the folder scanned for plug-ins; empty: the program folder
  };

  DriverHost();
  explicit DriverHost(Options options);
  DriverHost(const DriverHost&) = delete;
  DriverHost& operator=(const DriverHost&) = delete;

  // 1 when a plug-in naming the printer was bound, 0 when none names it (or this host is
  // bound already). Files that do not load or have no `PrinterList` are skipped.
  int LoadPrinterDriver(std::string_view printerName);

  bool bound() const { return library_.loaded(); }
  // The bound plug-in's file name in the folder; empty while unbound.
  const std::string& driverFile() const { return driverFile_; }

  // The exports, once bound. The queue record (`entry`) is the server's copy of the job's
  // head record; the plug-in writes its status and dot counters into it, so it must stay
  // at its address for the job.

  // Hands the plug-in the job's settings record and the calibration's separation data,
  // which must both outlive the job. Refused, without calling the plug-in, when the
  // record's length is not the plug-in's.
  platform::Status SetPrinterMode(std::span<const std::uint8_t> record, ColorSepData* separation);
  // Nonzero when the printer is ready; on 0 the plug-in may have written a status text
  // and status 4 into the entry.
  int GetPrinterStatus(std::span<std::uint8_t, QueueEntry::kSize> entry);
  // The page; the plug-in declares its drop levels and later counts dots in the entry's
  // dot statistics block.
  int StartPrinterPage(int originX, int originY, int width, int height, std::span<std::uint8_t, QueueEntry::kSize> entry);
  // One composed line, valid during the call: 0 taken, nonzero the connection is lost.
  int SendPrinterLine(const std::uint8_t* row);
  int EndPrinterPage();
  int AbortPrinterJob();

  // False when the plug-in does not export it.
  bool SetJobLenght(std::int64_t length);
  // `rgb` holds `height` rows of `width` pixels of 3 bytes; the plug-in copies what it
  // needs before StartPrinterPage returns.
  bool SetPreviewMemoryHandle(std::span<const std::uint8_t> rgb, int width, int height);
  bool SetJobType(int type);
  bool SetUpdateQFunc(UpdateQFunc callback, std::span<std::uint8_t, QueueEntry::kSize> entry);
  // The line the server's counter becomes after a line, or nothing without the export.
  std::optional<int> GetLineNumber();
  // The plug-in's last error text, whole as far as it gives it, or nothing without the
  // export.
  std::optional<std::string> GetExtendedError();
  bool SupportsSimpleLayout() const { return slots_.supportSimpleLayout != nullptr; }
  bool HasGetHeadsOrder() const { return slots_.getHeadsOrder != nullptr; }

 private:
  struct Slots {
    SetPrinterModeFn setPrinterMode = nullptr;
    GetPrinterStatusFn getPrinterStatus = nullptr;
    StartPrinterPageFn startPrinterPage = nullptr;
    SendPrinterLineFn sendPrinterLine = nullptr;
    EndPrinterPageFn endPrinterPage = nullptr;
    AbortPrinterJobFn abortPrinterJob = nullptr;
    SetUpdateQFuncFn setUpdateQFunc = nullptr;
    GetLineNumberFn getLineNumber = nullptr;
    GetExtendedErrorFn getExtendedError = nullptr;
    GetHeadsOrderFn getHeadsOrder = nullptr;
    SetJobTypeFn setJobType = nullptr;
    SetJobLenghtFn setJobLenght = nullptr;
    SetPreviewMemoryHandleFn setPreviewMemoryHandle = nullptr;
    SupportSimpleLayoutFn supportSimpleLayout = nullptr;
    GetDevmodeLenFn getDevmodeLen = nullptr;
  };

  // The slots of a library, or the name of the first required export it lacks.
  static platform::Result<Slots> Bind(const driverplugin::DriverLibrary& library);

  std::string folder_;
  driverplugin::DriverLibrary library_;
  Slots slots_;
  std::string driverFile_;
};
