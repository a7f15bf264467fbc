#pragma once
// The reasons the image layer gives for a file it refuses that the operator's manual
// explains one by one, each with its own remedy: a layer that shows a reason of this
// layer to the operator names this table beside its own texts (the print server's
// "<file> cannot be read: <reason>"), and the manual's check holds an entry for each. The
// layer's other reasons (a file damaged inside, a library's message) fall under that
// text's general entry: save the file again.
//
// A reason with a part that varies is a pattern (platform/text_pattern.h).

#include <array>
#include <string_view>

namespace platform::pxf {

// A design wider than any printer prints (printable_size.h holds the limit).
inline constexpr std::string_view kTooWideReason = "<n> pixels wide; printers print up to 374173";
// A file whose picture data runs past its end: a copy or a transfer cut short.
inline constexpr std::string_view kTiffCutShortReason = "the TIFF file is cut short";
inline constexpr std::string_view kPngCutShortReason = "the PNG file is cut short";
inline constexpr std::string_view kPhotoshopCutShortReason = "the Photoshop file is cut short";

inline constexpr std::array kImageReasonTexts{kTooWideReason, kTiffCutShortReason, kPngCutShortReason,
                                              kPhotoshopCutShortReason};

}  // namespace platform::pxf
