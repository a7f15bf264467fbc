#pragma once
// The texts the plug-in gives the print server when it refuses a job's settings, which
// end the job (GetExtendedError), beside the checks every plug-in shares
// (drivers/shared/plugin_queue_texts.h) and the texts of its spooled output
// (foundation/spooler/spooler_queue_texts.h).

#include <array>
#include <string_view>

#include "foundation/records/queue_texts.h"

namespace linden {

// A resolution of the settings record that the printer's units (1/2880 inch) do not divide.
inline constexpr std::string_view kResolutionText = "Resolution of <n> dpi";

inline constexpr std::array kLindenQueueTexts{kResolutionText};

}  // namespace linden
