/*
 * Reads and writes the lines of layout files. splitKeyword separates the keyword from the values.
 * splitFields and splitFieldsWithLeadingText cut the values into views that point into the
 * caller's text, so that text must outlive them. leadingInteger and leadingNumber read numbers
 * without ever failing: any bad field gives 0. LineBuilder writes in the other direction: the
 * keyword, then each value after the separator or a comma, with texts cut where a reader would
 * stop.
 */
#include "layout/layout_file_syntax.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/text_numbers.h"

namespace layout_file {
namespace {

// Removes every trailing CR and LF, so a CR LF line and an LF line read the same.
std::string_view withoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

// Blanks and one sign before a number, as the C readers skipped them.
std::string_view numberStart(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  // Only a plus sign is dropped here, because std::from_chars accepts a leading minus for doubles
  // but rejects a plus.
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  return field;
}

}  // namespace

KeywordLine splitKeyword(std::string_view line) {
  line = withoutLineEnd(line);
  std::size_t begin = 0;
  while (begin < line.size() && isKeywordDelimiter(line[begin])) ++begin;
  std::size_t end = begin;
  while (end < line.size() && !isKeywordDelimiter(line[end])) ++end;
  KeywordLine result;
  result.keyword = line.substr(begin, end - begin);
  // end + 1 skips exactly the one delimiter that ended the keyword. A line with no delimiter after
  // its keyword, such as "DEFINE", gets empty values.
  result.values = end < line.size() ? line.substr(end + 1) : std::string_view{};
  return result;
}

std::vector<std::string_view> splitFields(std::string_view values) {
  std::vector<std::string_view> fields;
  // An empty text gives no fields at all, whereas "," gives two empty fields.
  if (values.empty()) return fields;
  for (;;) {
    std::size_t comma = values.find(',');
    fields.push_back(values.substr(0, comma));
    // The last field is the rest of the text, because substr with npos runs to the end.
    if (comma == std::string_view::npos) break;
    values.remove_prefix(comma + 1);
  }
  return fields;
}

std::vector<std::string_view> splitFieldsWithLeadingText(std::string_view values, std::size_t fieldCount) {
  std::vector<std::string_view> fields = splitFields(values);
  if (fieldCount == 0 || fields.size() <= fieldCount) return fields;
  const std::size_t surplus = fields.size() - fieldCount;
  // The first field runs from the start of the values to the end of the last surplus field.
  const char* begin = values.data();
  // For fieldCount 3 and "a,b,c,d" there is 1 surplus field. The first field then runs from "a" to
  // the end of "b", which gives "a,b", "c", "d". This works because every field is a view into
  // `values`.
  const char* end = fields[surplus].data() + fields[surplus].size();
  std::vector<std::string_view> joined;
  joined.reserve(fieldCount);
  joined.emplace_back(begin, static_cast<std::size_t>(end - begin));
  joined.insert(joined.end(), fields.begin() + static_cast<std::ptrdiff_t>(surplus) + 1, fields.end());
  return joined;
}

std::int64_t leadingInteger(std::string_view field) {
  std::string_view start = field;
  while (!start.empty() && (start.front() == ' ' || start.front() == '\t')) start.remove_prefix(1);
  bool negative = false;
  if (!start.empty() && (start.front() == '+' || start.front() == '-')) {
    negative = start.front() == '-';
    start.remove_prefix(1);
  }
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(start.data(), start.data() + start.size(), magnitude);
  // from_chars for an unsigned value rejects a sign, so the sign is read by hand above. A field
  // without digits, or with digits that do not fit 64 bits, gives 0.
  if (error != std::errc() || end == start.data()) return 0;
  constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(INT64_MAX);
  // A negative value may be one larger in magnitude than a positive one, so that INT64_MIN still
  // fits.
  if (magnitude > kLargest + (negative ? 1 : 0)) return 0;
  // Negating INT64_MAX + 1 after the cast would overflow, so that one magnitude maps straight to
  // INT64_MIN.
  if (negative) return magnitude == kLargest + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  return static_cast<std::int64_t>(magnitude);
}

double leadingNumber(std::string_view field) {
  std::string_view start = numberStart(field);
  double value = 0;
  auto [end, error] =
      std::from_chars(start.data(), start.data() + start.size(), value, std::chars_format::general);
  // The general format also parses "inf" and "nan", and the non-finite check turns those into 0,
  // as it does for out-of-range values.
  if (error != std::errc() || end == start.data() || !std::isfinite(value)) return 0;
  return value;
}

double asWritten(double value, int precision) {
  // The value makes a round trip through the text the writer would produce. For example, 0.0000004
  // at 6 decimals becomes "0.000000" and then 0. If the text cannot be parsed back, the value is
  // kept as it was.
  return platform::parseDouble(platform::formatFixed(value, precision)).value_or(value);
}

std::string_view cutAtFieldEnd(std::string_view text) { return text.substr(0, text.find_first_of(",\r\n")); }

std::string_view cutAtLineBreak(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

LineBuilder::LineBuilder(std::string_view keyword, char separator) : line_(keyword), separator_(separator) {}

void LineBuilder::beginValue() {
  // LineBuilder("BOTTOM_SPACE").fixed(0) gives "BOTTOM_SPACE 0.000000". A second value would
  // follow after a comma.
  line_.push_back(first_ ? separator_ : ',');
  first_ = false;
}

LineBuilder& LineBuilder::integer(std::int64_t value) {
  beginValue();
  line_ += platform::formatInteger(value);
  return *this;
}

LineBuilder& LineBuilder::fixed(double value, int precision) {
  beginValue();
  line_ += platform::formatFixed(value, precision);
  return *this;
}

LineBuilder& LineBuilder::word(std::string_view text) {
  beginValue();
  line_ += cutAtFieldEnd(text);
  return *this;
}

LineBuilder& LineBuilder::text(std::string_view text) {
  beginValue();
  line_ += cutAtLineBreak(text);
  return *this;
}

}  // namespace layout_file
