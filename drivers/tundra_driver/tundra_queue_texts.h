#pragma once
// The texts the plug-in writes into the job's queue record, beside those of its USB port
// (drivers/usb_port/usb_queue_texts.h) and the checks every plug-in shares
// (drivers/shared/plugin_queue_texts.h).

#include <array>
#include <string_view>

#include "foundation/records/queue_texts.h"

namespace tundra {

// The operator suspended or deleted the job while its data went to the printer.
inline constexpr std::string_view kCancelledText = "Printing stopped at the operator's request";
inline constexpr std::string_view kNoBuffersText = "Not enough memory for the output buffers";
inline constexpr std::string_view kNoSenderText = "Cannot start the sender: <reason>";
inline constexpr std::string_view kPageTooWideText = "Page of <n> pixels is wider than <m> pixels";

inline constexpr std::array kTundraQueueTexts{kCancelledText, kNoBuffersText, kNoSenderText, kPageTooWideText};

}  // namespace tundra
