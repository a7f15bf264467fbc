#pragma once
// The line syntax of layout files (`.ldf`), shared by everything that writes or reads
// them: the workstation's writer and reader, the test and calibration pages and the print
// server. A line is a keyword, ended by a blank or a colon, followed by values separated
// by commas ("IMAGE:a.tif,0,10.000000,...", "BOTTOM_SPACE 0.000000", "DEFINE").
//
// Numbers are always written in the C form whatever the process locale, and lines end in
// CR LF (platform/text_lines.h); readers take CR LF and LF alike.
//
// Text values follow one rule on both sides: a text inside a line ends at the first comma
// or line break, so the writer cuts such texts there, exactly as every reader would have
// read them. Where a record has a single text that may hold commas (an image path at the
// start of a record, a text at its end) the text keeps its commas: the readers know how
// many fields the record has and give the surplus to that text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace layout_file {

// The first line of every layout file; readers accept any first keyword containing the tag.
inline constexpr std::string_view kMagic = "VX2_LAYOUT_V1";
inline constexpr std::string_view kMagicTag = "VX2_LAYOUT";

// Keywords of the head.
inline constexpr std::string_view kBottomSpace = "BOTTOM_SPACE";
inline constexpr std::string_view kWhiteManagement = "WHITE_MANAGEMENT";
inline constexpr std::string_view kJobType = "JOB_TYPE";
inline constexpr std::string_view kJobLength = "JOB_LENGHT";  // spelt so in every file ever written
inline constexpr std::string_view kExtraBlack = "EXTRA_BLACK";
inline constexpr std::string_view kInkLimit = "INK_LIMIT";
inline constexpr std::string_view kColourProofing = "COLOR_PROOFING";
inline constexpr std::string_view kBottomLeftOrigin = "BOTTOM_LEFT_ORIGIN";  // read by the print server only

// Keywords of the object blocks.
inline constexpr std::string_view kDefine = "DEFINE";
inline constexpr std::string_view kEnd = "END";
inline constexpr std::string_view kStretch = "STRETCH";
inline constexpr std::string_view kImage = "IMAGE";
inline constexpr std::string_view kOptColours = "OPT_COLORS";
inline constexpr std::string_view kOptColoursCodes = "OPT_COLORS_CODES";
inline constexpr std::string_view kOptRemarks = "OPT_REMARKS";
inline constexpr std::string_view kColourPage = "COLORPAGE";
inline constexpr std::string_view kSquarePage = "SQUAREPAGE";
inline constexpr std::string_view kSaturationPage = "SATURATIONPAGE";
inline constexpr std::string_view kChartPage = "CHARTPAGE";
inline constexpr std::string_view kIsolatedText = "ISOLATED_TEXT";

// Field counts of the records whose first field is a path that may hold commas.
inline constexpr std::size_t kImageFieldCount = 28;
inline constexpr std::size_t kChartPageFieldCount = 10;
// The number of extra-black parameters after the extra-black value.
inline constexpr std::size_t kExtraBlackParameterCount = 12;

// True for the characters that end a keyword: blank, colon, CR and LF.
constexpr bool isKeywordDelimiter(char c) { return c == ' ' || c == ':' || c == '\r' || c == '\n'; }

struct KeywordLine {
  std::string_view keyword;  // empty for a line without one (blank lines)
  std::string_view values;   // everything after the keyword's delimiter, line end removed
};

// Splits a line into its keyword and its values. Delimiters before the keyword are
// skipped; exactly one delimiter after it is dropped, so "TEXT: 1,2" gives the values
// " 1,2" and "COLOR_PROOFING:C:/x" gives "C:/x".
KeywordLine splitKeyword(std::string_view line);

// The values split at every comma (empty fields kept): "a,,b" gives "a", "", "b"; an
// empty text gives no field at all.
std::vector<std::string_view> splitFields(std::string_view values);

// As splitFields for a record of `fieldCount` fields whose first field is a text that may
// hold commas: when the values hold more fields than that, the surplus belongs to the
// first field. With fewer fields (older files leave the last ones out) nothing is joined.
std::vector<std::string_view> splitFieldsWithLeadingText(std::string_view values, std::size_t fieldCount);

// The readers' tolerant numbers: the number at the start of a field after blanks and an
// optional sign, 0 when the field starts with none (or it does not fit).
std::int64_t leadingInteger(std::string_view field);
double leadingNumber(std::string_view field);

// The decimals LineBuilder::fixed writes unless told otherwise: the file's lengths.
inline constexpr int kFixedDecimals = 6;

// The value a number reads back as once LineBuilder::fixed has written it with
// `precision` decimals. Readers take lengths so, and an object then reads the same from
// a file as from every file written after it: a height of 0.0000004, written 0.000000,
// is no height on the first reading either.
double asWritten(double value, int precision = kFixedDecimals);

// A text cut where a reader would end it: at the first comma, CR or LF.
std::string_view cutAtFieldEnd(std::string_view text);
// A text cut at its first CR or LF, for texts that may hold commas.
std::string_view cutAtLineBreak(std::string_view text);

// Builds one line (without its line end): the keyword, the separator before the first
// value, then the values separated by commas.
class LineBuilder {
 public:
  explicit LineBuilder(std::string_view keyword, char separator = ' ');

  LineBuilder& integer(std::int64_t value);
  // As printf "%.<precision>f", always with a decimal point.
  LineBuilder& fixed(double value, int precision = kFixedDecimals);
  // A text inside the line: cut at its first comma or line break.
  LineBuilder& word(std::string_view text);
  // A text that keeps its commas (a leading path or the last text): cut at a line break.
  LineBuilder& text(std::string_view text);

  const std::string& str() const& { return line_; }
  std::string str() && { return std::move(line_); }

 private:
  void beginValue();

  std::string line_;
  char separator_;
  bool first_ = true;
};

}  // namespace layout_file
