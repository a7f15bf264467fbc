#pragma once
// Numbers in files and on the wire are written and read in the C form ("1234.5", never
// "1234,5") whatever locale the user or a toolkit has set for the process.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The most decimals formatFixed writes; a larger precision writes this many.
inline constexpr int kMaxFixedPrecision = 50;

// As printf "%.<precision>f".
std::string formatFixed(double value, int precision);

// As printf "%<width>.<precision>f": right-aligned in at least `width` characters.
std::string formatFixed(double value, int width, int precision);

// As printf "%g" (six significant digits, shortest of fixed and exponent form).
std::string formatGeneral(double value);

// The shortest text that reads back as exactly `value`.
std::string formatShortest(double value);

std::string formatInteger(std::int64_t value);

// The whole text as one number: leading and trailing blanks and tabs are allowed, so is a
// leading "+"; anything else (an empty text, trailing garbage, a decimal comma) is absent.
std::optional<double> parseDouble(std::string_view text);
std::optional<float> parseFloat(std::string_view text);
std::optional<std::int64_t> parseInteger(std::string_view text);

}  // namespace platform
