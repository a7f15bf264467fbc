#pragma once
// The texts the plug-in writes into the job's queue record: why its port cannot be
// opened, while the job waits with status 4, and why it refuses a job's settings or page,
// which ends the job (GetExtendedError), beside the checks every plug-in shares
// (drivers/shared/plugin_queue_texts.h). A write that fails while the job prints ends it
// with the print server's "Connection lost", unless the port is a file that cannot grow.

#include <array>
#include <string_view>

#include "foundation/records/queue_texts.h"

namespace heron {

inline constexpr std::string_view kUnableToOpenText = "Unable to open port";
inline constexpr std::string_view kNotConnectedText = "Printer not connected";
inline constexpr std::string_view kHostNotFoundText = "host not found";
inline constexpr std::string_view kInvalidSocketText = "invalid socket";
inline constexpr std::string_view kConnectionFailedText = "connection failed";
inline constexpr std::string_view kWaitingPrinterText = "waiting printer";
// A port file that cannot grow ("No space left on device", "File too large", "Disk quota
// exceeded") gives the system's own reason.
inline constexpr std::string_view kSystemReasonText = "<system's reason>";

// A settings record with a choice the printer lacks.
inline constexpr std::string_view kUnknownResolutionText = "Unknown resolution index <n>";
inline constexpr std::string_view kPassesText = "Passes <n> is not 0 to <m>";
inline constexpr std::string_view kUnknownDensityText = "Unknown density <n>";
inline constexpr std::string_view kUnknownCarriageSpeedText = "Unknown carriage speed <n>";
// The page or its buffers.
inline constexpr std::string_view kPageTooWideText = "Page of <n> pixels is wider than a raster plane holds";
inline constexpr std::string_view kNoLineBuffersText = "Not enough memory for <n> lines of <m> bytes";

inline constexpr std::array kHeronQueueTexts{
    kUnableToOpenText,      kNotConnectedText,
    kHostNotFoundText,      kInvalidSocketText,
    kConnectionFailedText,  kWaitingPrinterText,
    kSystemReasonText,      kUnknownResolutionText,
    kPassesText,            kUnknownDensityText,
    kUnknownCarriageSpeedText, kPageTooWideText,
    kNoLineBuffersText,
};

}  // namespace heron
