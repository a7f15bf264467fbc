#pragma once
// What the calibration's test pages share to write their PageScript lines: every line
// goes through the one PageScript formatter and ends as every text file of the system
// does.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "layout/page_script.h"

namespace calibration_pages {

using page_script::Number;

// The line and its line end.
void WriteLine(std::ostream& out, const page_script::Item& item);

// A text item.
void WriteText(std::ostream& out, Number x, Number y, Number width, Number size, page_script::Alignment alignment,
               std::string text);

// A rectangle of ink values, one per channel (CHANNEL type).
void WriteChannels(std::ostream& out, Number x, Number y, Number width, Number height,
                   std::span<const std::uint8_t> values);

}  // namespace calibration_pages
