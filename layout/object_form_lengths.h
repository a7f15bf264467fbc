#pragma once
// Lengths typed and shown in the properties form. The page and its objects keep
// millimetres; the operator types and reads them in the measuring unit (0 millimetres,
// 1 inches, 2 centimetres, 3 metres), or relative to a base value ("*3", "2/3", "50%"),
// or with a unit of their own ("10cm", "1.5m", "20mm").

#include <string>
#include <string_view>

namespace form_lengths {

inline constexpr int kMillimetres = 0;
inline constexpr int kInches = 1;
inline constexpr int kCentimetres = 2;
inline constexpr int kMetres = 3;
inline constexpr int kUnitCount = 4;

// The longest length the form's fields are made to show whole, in every unit: large-format
// pages are often several metres wide and long.
inline constexpr double kLongestShown = 99999.99;

// The decimal number the text begins with (blanks and a sign allowed before it); 0 when
// it begins with none. Always read with "." as the decimal point.
double LeadingNumber(std::string_view text);

// The text of a field as millimetres. In this order: "*n" is n times the base; "a/b" is
// the base times a / b (a 0 on either side counts as 1); "n%" is n percent of the base;
// "ncm" centimetres, "nmm" millimetres, "nm" metres; a bare number is in the unit.
double ReadLength(std::string_view text, double base, int unit);

// Millimetres in the unit: "%.2f" of millimetres, "%.3f" of inches, "%.2f" of
// centimetres or metres.
std::string WriteLength(double millimetres, int unit);

// The used print area of the layout: its width "%5.2f" and its length "%5.1f" in inches
// with a '"'; else in metres with " m", the width "%5.2f", the length "%5.2f" below 10 m,
// "%5.1f" below 100 m and "%5d" from there.
std::string WriteUsedWidth(double millimetres, int unit);
std::string WriteUsedLength(double millimetres, int unit);

}  // namespace form_lengths
