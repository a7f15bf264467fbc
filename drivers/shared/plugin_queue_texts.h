#pragma once
// The texts every plug-in gives the print server, for the job's queue record, when it
// refuses a job's settings or page: each names a fault of the job's settings record or
// calibration, or of the plug-in itself, that no printer setting mends.

#include <array>
#include <string_view>

#include "foundation/records/queue_texts.h"

namespace driver_shared {

inline constexpr std::string_view kChannelCountText = "Channel count <n> is not 1 to <m>";
inline constexpr std::string_view kHeadOrderText = "Head order does not place each of the <n> channels once";
inline constexpr std::string_view kLineBytesText = "The calibration's lines have <n> bytes per pixel";
inline constexpr std::string_view kNoSeparationText = "The job has no colour separation";
inline constexpr std::string_view kNoPixelsAcrossText = "The page has no pixels across";
inline constexpr std::string_view kOutputNotStartedText = "The printer's output has not been started";
inline constexpr std::string_view kPageNotStartedText = "The page has not been started";
inline constexpr std::string_view kDotStatisticsText = "Dot statistics: <reason>";
// A settings record of another layout version, or with a setting the printer lacks.
inline constexpr std::string_view kSettingsVersionText = "Settings record version <n> is not <m>";
inline constexpr std::string_view kUnknownDotSizeText = "Unknown dot size <n>";
inline constexpr std::string_view kOverprintingText = "Overprinting of <n> ink layers";
// The shared halftoner refuses the page's settings or cannot start its workers.
inline constexpr std::string_view kHalftoningText = "Halftoning: <reason>";

inline constexpr std::array kPluginCheckQueueTexts{
    kChannelCountText,    kHeadOrderText,        kLineBytesText,      kNoSeparationText,
    kNoPixelsAcrossText,  kOutputNotStartedText, kPageNotStartedText, kDotStatisticsText,
    kSettingsVersionText, kUnknownDotSizeText,   kOverprintingText,   kHalftoningText,
};

}  // namespace driver_shared
