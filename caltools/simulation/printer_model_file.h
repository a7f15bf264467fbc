#pragma once
// A simulated printer's parameters as a text file, one per printer, written by hand:
//
//   # a comment; blank lines are skipped; lines end in CR LF or LF
//   paper 83.6 87.4 ... (16 values, percent, 400 to 700 nm)
//   yule-nielsen 2          1 to 10 (default 2)
//   trapping 0.92           share of a film landing on ink, above 0 to 1 (default 1)
//   noise 0.1               measurement noise sigma, percent, 0 to 5 (default 0)
//   drops 0.333 0.667 1     relative drop volumes of one print mode's levels, above 0
//                           to 1; one line per mode, no two of one length, 1 to 15 levels
//   ink Light Cyan          starts an ink; the rest of the line is its name
//   solid 72.4 72.6 ...     its solid on the paper (16 values, percent)
//   gain 0.08               area its films spread over at half coverage, 0 to 0.45
//                           (default 0); light scattered in the paper adds its own gain
//
// Numbers are in the C form. A file is at most 64 KiB, with a paper line, 1 to 16 inks of
// different names (at most 63 bytes) and a solid for every ink; reflectances are 0 to
// 200. Anything else is refused with the line and the reason.

#include <filesystem>
#include <string>
#include <string_view>

#include "caltools/simulation/printer_model.h"
#include "platform/result.h"

namespace simulation {

inline constexpr std::size_t kMaxPrinterModelFileBytes = 64 * 1024;
inline constexpr std::size_t kMaxPrinterInkName = 63;

// The parameters in `text`; errors begin with `source` (a file name).
platform::Result<PrinterModelParameters> ParsePrinterModel(std::string_view text, const std::string& source);

// Reads a regular file of at most kMaxPrinterModelFileBytes.
platform::Result<PrinterModelParameters> ReadPrinterModelFile(const std::filesystem::path& file);

}  // namespace simulation
