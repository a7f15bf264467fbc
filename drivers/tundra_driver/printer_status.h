#pragma once
// The printer's status as the plug-in reports it, and the end of a copy of a model that
// prints copies itself (the MS Flat33 with a belt control port): wait for the printer to
// be ready again, then bring the belt home for the next copy.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "drivers/shared/belt_homing.h"
#include "drivers/usb_port/usb_port.h"

namespace tundra {

struct PrinterStatus {
  bool reached = false;  // the status port opened
  int code = -1;         // the printer's status code; 32 ready
  std::string text;      // the code's text, or the USB layer's error when not reached
  int headCount = 0;     // heads the printer reports
};

inline constexpr int kPrinterReady = 32;

// Opens the status port (flavour A), asks the status and closes the port again.
PrinterStatus AskPrinterStatus(UsbPort& port);

struct CopyTimings {
  std::chrono::milliseconds startPause{20000};      // before the first status question
  std::chrono::milliseconds statusInterval{3000};   // between status questions
  int statusQueries = 120;                          // then the copy handling gives up
};

enum class CopyOutcome { NotNeeded, NoStatusPort, StatusTimeout, BeltHandled };

// After a page of a model with a belt port: unless this is the job's last copy (or the job
// has no copies), waits for the printer to be ready and then moves the belt home. A
// status port that does not open puts the USB layer's text and status 4 into `entry`
// (when given). Every wait is bounded by the timings.
CopyOutcome HandleCopies(UsbPort& port, std::string_view model, std::uint8_t* entry, const CopyTimings& timings,
                         const driver_shared::BeltTimings& beltTimings);

}  // namespace tundra
