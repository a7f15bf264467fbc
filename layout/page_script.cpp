#include "layout/page_script.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "layout/layout_file_syntax.h"
#include "platform/text_numbers.h"

namespace page_script {
namespace {

using platform::Error;

constexpr std::size_t kTextFieldsBeforeText = 6;  // x, y, width, size, angle, alignment
constexpr std::size_t kGeometryFields = 4;        // x, y, width, height of a colour

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isInkType(ColourType type) { return type == ColourType::kSpot || type == ColourType::kChannel; }

std::optional<ColourType> colourTypeOf(std::string_view word) {
  if (word == "SPOT") return ColourType::kSpot;
  if (word == "CHANNEL") return ColourType::kChannel;
  if (word == "RGB") return ColourType::kRgb;
  if (word == "RGBI") return ColourType::kRgbIcc;
  if (word == "LAB") return ColourType::kLab;
  return std::nullopt;
}

Error fieldError(std::string_view what, std::string_view field) {
  return Error{std::string(what) + " is not a valid number: \"" + std::string(field) + "\""};
}

// A field quoted for a note, cut short: a hostile field may be a megabyte long.
std::string quoted(std::string_view field) {
  constexpr std::size_t kShown = 40;
  return "\"" + std::string(field.substr(0, kShown)) + (field.size() > kShown ? "...\"" : "\"");
}

// Reads the numbers of one statement. Strict (without notes): only the forms the writers
// produce, so that a line formats back to its own text. Tolerant (with notes): as the
// print server reads any file, each value it had to read, hold or skip noted.
class FieldReader {
 public:
  explicit FieldReader(std::vector<std::string>* notes = nullptr) : notes_(notes) {}

  bool tolerant() const { return notes_ != nullptr; }
  void note(std::string text) const {
    if (notes_ != nullptr) notes_->push_back(std::move(text));
  }

  // A position or size in millimetres; beyond kMaxLength refused in both ways.
  platform::Result<Number> length(std::string_view what, std::string_view field) const {
    std::optional<Number> read = number(what, field, false);
    if (!read) return fieldError(what, field);
    if (std::fabs(read->value) > kMaxLength) {
      return Error{std::string(what) + " is out of range: " + std::string(field)};
    }
    return *read;
  }

  // A whole number 0..255 (an ink value or an RGB component).
  platform::Result<Number> byte(std::string_view field) const { return bounded("a colour value", field, true, 0, 255); }
  platform::Result<Number> labComponent(std::string_view field) const {
    return bounded("a Lab value", field, false, -kMaxLabComponent, kMaxLabComponent);
  }
  platform::Result<Number> angle(std::string_view field) const { return bounded("the angle", field, true, -1e9, 1e9); }

 private:
  // Strictly the field as a number (a whole one when asked for); tolerantly its leading
  // number, 0 when it has none.
  std::optional<Number> number(std::string_view what, std::string_view field, bool whole) const {
    std::optional<Number> exact = parseNumber(field);
    if (exact && (!whole || exact->style.precision == NumberStyle::kWholeNumber)) return exact;
    if (!tolerant()) return std::nullopt;
    const Number read = whole ? wholeNumber(static_cast<double>(layout_file::leadingInteger(field)))
                              : fixedNumber(layout_file::leadingNumber(field));
    note(std::string(what) + " " + quoted(field) + " is read as " + formatNumber(read));
    return read;
  }

  // A number within [low, high]: beyond it refused strictly, held tolerantly.
  platform::Result<Number> bounded(std::string_view what, std::string_view field, bool whole, double low,
                                   double high) const {
    std::optional<Number> read = number(what, field, whole);
    if (!read) return fieldError(what, field);
    if (read->value >= low && read->value <= high) return *read;
    if (!tolerant()) return Error{std::string(what) + " is out of range: " + std::string(field)};
    read->value = std::clamp(read->value, low, high);
    note(std::string(what) + " " + quoted(field) + " is held to " + formatNumber(*read));
    return *read;
  }

