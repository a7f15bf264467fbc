#pragma once
// The notations in which the colour dialogs state a colour, as texts of their edits: RGB
// integers, the six-digit hexadecimal RGB text, Lab and LCh values and ink values. Numbers
// are read and written in the C form whatever the desktop's locale.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace caltools {

// What an edit shows when its code or hexadecimal text cannot be read.
inline constexpr char kWrongValue[] = "Wrong value!";
// Lab and LCh need the calibration's measured page: from this calibration step on.
inline constexpr int kLabCalibrationStep = 4;

struct ColourValues {
  int red = 0, green = 0, blue = 0;
  bool operator==(const ColourValues&) const = default;
};

// A colour in the notations every colour dialog shows it in, as typed or shown.
struct ColourNotationFields {
  std::string red = "0", green = "0", blue = "0";
  std::string code, hex;
  std::array<std::string, 3> lab, lch;
};

// Which of those notations take input.
struct ColourNotationEnabled {
  bool rgb = false, code = false, hex = false, lab = false, lch = false;
};

// Shows the colour's RGB integers in the RGB fields.
void ShowRgbValues(ColourNotationFields& fields, const ColourValues& colour);

// "%02X%02X%02X".
std::string HexText(const ColourValues& colour);
// Exactly six hexadecimal digits (either case); anything else is refused.
std::optional<ColourValues> ParseHexText(std::string_view text);

// Lab and LCh values: "%3.2f".
std::string ValueText(double value);
// The number at the start of the text, 0 when there is none (as a typed field is read:
// "12.5abc" is 12.5).
double LeadingNumber(std::string_view text);
// The integer at the start of the text, 0 when there is none; held within the int range.
int LeadingInteger(std::string_view text);

// Whether a path names a colour chart the colour dialogs read: its extension (after the
// last '.') begins with "xcd" in any letter case.
bool IsColourChartPath(std::string_view path);

}  // namespace caltools
