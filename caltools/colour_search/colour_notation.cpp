/*
 * Reads and writes the texts of the colour notations. Parsing is tolerant: leading spaces and tabs
 * are skipped, and a missing number reads as 0. The hexadecimal reader alone is strict and refuses
 * anything but six hex digits. It also tests whether a path names a colour chart by its extension.
 */
#include "caltools/colour_search/colour_notation.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include "platform/text_numbers.h"

namespace caltools {
namespace {

// Only spaces and tabs are skipped; other whitespace ends the blank run.
std::string_view withoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// Returns -1 for any character that is not a hexadecimal digit, which ParseHexText takes as a
// refusal.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return -1;
}

}  // namespace

void ShowRgbValues(ColourNotationFields& fields, const ColourValues& colour) {
  fields.red = std::to_string(colour.red);
  fields.green = std::to_string(colour.green);
  fields.blue = std::to_string(colour.blue);
}

std::string HexText(const ColourValues& colour) {
  char text[8];
  // Each component is masked to its low byte, so 256 prints as "00". Six digits plus the
  // terminator fit the 8-byte buffer.
  std::snprintf(text, sizeof text, "%02X%02X%02X", colour.red & 0xFF, colour.green & 0xFF, colour.blue & 0xFF);
  return text;
}

std::optional<ColourValues> ParseHexText(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  int values[3] = {};
  for (std::size_t i = 0; i < 6; ++i) {
    const int digit = hexDigit(text[i]);
    if (digit < 0) return std::nullopt;
    // Digit i goes to component i/2, so "1A2B3C" gives 26, 43, 60.
    values[i / 2] = values[i / 2] * 16 + digit;
  }
  return ColourValues{values[0], values[1], values[2]};
}

std::string ValueText(double value) { return platform::formatFixed(value, 3, 2); }

double LeadingNumber(std::string_view text) {
  text = withoutLeadingBlanks(text);
  // The longest prefix that reads as a number: sign, digits, one point, digits.
  std::size_t end = 0;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  bool digits = false;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) ++end, digits = true;
  if (end < text.size() && text[end] == '.') {
    ++end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) ++end, digits = true;
  }
  // A sign or point with no digits, such as "+" or ".", reads as 0. "-.5x" reads as -0.5, and
  // "1.2.3" reads as 1.2.
  if (!digits) return 0.0;
  return platform::parseDouble(text.substr(0, end)).value_or(0.0);
}

int LeadingInteger(std::string_view text) {
  text = withoutLeadingBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  long long value = 0;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) break;
    value = value * 10 + (c - '0');
    // Overflow is capped before the sign is applied, so a long negative number gives -INT_MAX.
    if (value > INT_MAX) {
      value = INT_MAX;
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

bool IsColourChartPath(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = path.substr(dot + 1);
  // The extension only has to start with the three letters: "a.XCD" and "a.xcdx" pass, "a.xc" and
  // a path without a dot fail.
  return extension.size() >= 3 && std::tolower(static_cast<unsigned char>(extension[0])) == 'x' &&
         std::tolower(static_cast<unsigned char>(extension[1])) == 'c' &&
         std::tolower(static_cast<unsigned char>(extension[2])) == 'd';
}

}  // namespace caltools
