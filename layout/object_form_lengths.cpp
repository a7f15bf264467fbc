/*
 * Turns the lengths the operator types into millimetres and writes millimetres back as text.
 * ReadLength tries its forms in a fixed order: a leading '*' or a slash scales the base, a '%'
 * takes a share of it, "cm", "mm" or 'm' in the text names the unit, and plain numbers take the
 * operator's unit. LeadingNumber reads the number each form starts with.
 */
#include "layout/object_form_lengths.h"

#include <charconv>
#include <cstddef>

#include "platform/text_numbers.h"

namespace form_lengths {

namespace {

constexpr double kMmPerInch = 25.4;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "%5d": right-aligned in five characters.
std::string padded(std::string text) { return text.size() < 5 ? std::string(5 - text.size(), ' ') + text : text; }

}  // namespace

// Skips spaces and tabs, takes one sign, then digits with at most one point; the first other
// character ends the number: "12.5.3" reads 12.5, "1e3" reads 1, and "abc" reads 0.
double LeadingNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  bool negative = false;
  if (start < text.size() && (text[start] == '+' || text[start] == '-')) {
    negative = text[start] == '-';
    ++start;
  }
  // Digits with at most one decimal point; an exponent is not part of a typed length.
  std::size_t end = start;
  bool point = false, digits = false;
  for (; end < text.size(); ++end) {
    if (isDigit(text[end])) {
      digits = true;
    } else if (text[end] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A lone sign or point has no digits, so it reads 0.
  if (!digits) return 0;
  double value = 0;
  const char* first = text.data() + start;
  if (std::from_chars(first, text.data() + end, value, std::chars_format::fixed).ec != std::errc{}) return 0;
  return negative ? -value : value;
}

double ReadLength(std::string_view text, double base, int unit) {
  // "*2" with base 150 gives 300.
  if (!text.empty() && text.front() == '*') return LeadingNumber(text.substr(1)) * base;
  if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    double a = LeadingNumber(text.substr(0, slash));
    double b = LeadingNumber(text.substr(slash + 1));
    // A zero or empty side counts as 1: with base 200, "/4" gives 50 and "3/" gives 600.
    if (a == 0) a = 1;
    if (b == 0) b = 1;
    return base * a / b;
  }
  const double number = LeadingNumber(text);
  if (text.find('%') != std::string_view::npos) return number * base / 100;
  // "cm" and "mm" are tested before the bare 'm' because both contain it: "5cm" gives 50, not
  // 5000.
  if (text.find("cm") != std::string_view::npos) return number * 10;
  if (text.find("mm") != std::string_view::npos) return number;
  if (text.find('m') != std::string_view::npos) return number * 1000;
  // No unit in the text: the operator's unit applies, so "2" in inches gives 50.8.
  switch (unit) {
    case kInches:
      return number * kMmPerInch;
    case kCentimetres:
      return number * 10;
    case kMetres:
      return number * 1000;
    default:
      return number;
  }
}

std::string WriteLength(double millimetres, int unit) {
  switch (unit) {
    case kInches:
      return platform::formatFixed(millimetres / kMmPerInch, 3);
    case kCentimetres:
      return platform::formatFixed(millimetres / 10, 2);
    case kMetres:
      return platform::formatFixed(millimetres / 1000, 2);
    default:
      return platform::formatFixed(millimetres, 2);
  }
}

std::string WriteUsedWidth(double millimetres, int unit) {
  if (unit == kInches) return platform::formatFixed(millimetres / kMmPerInch, 5, 2) + " \"";
  return platform::formatFixed(millimetres / 1000, 5, 2) + " m";
}

std::string WriteUsedLength(double millimetres, int unit) {
  if (unit == kInches) return platform::formatFixed(millimetres / kMmPerInch, 5, 1) + " \"";
  // Fewer decimals as the length grows, so that it keeps to about five digits.
  if (millimetres < 10'000) return platform::formatFixed(millimetres / 1000, 5, 2) + " m";
  if (millimetres < 100'000) return platform::formatFixed(millimetres / 1000, 5, 1) + " m";
  // From 100 m on the metres are cut to a whole number and right-aligned in five characters:
  // 123456 mm gives "  123 m".
  return padded(std::to_string(static_cast<long long>(millimetres / 1000))) + " m";
}

}  // namespace form_lengths
