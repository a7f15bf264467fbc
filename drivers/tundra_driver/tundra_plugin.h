#pragma once
// The plug-in's state and its job exports. The print server prints one job per process,
// so the plug-in keeps one job, from SetPrinterMode to EndPrinterPage: the job copy of
// the settings record, the separation, the printer's port, the output ring with its
// sender and the page's raster output. All of it lives in one TundraPlugin; the exports
// work on the process's instance (ProcessTundraPlugin), and tests make their own with
// a simulated printer and short timings.
//
// The exports are called from one thread, one at a time; the sender thread shares only
// the job's signals and the ring with them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "drivers/driver_interface.h"
#include "drivers/shared/belt_homing.h"
#include "drivers/tundra_driver/output_ring.h"
#include "drivers/tundra_driver/printer_status.h"
#include "drivers/usb_port/usb_channels.h"
#include "drivers/usb_port/usb_port.h"
#include "foundation/records/color_sep_data.h"
#include "platform/result.h"

namespace tundra {

struct TundraTimings {
  UsbPortTimings usb;
  // How soon a write in progress notices that the job was cancelled.
  std::chrono::milliseconds cancelSlice{250};
  RingTimings ring;
  CopyTimings copies;
  driver_shared::BeltTimings belt;
};

// The backend of a model's data and status ports.
using PortBackendFactory = std::function<std::unique_ptr<usbport::UsbPortBackend>(const std::string& model)>;

struct TundraEnvironment {
  // Made at each GetPrinterStatus until the printer is ready; empty: the port the settings
  // name for the model (usbport::usbPortBackendOfModel).
  PortBackendFactory portBackend;
  TundraTimings timings;
};

class TundraPlugin {
 public:
  explicit TundraPlugin(TundraEnvironment environment = {});
  // Ends a job in progress, cancelling its sender.
  ~TundraPlugin();
  TundraPlugin(const TundraPlugin&) = delete;
  TundraPlugin& operator=(const TundraPlugin&) = delete;

  // Starts a job: copies the 252-byte record and keeps the separation, which must stay
  // valid until EndPrinterPage. A job still in progress is ended first. A record that
  // fails CheckPrintSettings refuses the job: its error text is set, no port is opened,
  // and its first line is refused.
  int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation);
  // 1 when the printer is ready and the output has started, or at once for a refused
  // job; otherwise 0 with the status text and status 4 in `entry` (QueueEntry::kSize
  // bytes).
  int GetPrinterStatus(std::uint8_t* entry);
  // Sets up the page and writes the start commands. A page that cannot be printed is
  // refused with the job's error text set, its output stopped, and 1; so is the page of a
  // job refused already, keeping its text; else 0.
  int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics);
  // 0 when the line was taken; 1 once the job's output has ended (GetExtendedError says
  // why), after which the job's threads and port are released.
  int SendPrinterLine(const std::uint8_t* row);
  void SetUpdateQFunc(UpdateQFunc callback, std::uint8_t* entry);
  // Ends the stream, waits for the sender (cancelling what the printer has not taken once
  // the operator asks to suspend or delete the job), and for a model that prints copies
  // itself, handles the copy. 0 when the printer took the whole job; 1 when its output
  // ended before that, by a failure or a cancel (GetExtendedError says which).
  int EndPrinterPage();
  int AbortPrinterJob();
  // The job's error text into `text` (CopyExtendedError); the abort flag.
  int GetExtendedError(char* text, int textSize);
  void GetHeadsOrder(std::uint8_t* inks, int inksSize);

  // Ends a job in progress and forgets it, as a freshly loaded plug-in.
  void reset();

 private:
  struct Job;
  Job& job();
  platform::Status startPage(Job& job, int width, std::uint8_t* statistics);
  void releaseOutput(Job& job);
  // The operator asked to suspend or delete the job: in the queue record, or as the
  // answer of one write-back through the status callback.
  bool stopRequested(const Job& job) const;

  TundraEnvironment environment_;
  std::unique_ptr<Job> job_;
};

// The instance the exports work on.
TundraPlugin& ProcessTundraPlugin();

}  // namespace tundra
