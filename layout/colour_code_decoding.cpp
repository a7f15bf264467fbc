#include "layout/colour_code_decoding.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "layout/colour_atlas_page.h"

namespace {

constexpr std::string_view kCodeDigits = "0123456789CDEFGHJKLNPQRTUXYW";
constexpr int kMaxStandardPage = 72;
constexpr int kMaxIndexChip = 7 * 256 - 1;
// No number of a label is longer; more digits are refused before they could overflow.
constexpr std::size_t kMaxDigits = 9;

struct Colour {
  int red = 0, green = 0, blue = 0;
};

Colour unpacked(std::uint32_t colorref) {
  return {static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
          static_cast<int>((colorref >> 16) & 0xFF)};
}

// Reads the digits at the start of `text` and removes them; nothing when there are none.
std::optional<int> takeNumber(std::string_view& text) {
  std::size_t length = 0;
  while (length < text.size() && std::isdigit(static_cast<unsigned char>(text[length])) != 0) ++length;
  if (length == 0 || length > kMaxDigits) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < length; ++i) value = value * 10 + (text[i] - '0');
  text.remove_prefix(length);
  return value;
}

bool takeChar(std::string_view& text, char wanted) {
  if (text.empty() || text.front() != wanted) return false;
  text.remove_prefix(1);
  return true;
}

std::optional<Colour> decodeBase28(std::string_view text) {
  if (text.size() != 5) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    const std::size_t digit = kCodeDigits.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (digit == std::string_view::npos) return std::nullopt;
    value = value * 28 + static_cast<std::uint32_t>(digit);
  }
  // Five digits reach past 2^24; those codes name no colour.
  if (value > 0xFFFFFF) return std::nullopt;
  return Colour{static_cast<int>(value >> 16), static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)};
}

// P[.M[.K]]-N[/G], read whole: anything left over refuses the text.
std::optional<Colour> decodeChipLabel(std::string_view text) {
  const std::optional<int> page = takeNumber(text);
  if (!page || *page > kMaxStandardPage) return std::nullopt;
  std::array<int, 2> refinements{0, 0};
  for (int& refinement : refinements) {
    if (!takeChar(text, '.')) break;
    const std::optional<int> number = takeNumber(text);
    if (!number || *number > ColorAtlasPage::kMaxRefinement) return std::nullopt;
    refinement = *number;
  }
  if (!takeChar(text, '-')) return std::nullopt;
  const std::optional<int> chip = takeNumber(text);
  if (!chip) return std::nullopt;
  std::optional<int> gamma100;
  if (takeChar(text, '/')) {
    gamma100 = takeNumber(text);
    if (!gamma100) return std::nullopt;
  }
  if (!text.empty()) return std::nullopt;

  // The page that printed the label gives the colour, so a code always returns what the
  // chip shows, refinements and gamma included.
  ColorAtlasPage atlasPage;
  if (*page == 0) {
    if (*chip > kMaxIndexChip) return std::nullopt;
    atlasPage.SetPage("I" + std::to_string(*chip / 256 + 1));
    return unpacked(atlasPage.color(*chip % 256));
  }
  if (*chip > ColorAtlasPage::kMaxRefinement) return std::nullopt;
  std::string code = "S" + std::to_string(*page);
  for (int refinement : refinements) code += "." + std::to_string(refinement);
  if (gamma100) code += "/" + std::to_string(*gamma100);
  atlasPage.SetChipsPerSide(16);
  atlasPage.SetPage(code);
  return unpacked(atlasPage.color(*chip));
}

}  // namespace

int DecodeColorCode(std::string_view text, int& red, int& green, int& blue) {
  const std::optional<Colour> colour =
      text.find('-') == std::string_view::npos ? decodeBase28(text) : decodeChipLabel(text);
  if (!colour) return 0;
  red = colour->red;
  green = colour->green;
  blue = colour->blue;
  return 1;
}
