#pragma once
// The texts the plug-in writes into the job's queue record: why its port cannot be
// opened, while the job waits with status 4. A job that stops while it prints shows the
// print server's "Connection lost".

#include <array>
#include <string_view>

namespace heron {

inline constexpr char kUnableToOpenText[] = "Unable to open port";
inline constexpr char kNotConnectedText[] = "Printer not connected";
inline constexpr char kHostNotFoundText[] = "host not found";
inline constexpr char kInvalidSocketText[] = "invalid socket";
inline constexpr char kConnectionFailedText[] = "connection failed";
inline constexpr char kWaitingPrinterText[] = "waiting printer";

inline constexpr std::array<std::string_view, 6> kHeronQueueTexts{
    kUnableToOpenText,  kNotConnectedText,     kHostNotFoundText,
    kInvalidSocketText, kConnectionFailedText, kWaitingPrinterText,
};

}  // namespace heron
