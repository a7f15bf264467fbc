#pragma once
// The texts the plug-in writes into the job's queue record, beside the checks every
// plug-in shares (drivers/shared/plugin_queue_texts.h).

#include <array>
#include <string_view>

#include "foundation/records/queue_texts.h"

namespace dune {

// While the job waits for the printer.
inline constexpr std::string_view kHostNotFoundText = "Host not found";
inline constexpr std::string_view kCannotConnectText = "Cannot connect to printer (<address>)";
inline constexpr std::string_view kNoPrinterStatusText = "Unable to get printer status";
// A printer that is not ready says why in its own words.
inline constexpr std::string_view kPrinterOwnText = "<printer's message>";
// The printer's answers when it will not take the job yet, by the answer's number 0 to -7.
inline constexpr std::string_view kWaitingConnectionText = "Waiting connection ...";
inline constexpr std::string_view kQueueFullText = "Printer queue full ...";
inline constexpr std::string_view kWrongModeText = "Error: wrong printing mode!";
inline constexpr std::string_view kMemoryFullText = "Printer memory full ...";
inline constexpr std::string_view kEmergencyText = "Printer emergency status ...";
inline constexpr std::string_view kWrongParametersText = "Error: wrong parameters!";
inline constexpr std::string_view kEngineBusyText = "Printer data engine busy ...";
inline constexpr std::string_view kWaitingText = "Waiting ...";

// When the job stops.
inline constexpr std::string_view kWriteFailedText = "Abort from Control Panel";
inline constexpr std::string_view kDataPortNotOpenText = "The printer's data port is not open";
inline constexpr std::string_view kPageTooWideText = "Page of <n> pixels is wider than a line record holds";

inline constexpr std::array kDuneQueueTexts{
    kHostNotFoundText, kCannotConnectText,   kNoPrinterStatusText, kPrinterOwnText,    kWaitingConnectionText,
    kQueueFullText,    kWrongModeText,       kMemoryFullText,      kEmergencyText,     kWrongParametersText,
    kEngineBusyText,   kWaitingText,         kWriteFailedText,     kDataPortNotOpenText, kPageTooWideText,
};

}  // namespace dune
