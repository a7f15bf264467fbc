#pragma once
// The names of pictures dropped into the hot folder carry their print:
// "filename_widthx_widthy_repeatx_repeaty.tif", sizes and repeats in millimetres (a repeat
// of 0 means none).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HotFolderPrintSize {
  double width = 0, height = 0;
  double repeatWidth = 0, repeatHeight = 0;
  bool operator==(const HotFolderPrintSize&) const = default;
};

// Larger numbers are taken for a misnamed file rather than a print of kilometres (and a
// number of twenty digits would overflow the layout's fields).
inline constexpr double kMaxHotFolderNumber = 100000;

// The parts between the separators; an empty part between two separators counts, an empty
// part after a final separator does not.
std::vector<std::string> SplitText(std::string_view text, char separator);

// Every occurrence replaced, left to right, going on after each inserted text; an empty
// `what` changes nothing.
std::string ReplaceAll(std::string text, std::string_view what, std::string_view by);

// The print a dropped file's name asks for: every ".tif" (that case only) removed, five
// parts at '_', the leading decimal number of parts 2 to 5 (0 when a part has none).
// Nothing for another number of parts, a number above kMaxHotFolderNumber, or a name with
// control characters, which a layout file cannot hold.
std::optional<HotFolderPrintSize> ParseHotFolderName(std::string_view name);

// The operator's message for a misnamed file, with its name as it was dropped.
std::string MisnamedImageText(std::string_view name);
