#pragma once
// The texts of the USB port layer that the plug-ins on it write into the job's queue
// record: why the printer cannot be reached or written to, and the printer's status while
// it is not ready.

#include <array>
#include <string_view>

#include "foundation/records/queue_texts.h"

namespace usbport {

// The port.
inline constexpr std::string_view kPrinterNotFoundText = "Printer not found!";
inline constexpr std::string_view kCannotOpenDataPortText = "Cannot open data port";
// A port that is a FIFO opens only while a program reads it.
inline constexpr std::string_view kWaitingForReaderText = "Waiting for a program to read the port";
inline constexpr std::string_view kCannotOpenStatusPortText = "Cannot open status port";
inline constexpr std::string_view kDataClearText = "Data clear from printer";
inline constexpr std::string_view kIoErrorText = "I/O error code <n>";
// A write that could not start, or failed in a way sending again cannot mend, gives the
// system's own reason.
inline constexpr std::string_view kSystemReasonText = "<system's reason>";

// The printer's status, by its status code.
inline constexpr std::string_view kNotReadyText = "Warning! Printer not ready";
inline constexpr std::string_view kLeverUpText = "Warning! Lever up";
inline constexpr std::string_view kNoFabricText = "Warning! Fabric not present";
inline constexpr std::string_view kCoverUpText = "Warning! Cover up";
inline constexpr std::string_view kLocalText = "Warning! Printer local";
inline constexpr std::string_view kLocalBusyText = "Warning! Printer local (busy)";
inline constexpr std::string_view kBusyText = "Please wait: printer busy";
inline constexpr std::string_view kCheckingNozzlesText = "Please wait! Checking nozzles...";
inline constexpr std::string_view kNozzleRecoveryText = "Please wait! Nozzle recovering...";
inline constexpr std::string_view kNoStatusText = "Unable to get printer status";
inline constexpr std::string_view kUnknownStatusText = "Unknown status reported";

inline constexpr std::array kUsbQueueTexts{
    kPrinterNotFoundText,  kCannotOpenDataPortText, kWaitingForReaderText, kCannotOpenStatusPortText,
    kDataClearText,        kIoErrorText,            kSystemReasonText,     kNotReadyText,
    kLeverUpText,          kNoFabricText,           kCoverUpText,          kLocalText,
    kLocalBusyText,        kBusyText,               kCheckingNozzlesText,  kNozzleRecoveryText,
    kNoStatusText,         kUnknownStatusText,
};

}  // namespace usbport
