#pragma once
// The texts the plug-in writes into the job's queue record: why its port cannot be
// opened, while the job waits with status 4. A job that stops while it prints shows the
// print server's "Connection lost".

#include <array>
#include <string_view>

namespace heron {

inline constexpr std::string_view kUnableToOpenText = "Unable to open port";
inline constexpr std::string_view kNotConnectedText = "Printer not connected";
inline constexpr std::string_view kHostNotFoundText = "host not found";
inline constexpr std::string_view kInvalidSocketText = "invalid socket";
inline constexpr std::string_view kConnectionFailedText = "connection failed";
inline constexpr std::string_view kWaitingPrinterText = "waiting printer";

inline constexpr std::array kHeronQueueTexts{
    kUnableToOpenText,  kNotConnectedText,     kHostNotFoundText,
    kInvalidSocketText, kConnectionFailedText, kWaitingPrinterText,
};

}  // namespace heron
