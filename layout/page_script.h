#pragma once
// PageScript: the two drawing statements of layout files, written by the layout writer,
// the test pages and the calibration pages, and read by the print server.
//
//   TEXT:x,y,width,size,angle,alignment,text
//   COLOR:x,y,width,height,type,values[,name]
//
// x, y, width, height and size are millimetres (width 0: as wide as the text); angle is a
// whole number of degrees; alignment is LEFT, CENTER or RIGHT. The text runs to the line
// end and may hold commas.
//
// Colour types and their values: RGB and RGBI (converted through the ICC proofing path)
// three whole numbers 0..255; LAB three decimal numbers; SPOT and CHANNEL one whole number
// 0..255 per ink channel. The optional name asks the job's calibration for its own
// values of a named colour.
//
// The one rule for SPOT and CHANNEL: every value is followed by a comma, and the field
// after the last value's comma is the name (empty for none). So "SPOT,10,20," is two
// values and no name, "SPOT,10,20,Cyan" two values named Cyan. A reader takes as many
// values as its calibration has channels, ignores further ones and takes missing ones
// as 0 (inkValuesFor), so pages that always list twelve values print on any printer.
// Lines of older writers leave the last comma out ("CHANNEL,0,0,0,255"): a printer reads
// one value per channel first, so a last field that is a number among those is a value
// (readColourValues).
//
// Numbers are written as printf would in the C locale: "%f", "%.2f", "%d" or with a width
// such as "%5.1f" ("  3.5"). The tokenizer keeps the form it found, so a line that was
// tokenized formats back to the same text (a number of more decimals than the formatter
// writes keeps as many as it writes).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/result.h"

namespace page_script {

inline constexpr std::string_view kTextKeyword = "TEXT";
inline constexpr std::string_view kColourKeyword = "COLOR";

// The most ink values a SPOT or CHANNEL statement may carry (a chart's ink patch holds 64).
inline constexpr std::size_t kMaxInkValues = 64;
// Positions and sizes beyond this many millimetres (a kilometre) are refused.
inline constexpr double kMaxLength = 1'000'000.0;
// Lab components beyond this magnitude are refused.
inline constexpr double kMaxLabComponent = 1000.0;

// How a number is written: at least `width` characters (leading blanks), `precision`
// digits after the point, or a whole number ("%d") when precision is kWholeNumber.
struct NumberStyle {
  static constexpr int kWholeNumber = -1;
  int width = 0;
  int precision = 6;
  bool operator==(const NumberStyle&) const = default;
};

inline constexpr NumberStyle kFixed{0, 6};                            // "%f"
inline constexpr NumberStyle kWhole{0, NumberStyle::kWholeNumber};    // "%d"
constexpr NumberStyle fixedStyle(int precision, int width = 0) { return {width, precision}; }

// A number with the form it is written in. A whole-number style writes the value
// truncated toward zero, as "%d" of an int would.
struct Number {
  double value = 0;
  NumberStyle style = kFixed;
  bool operator==(const Number&) const = default;
};
constexpr Number fixedNumber(double value) { return {value, kFixed}; }
constexpr Number wholeNumber(double value) { return {value, kWhole}; }

std::string formatNumber(const Number& number);

// One field as a number: optional leading blanks (they give the width), an optional "-",
// digits, and optionally a point and digits. Anything else (exponents, "nan", a decimal
// comma, trailing characters other than blanks) is no number. More decimals than
// formatNumber writes (platform::kMaxFixedPrecision) are rounded to that many.
std::optional<Number> parseNumber(std::string_view field);

enum class Alignment { kLeft, kCenter, kRight };
std::string_view alignmentWord(Alignment alignment);

struct TextItem {
  Number x, y;
  Number width = wholeNumber(0);
  Number size = wholeNumber(3);
  int angle = 0;
  Alignment alignment = Alignment::kLeft;
  std::string text;
  bool operator==(const TextItem&) const = default;
};

enum class ColourType { kSpot, kChannel, kRgb, kRgbIcc, kLab };
std::string_view colourTypeWord(ColourType type);

// The colour of a statement: its type and values (the fifth and following fields).
struct ColourSpec {
  ColourType type = ColourType::kRgb;
  std::vector<Number> values;
  bool operator==(const ColourSpec&) const = default;
};

struct ColourItem {
  Number x, y, width, height;
  ColourSpec colour;
  std::string name;  // empty: no name
  bool operator==(const ColourItem&) const = default;
};

using Item = std::variant<TextItem, ColourItem>;

// Convenience constructors for writers.
ColourSpec rgbColour(int red, int green, int blue, ColourType type = ColourType::kRgb);
ColourSpec labColour(double L, double a, double b);
ColourSpec inkColour(ColourType type, const std::vector<int>& values);

// The lines, without their line end. A text is cut at its first line break and a name at
// its first comma or line break: nothing after them could be read back.
std::string formatTextLine(const TextItem& item);
std::string formatColourLine(const ColourItem& item);
std::string formatLine(const Item& item);
// The colour part alone, "SPOT,10,20," or "RGB,1,2,3", as image colour lists keep it.
std::string formatColourSpec(const ColourSpec& spec);

// The values of a statement (what follows "TEXT:" or "COLOR:"). ISOLATED_TEXT records of
// layout files carry the values of a TEXT statement. A text and a name end at their first
// line break.
platform::Result<TextItem> parseTextValues(std::string_view values);
platform::Result<ColourItem> parseColourValues(std::string_view values);

// How the print server reads the statements of any writer, old or new: a number is the
// leading number of its field, as the C library reads it ("255.0" is 255, "x" is 0); colour
// values are held to 0..255 and Lab components to kMaxLabComponent; an unknown colour type
// gives no colour, and the field after it may still name one; a missing alignment centres
// the text. Each value read, held or skipped so is told in `notes`, for the debug log.
// Missing fields, positions and sizes beyond kMaxLength and more than kMaxInkValues ink
// values are still refused.
struct ColourReading {
  ColourItem item;
  bool coloured = true;  // false: the type word is none of the five
  std::vector<std::string> notes;
};
struct TextReading {
  TextItem item;
  std::vector<std::string> notes;
};
// `channels` is the printer's ink channel count: SPOT and CHANNEL take the last field as a
// value when it is a number within the first `channels` fields after the type.
platform::Result<ColourReading> readColourValues(std::string_view values, std::size_t channels);
platform::Result<TextReading> readTextValues(std::string_view values);
// A whole line; the keyword may be followed by a blank after its colon ("TEXT: 1,...").
// Lines of any other keyword are refused.
platform::Result<Item> parseLine(std::string_view line);
// A colour part alone; a trailing comma after the values is allowed for every type.
platform::Result<ColourSpec> parseColourSpec(std::string_view text);

// The ink values a composer of `channels` channels takes from a SPOT or CHANNEL colour:
// further values are ignored and missing ones are 0. Empty for other types.
std::vector<std::uint8_t> inkValuesFor(const ColourSpec& spec, std::size_t channels);

}  // namespace page_script
