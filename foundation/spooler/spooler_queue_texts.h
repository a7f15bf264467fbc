#pragma once
// The texts a job printed through the system's spooler shows in its queue record: the
// stage of the hand-over, and why no spooler queue takes the job. The job waits with the
// texts of refusal and is tried again.

#include <array>
#include <string_view>

#include "foundation/records/queue_texts.h"

namespace spooler {

inline constexpr std::string_view kSendingText = "Sending...";
inline constexpr std::string_view kSendingCopyText = "Sending... (<copy>/<copies>)";
inline constexpr std::string_view kWaitingText = "Waiting...";
inline constexpr std::string_view kWaitingCopyText = "Waiting... (<copy>/<copies>)";
inline constexpr std::string_view kPrinterNotFoundText = "Printer not found!";
inline constexpr std::string_view kOpenPrinterFailedText = "OpenPrinter failed!";
// The queue was opened but creates no job for us (it does not accept jobs, or we may not
// print there).
inline constexpr std::string_view kJobRefusedText = "The CUPS queue <queue> does not take the job";
// The spool file that gathers the job's bytes cannot be made.
inline constexpr std::string_view kNoSpoolFileText = "The job's data cannot be spooled: <reason>";

inline constexpr std::array kSpoolerQueueTexts{
    kSendingText,         kSendingCopyText,       kWaitingText,    kWaitingCopyText,
    kPrinterNotFoundText, kOpenPrinterFailedText, kJobRefusedText, kNoSpoolFileText,
};

}  // namespace spooler
