/*
 * Parses the option dialogs' typed numbers and builds their range messages. Both parsers trim
 * spaces and tabs, accept one leading '+', and reject any text left after the number.
 */
#include "app/options/field_checks.h"

#include <charconv>
#include <cmath>

#include "platform/text_numbers.h"

namespace {

// Text that is all blanks becomes empty, which the parsers reject.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<double> ParseNumberField(std::string_view text) {
  text = Trimmed(text);
  // from_chars rejects a '+' sign, so one is dropped here: "+5" reads as 5, while "++5" still
  // fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "3.5mm" fails because text is left over, "1e999" fails with a range error, and "inf" or "nan",
  // which from_chars accepts, are refused by isfinite.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<int> ParseIntegerField(std::string_view text) {
  text = Trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "2147483648" is out of the int range and "3.0" leaves ".0" over, so both give nothing.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Both ends are inclusive: 0 and 100000 pass for the chip sizes.
bool InRange(double value, double lowest, double highest) { return value >= lowest && value <= highest; }

std::string NumberRangeMessage(double lowest, double highest) {
  return "Please enter a number between " + platform::formatFixed(lowest, 0) + " and " +
         platform::formatFixed(highest, 0) + ".";
}

std::string IntegerRangeMessage(int lowest, int highest) {
  return "Please enter an integer between " + std::to_string(lowest) + " and " + std::to_string(highest) + ".";
}
