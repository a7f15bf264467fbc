/*
 * Converts numbers to and from text with std::to_chars and std::from_chars, which ignore the
 * locale, so a decimal point is written and read whatever the process locale is. Formatting writes
 * into a stack buffer sized for the widest result of its form. Parsing passes the text through
 * numberBody, which drops blanks and one leading "+", and then parseWhole accepts it only when
 * from_chars used up every remaining character.
 */
#include "platform/text_numbers.h"

#include <charconv>
#include <system_error>

namespace platform {
namespace {

// Room for any double in fixed form with a precision up to kMaxFixedPrecision digits.
constexpr std::size_t kNumberBuffer = 400;

// A trailing CR is dropped as well, so a field cut from a CR LF line still parses; a leading CR is
// not.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// from_chars takes neither a leading "+" nor blanks; the C readers we replace took both.
std::string_view numberBody(std::string_view text) {
  text = trimBlanks(text);
  // Only one "+" is removed: "++1" leaves "+1", which from_chars then refuses.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return {};  // "+-1" is no number
  }
  return text;
}

template <class T>
std::optional<T> parseWhole(std::string_view text) {
  std::string_view body = numberBody(text);
  if (body.empty()) return std::nullopt;
  T value{};
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  // An out-of-range value (an int64 text of twenty nines) sets error, and the end check refuses
  // trailing text: "12abc" and "1,5" stop before their last characters and give nothing.
  if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string formatFixed(double value, int precision) {
  char buffer[kNumberBuffer];
  // The clamp keeps the largest double's 309 integer digits, sign, point and 50 decimals (361
  // characters) inside the 400-byte buffer.
  if (precision < 0) precision = 0;
  if (precision > kMaxFixedPrecision) precision = kMaxFixedPrecision;
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  return std::string(buffer, result.ptr);
}

std::string formatFixed(double value, int width, int precision) {
  std::string text = formatFixed(value, precision);
  // Only short texts are padded, on the left: width 8 with "3.14" gives four blanks first; a
  // longer text stays as it is.
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string formatGeneral(double value) {
  char buffer[kNumberBuffer];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

std::string formatShortest(double value) {
  char buffer[kNumberBuffer];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string formatInteger(std::int64_t value) {
  // The longest int64, its minimum, is 20 characters with the minus sign.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::optional<double> parseDouble(std::string_view text) { return parseWhole<double>(text); }
std::optional<float> parseFloat(std::string_view text) { return parseWhole<float>(text); }
std::optional<std::int64_t> parseInteger(std::string_view text) { return parseWhole<std::int64_t>(text); }

}  // namespace platform
