#pragma once
// The widest design the system's printers can print, and the check every image the layer
// opens passes. A file that declares a wider picture could never be printed, yet reading
// it would cost hours: a file of a few megabytes may declare a million pixels a row in
// dozens of 16-bit channels, which decode a fraction of a second a row. Files come from
// the hot folder and the network, so the layer refuses such a design when it opens it, in
// every format alike.

#include <string>

#include "platform/pxf/pxf_image_info.h"
#include "platform/result.h"

namespace platform::pxf {

// The widest media of the printer plug-ins' model tables and the highest resolution any
// of them prints: together the most pixels a printed line holds.
inline constexpr int kWidestMediaMm = 3300;
inline constexpr int kHighestPrinterDpi = 2880;
inline constexpr int kMaxPrintableWidth = kWidestMediaMm * kHighestPrinterDpi * 10 / 254;

// Refuses a width beyond kMaxPrintableWidth with the reason. A decoder that reads more of
// the file than its header before it describes the image asks this first, so that such a
// design is refused for its size, not for the data its size would need.
Status checkPrintableWidth(long long width);

// Refuses an image wider than kMaxPrintableWidth with "<path>: " and the reason. Its
// height is held to kPxfMaxDimension by each decoder, well below the lines the print
// server can compose.
Status checkPrintableSize(const std::string& path, const PxfImageInfo& info);

}  // namespace platform::pxf
