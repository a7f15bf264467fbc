/*
 * Small text helpers for the generated pages and exports: HTML escaping, cutting UTF-8 text on a
 * character boundary, two duration formats, and CSV quoting.
 */
#include "app/web/page_text.h"

namespace web {

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string_view CutAtCharacter(std::string_view text, std::size_t maxBytes) {
  // When only continuation bytes precede the cut, the result is empty: a two-byte character with
  // maxBytes 1 gives "".
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  // Back up over continuation bytes to the start of the character that would be cut.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

namespace {

std::string TwoDigits(std::int64_t value) {
  std::string digits = std::to_string(value);
  return digits.size() < 2 ? "0" + digits : digits;
}

}  // namespace

std::string FormatLongDuration(std::int64_t seconds) {
  // For 5400 seconds: 1 hour, 90 % 60 = 30 minutes, 0 seconds, so "1h:30m:0s"; hours are not
  // wrapped at a day.
  return std::to_string(seconds / 3600) + "h:" + std::to_string(seconds / 60 % 60) + "m:" +
         std::to_string(seconds % 60) + "s";
}

std::string FormatShortDuration(std::int64_t seconds) {
  // For 3725 seconds this gives "1:02:05"; TwoDigits pads only one-character numbers.
  return std::to_string(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60);
}

std::string CsvField(std::string_view text) {
  // Fields without a comma, quote, CR or LF pass unchanged; a"b,c becomes "a""b,c".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace web
