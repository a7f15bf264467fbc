#pragma once
// The small text files of a legacy calibration folder (one word or a few whole numbers,
// as C scanf reads them) and the file names of the folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {

namespace file {
inline constexpr std::string_view kData1 = "data1";
inline constexpr std::string_view kKlt = "klt";
inline constexpr std::string_view kKltPos = "klt_pos";
inline constexpr std::string_view kLabTable = "labtab";
inline constexpr std::string_view kPhotoMode = "photomode";
inline constexpr std::string_view kIntent = "intent";
inline constexpr std::string_view kUcrCurve = "ucr_curve";
inline constexpr std::string_view kInkLimit = "inklimit";
inline constexpr std::string_view kSeparationMode = "sov";
inline constexpr std::string_view kRender = "render";
inline constexpr std::string_view kDensity = "density";
inline constexpr std::string_view kSpot = "spot";
inline constexpr std::string_view kInkColours = "itab";
inline constexpr std::string_view kColours = "colors";
inline constexpr std::string_view kExtraBlack = "xblack";
inline constexpr std::string_view kOutOfGamutSearch = "outgamut_search";
inline constexpr std::string_view kHueListing = "Adk_data";
inline constexpr std::string_view kAltBlack = "ablack";
inline constexpr std::string_view kLinear = "linear";
inline constexpr std::string_view kDropLevels = "V_density";
}  // namespace file

inline constexpr std::string_view kDataNotFoundText = "File 'data1' not found!";
inline constexpr std::string_view kNotCompletedText = "Calibration not completed!";
// A legacy print mode screens up to three drop sizes: <n> the mode's, <m> that limit.
inline constexpr std::string_view kTooManyDropSizesText =
    "The print mode's drop sizes (<n>) are more than a legacy calibration can screen (<m>).";

// The folder's small text file, or nothing when it is missing or unreadable.
std::optional<std::string> ReadTextFile(const std::string& folder, std::string_view name);

// The whole numbers at the start of `text`, blank-separated, as repeated " %d" reads
// them: reading stops at the first word that does not begin with a number, and after
// `limit` numbers. Numbers beyond int32 stop the reading too.
std::vector<std::int32_t> LeadingIntegers(std::string_view text, std::size_t limit);

// The lines of `text` (LF or CR LF), each cut to `width` bytes.
std::vector<std::string> TextLines(std::string_view text, std::size_t width);

}  // namespace legacy