  std::vector<std::string>* notes_;
};

// The values of a colour; `fields` are the fields after the type word. A tolerant reader
// takes an ink colour without values (all its inks are then 0).
platform::Result<ColourSpec> parseSpecValues(ColourType type, std::span<const std::string_view> fields,
                                             const FieldReader& reader) {
  ColourSpec spec;
  spec.type = type;
  if (isInkType(type)) {
    if (fields.empty() && !reader.tolerant()) return Error{"the colour has no ink values"};
    if (fields.size() > kMaxInkValues) return Error{"the colour has more than 64 ink values"};
  } else if (fields.size() < 3) {
    return Error{"the colour has fewer than three values"};
  } else if (fields.size() > 3) {
    return Error{"the colour has too many values"};
  }
  for (std::string_view field : fields) {
    platform::Result<Number> value = type == ColourType::kLab ? reader.labComponent(field) : reader.byte(field);
    if (!value) return Error{value.error()};
    spec.values.push_back(*value);
  }
  return spec;
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string formatNumber(const Number& number) {
  if (number.style.precision == NumberStyle::kWholeNumber) {
    // "+ 0.0" turns a negative zero into "0", as "%d" writes it.
    return platform::formatFixed(std::trunc(number.value) + 0.0, number.style.width, 0);
  }
  return platform::formatFixed(number.value, number.style.width, number.style.precision);
}

std::optional<Number> parseNumber(std::string_view field) {
  std::size_t blanks = 0;
  while (blanks < field.size() && field[blanks] == ' ') ++blanks;
  std::string_view body = field.substr(blanks);
  while (!body.empty() && body.back() == ' ') body.remove_suffix(1);

  std::size_t i = 0;
  if (i < body.size() && body[i] == '-') ++i;
  const std::size_t digitsStart = i;
  while (i < body.size() && isDigit(body[i])) ++i;
  if (i == digitsStart) return std::nullopt;
  int precision = NumberStyle::kWholeNumber;
  if (i < body.size() && body[i] == '.') {
    const std::size_t fractionStart = ++i;
    while (i < body.size() && isDigit(body[i])) ++i;
    if (i == fractionStart) return std::nullopt;
    precision = static_cast<int>(i - fractionStart);
  }
  if (i != body.size()) return std::nullopt;

  std::optional<double> value = platform::parseDouble(body);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  if (precision > platform::kMaxFixedPrecision) {
    // The formatter writes no more decimals: keep the number as it would write it, so
    // that the number reads back the same after it was formatted.
    precision = platform::kMaxFixedPrecision;
    value = platform::parseDouble(platform::formatFixed(*value, precision));
    if (!value) return std::nullopt;
  }
  Number number;
  number.value = *value;
  number.style.precision = precision;
  number.style.width = blanks > 0 ? static_cast<int>(blanks + body.size()) : 0;
  return number;
}

std::string_view alignmentWord(Alignment alignment) {
  switch (alignment) {
    case Alignment::kLeft: return "LEFT";
    case Alignment::kCenter: return "CENTER";
    case Alignment::kRight: return "RIGHT";
  }
  return "LEFT";
}

std::string_view colourTypeWord(ColourType type) {
  switch (type) {
    case ColourType::kSpot: return "SPOT";
    case ColourType::kChannel: return "CHANNEL";
    case ColourType::kRgb: return "RGB";
    case ColourType::kRgbIcc: return "RGBI";
    case ColourType::kLab: return "LAB";
  }
  return "RGB";
}

ColourSpec rgbColour(int red, int green, int blue, ColourType type) {
  return {type, {wholeNumber(red), wholeNumber(green), wholeNumber(blue)}};
}

ColourSpec labColour(double L, double a, double b) { return {ColourType::kLab, {fixedNumber(L), fixedNumber(a), fixedNumber(b)}}; }

ColourSpec inkColour(ColourType type, const std::vector<int>& values) {
  ColourSpec spec{type, {}};
  for (int value : values) spec.values.push_back(wholeNumber(value));
  return spec;
}

std::string formatColourSpec(const ColourSpec& spec) {
  std::string text(colourTypeWord(spec.type));
  for (const Number& value : spec.values) {
    text += ',';
    text += formatNumber(value);
  }
  if (isInkType(spec.type)) text += ',';
  return text;
}

std::string formatTextLine(const TextItem& item) {
  std::string line(kTextKeyword);
  line += ':';
  for (const Number* number : {&item.x, &item.y, &item.width, &item.size}) {
    line += formatNumber(*number);
    line += ',';
  }
  line += platform::formatInteger(item.angle);
  line += ',';
  line += alignmentWord(item.alignment);
  line += ',';
  line += layout_file::cutAtLineBreak(item.text);
  return line;
}

std::string formatColourLine(const ColourItem& item) {
  std::string line(kColourKeyword);
  line += ':';
  for (const Number* number : {&item.x, &item.y, &item.width, &item.height}) {
    line += formatNumber(*number);
    line += ',';
  }
  line += formatColourSpec(item.colour);
  std::string_view name = layout_file::cutAtFieldEnd(item.name);
  // Ink values end in a comma already: the name (or nothing) follows it.
  if (isInkType(item.colour.type)) {
    line += name;
  } else if (!name.empty()) {
    line += ',';
    line += name;
  }
  return line;
}

std::string formatLine(const Item& item) {
  if (const TextItem* text = std::get_if<TextItem>(&item)) return formatTextLine(*text);
  return formatColourLine(std::get<ColourItem>(item));
}

namespace {

platform::Result<TextItem> textStatement(std::string_view values, const FieldReader& reader) {
  std::string_view fields[kTextFieldsBeforeText];
  std::string_view rest = values;
  for (std::size_t i = 0; i < kTextFieldsBeforeText; ++i) {
    std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return Error{"the text statement misses fields"};
    fields[i] = rest.substr(0, comma);
    rest.remove_prefix(comma + 1);
  }
  TextItem item;
  const char* names[] = {"x", "y", "the width", "the size"};
  Number* targets[] = {&item.x, &item.y, &item.width, &item.size};
  for (std::size_t i = 0; i < 4; ++i) {
    platform::Result<Number> number = reader.length(names[i], fields[i]);
    if (!number) return Error{number.error()};
    *targets[i] = *number;
  }
  platform::Result<Number> angle = reader.angle(fields[4]);
  if (!angle) return Error{angle.error()};
  item.angle = static_cast<int>(angle->value);
  std::string_view alignment = trimBlanks(fields[5]);
  if (alignment.empty() && !reader.tolerant()) return Error{"the text statement has no alignment"};
  // Any other word centres the text, as the print server always did.
  item.alignment = alignment == "LEFT" ? Alignment::kLeft : alignment == "RIGHT" ? Alignment::kRight : Alignment::kCenter;
  item.text = std::string(layout_file::cutAtLineBreak(rest));
  return item;
}

// True when the last field of a SPOT or CHANNEL colour is one of a printer's `channels`
// values rather than the name: a number among the first `channels` fields. The writer's
// own form always ends its values with a comma, so this only concerns older lines.
bool lastFieldIsInkValue(std::span<const std::string_view> fields, std::size_t channels) {
  return !fields.empty() && fields.size() <= channels && parseNumber(fields.back()).has_value();
}

// A colour statement; `channels` is the printer's channel count for a tolerant reader, 0
// for the writer's rule alone. `coloured` turns false for an unknown type (tolerant only).
platform::Result<ColourItem> colourStatement(std::string_view values, const FieldReader& reader, std::size_t channels,
                                             bool& coloured) {
  std::vector<std::string_view> fields = layout_file::splitFields(values);
  if (fields.size() <= kGeometryFields) return Error{"the colour statement misses fields"};
  ColourItem item;
  const char* names[] = {"x", "y", "the width", "the height"};
  Number* targets[] = {&item.x, &item.y, &item.width, &item.height};
  for (std::size_t i = 0; i < kGeometryFields; ++i) {
    platform::Result<Number> number = reader.length(names[i], fields[i]);
    if (!number) return Error{number.error()};
    *targets[i] = *number;
  }
  // A name, like a text, ends at a line break.
  auto nameOf = [](std::string_view field) { return std::string(layout_file::cutAtLineBreak(field)); };
  std::span<const std::string_view> rest(fields.begin() + kGeometryFields + 1, fields.end());
  const std::string_view word = trimBlanks(fields[kGeometryFields]);
  std::optional<ColourType> type = colourTypeOf(word);
  coloured = type.has_value();
  if (!type) {
    if (!reader.tolerant()) return Error{"unknown colour type \"" + std::string(word) + "\""};
    // Any other word sets no colour; the field after it may still name one.
    reader.note("the colour type " + quoted(word) + " is unknown: the patch has no colour of its own");
    if (!rest.empty()) item.name = nameOf(rest.front());
    return item;
  }

  std::span<const std::string_view> valueFields = rest;
  if (isInkType(*type)) {
    // The field after the last value's comma is the name; without it the line misses
    // its end ("SPOT,1,2" would read as one value named "2").
    if (rest.empty() && !reader.tolerant()) return Error{"the colour has no ink values"};
    if (!rest.empty() && !lastFieldIsInkValue(rest, channels)) {
      valueFields = rest.first(rest.size() - 1);
      item.name = nameOf(rest.back());
    }
  } else if (rest.size() > 3) {
    if (rest.size() > 4) {
      if (!reader.tolerant()) return Error{"the colour statement has too many fields"};
      reader.note(std::to_string(rest.size() - 4) + " fields after the colour's name are skipped");
    }
    valueFields = rest.first(3);
    item.name = nameOf(rest[3]);
  }
  platform::Result<ColourSpec> spec = parseSpecValues(*type, valueFields, reader);
  if (!spec) return Error{spec.error()};
  item.colour = std::move(spec).value();
  return item;
}

}  // namespace

platform::Result<TextItem> parseTextValues(std::string_view values) { return textStatement(values, FieldReader()); }

platform::Result<ColourItem> parseColourValues(std::string_view values) {
  bool coloured = true;
  return colourStatement(values, FieldReader(), 0, coloured);
}

platform::Result<ColourReading> readColourValues(std::string_view values, std::size_t channels) {
  ColourReading reading;
  platform::Result<ColourItem> item = colourStatement(values, FieldReader(&reading.notes), channels, reading.coloured);
  if (!item) return Error{item.error()};
  reading.item = std::move(item).value();
  return reading;
}

platform::Result<TextReading> readTextValues(std::string_view values) {
  TextReading reading;
  platform::Result<TextItem> item = textStatement(values, FieldReader(&reading.notes));
  if (!item) return Error{item.error()};
  reading.item = std::move(item).value();
  return reading;
}

platform::Result<Item> parseLine(std::string_view line) {
  layout_file::KeywordLine split = layout_file::splitKeyword(line);
  if (split.keyword == kTextKeyword) {
    platform::Result<TextItem> text = parseTextValues(split.values);
    if (!text) return Error{text.error()};
    return Item(std::move(text).value());
  }
  if (split.keyword == kColourKeyword) {
    platform::Result<ColourItem> colour = parseColourValues(split.values);
    if (!colour) return Error{colour.error()};
    return Item(std::move(colour).value());
  }
  return Error{"not a page script statement: \"" + std::string(split.keyword) + "\""};
}

platform::Result<ColourSpec> parseColourSpec(std::string_view text) {
  std::vector<std::string_view> fields = layout_file::splitFields(text);
  if (fields.empty()) return Error{"the colour is empty"};
  std::optional<ColourType> type = colourTypeOf(trimBlanks(fields.front()));
  if (!type) return Error{"unknown colour type \"" + std::string(fields.front()) + "\""};
  std::span<const std::string_view> values(fields.begin() + 1, fields.end());
  if (!values.empty() && values.back().empty()) values = values.first(values.size() - 1);
  return parseSpecValues(*type, values, FieldReader());
}

std::vector<std::uint8_t> inkValuesFor(const ColourSpec& spec, std::size_t channels) {
  if (!isInkType(spec.type)) return {};
  std::vector<std::uint8_t> inks(channels, 0);
  const std::size_t taken = std::min(channels, spec.values.size());
  for (std::size_t i = 0; i < taken; ++i) {
    inks[i] = static_cast<std::uint8_t>(std::clamp(spec.values[i].value, 0.0, 255.0));
  }
  return inks;
}

}  // namespace page_script
