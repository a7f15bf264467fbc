#pragma once
// The texts a job printed through the system's spooler shows in its queue record: the
// stage of the hand-over, and why no spooler queue takes the job.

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

inline constexpr std::array kSpoolerQueueTexts{kSendingText,         kSendingCopyText,      kWaitingText,
                                               kWaitingCopyText,     kPrinterNotFoundText, kOpenPrinterFailedText};

}  // namespace spooler
