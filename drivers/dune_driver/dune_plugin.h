#pragma once
// The plug-in's state and its job exports. The print server prints one job per process,
// so the plug-in keeps one job, from SetPrinterMode to EndPrinterPage: the job copy of the
// settings record, the separation, the job's facts (length, preview, name), the data port
// with its block writer, and the halftoner. The exports work on the process's instance
// (ProcessDunePlugin); tests make their own, pointed at a simulated printer.
//
// Everything runs on the print server's thread; the block writer's sender and the
// halftoner's workers are the only work beside it, and both are stopped and joined
// before the job's state goes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "drivers/dune_driver/data_port.h"
#include "drivers/dune_driver/greeting.h"
#include "drivers/dune_driver/printer_address.h"
#include "foundation/records/color_sep_data.h"

namespace dune {

struct DuneEnvironment {
  // Where a model's printer is, asked at each GetPrinterStatus until the printer takes the
  // job; empty: the settings store (ReadPrinterAddressOrError).
  std::function<platform::Result<PrinterAddress>(const std::string& model)> address;
  DataPortTimings timings;
  // Empty: DefaultGreetingResponder().
  std::shared_ptr<const GreetingResponder> greeting;
  std::size_t blockThreshold = BlockWriter::kBlockThreshold;
  // Workers of the halftoner's pool; 0: by this machine's processors.
  unsigned processors = 0;
};

class DunePlugin {
 public:
  explicit DunePlugin(DuneEnvironment environment = {});
  ~DunePlugin();
  DunePlugin(const DunePlugin&) = delete;
  DunePlugin& operator=(const DunePlugin&) = delete;

  // Starts a job with a copy of the 668-byte record; the separation must stay valid
  // until the job ends.
  int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation);
  void SetJobLenght(int lengthLow, int lengthHigh);
  // The preview stays the caller's and is used only inside StartPrinterPage.
  void SetPreviewMemoryHandle(const std::uint8_t* rgb, int width, int height);
  // 1 when the printer takes the job and its data port is open; otherwise 0 with the
  // status text and status 4 in `entry` (QueueEntry::kSize bytes).
  int GetPrinterStatus(std::uint8_t* entry);
  int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics);
  // 0 when the line was taken; 1 when the job cannot go on (GetExtendedError says why).
  int SendPrinterLine(const std::uint8_t* row);
  // Ends the job on the printer, sends what is buffered and closes the port. 0 when the
  // printer took the whole job; 1 when a send failed (GetExtendedError says why) or the
  // job was aborted, and then the port is reset, so the printer never takes the rest.
  int EndPrinterPage();
  // Marks the job aborted and queues the abort record, which ends the job on the printer
  // unfinished; the reset at the page's end does so too where the printer has not read
  // that far. Returns 0.
  int AbortPrinterJob();
  // The error text into `text` (CopyExtendedError); 1 after a failure, else 0.
  int GetExtendedError(char* text, int textSize);
  void GetHeadsOrder(std::uint8_t* inks, int inksSize);

 private:
  struct Job;
  Job& job();
  platform::Status StartPage(Job& job, int width, int height, std::uint8_t* statistics);
  bool Send(Job& job, std::span<const std::uint8_t> bytes);
  void Fail(Job& job, std::string_view text);
  void Release(Job& job);
  // Adds the dot counts of a halftoned line and sends its records; false when the write
  // failed.
  bool SendLine(Job& job, int lineNumber);
  // Waits for the halftoner and sends the line still in flight, if any; false once the job
  // has failed.
  bool SendLineInFlight(Job& job);

  DuneEnvironment environment_;
  std::unique_ptr<Job> job_;
};

DunePlugin& ProcessDunePlugin();

}  // namespace dune
