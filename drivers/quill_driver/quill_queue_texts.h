#pragma once
// The texts the plug-in writes into the job's queue record, beside those of its USB port
// (drivers/usb_port/usb_queue_texts.h) and the checks every plug-in shares
// (drivers/shared/plugin_queue_texts.h).

#include <array>
#include <string_view>

#include "foundation/records/queue_texts.h"

namespace quill {

inline constexpr std::string_view kPageTooWideText = "Page of <n> pixels is wider than a channel block holds";
inline constexpr std::string_view kLineTooLongText = "A line of <n> bytes does not fit the output buffer";
inline constexpr std::string_view kUnknownPassesText = "Unknown passes index <n>";

inline constexpr std::array kQuillQueueTexts{kPageTooWideText, kLineTooLongText, kUnknownPassesText};

}  // namespace quill
