/*
 * Keeps the ink table as a constant array whose index is the InkId, and answers lookups against it
 * by id and by name. FindInk checks an id's range before indexing. FindInkId scans the rows in
 * order with an exact, case-sensitive comparison, so the first row with a matching name wins.
 * GetInkCode builds on FindInkId.
 */
#include "foundation/inks/ink_table.h"

#include <array>

namespace {

// Puts red in the low byte, green above it and blue above that, the 0x00BBGGRR layout that red(),
// green() and blue() take apart; for example rgb(255, 128, 0) gives 0x000080FF.
constexpr std::uint32_t rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return red | (green << 8) | (blue << 16);
}

using enum InkKind;

// A light ink keeps the hue of its dark ink at a lower strength. For example, Light Red (id 15)
// has hue 30 and strength 75, and Red (id 3) has hue 30 at full strength.
constexpr std::array<InkTableRow, kInkCount> kRows = {{
    {"Not used", kHueNotUsed, 0, NotUsed, rgb(0, 0, 0), "N"},
    {"Black", kHueAchromatic, 100, Black, rgb(0, 0, 0), "K"},
    {"Grey", kHueAchromatic, 75, GreyOrLight, rgb(192, 192, 192), "G"},
    {"Red", 30, 100, Colour, rgb(255, 0, 0), "R"},
    {"Orange", 60, 100, Colour, rgb(255, 128, 0), "O"},
    {"Golden Yellow", 75, 100, Colour, rgb(255, 230, 100), "GY"},
    {"Yellow", 90, 100, Colour, rgb(255, 255, 0), "Y"},
    {"Green", 150, 100, Colour, rgb(0, 255, 0), "Gn"},
    {"Cyan", 210, 100, Colour, rgb(0, 255, 255), "C"},
    {"Blue", 270, 100, Colour, rgb(0, 0, 255), "B"},
    {"Violet", 300, 100, Colour, rgb(128, 0, 255), "V"},
    {"Magenta", 330, 100, Colour, rgb(255, 0, 255), "M"},
    {"White", kHueWhite, 100, White, rgb(240, 240, 249), "W"},
    {"Engraving", kHueEngraving, 100, Engraving, rgb(0, 0, 0), "E"},
    {"Light Grey", kHueAchromatic, 50, GreyOrLight, rgb(222, 222, 222), "Lg"},
    {"Light Red", 30, 75, GreyOrLight, rgb(255, 128, 128), "Lr"},
    {"Light Orange", 60, 75, GreyOrLight, rgb(255, 200, 150), "Lo"},
    {"Light Yellow", 90, 75, GreyOrLight, rgb(255, 255, 192), "Ly"},
    {"Light Green", 150, 75, GreyOrLight, rgb(192, 255, 192), "Lgn"},
    {"Light Cyan", 210, 75, GreyOrLight, rgb(192, 255, 255), "Lc"},
    {"Light Blue", 270, 75, GreyOrLight, rgb(192, 192, 255), "Lb"},
    {"Light Violet", 300, 75, GreyOrLight, rgb(200, 150, 255), "Lv"},
    {"Light Magenta", 330, 75, GreyOrLight, rgb(255, 192, 255), "Lm"},
    {"Spot1", kHueSpot, 100, Spot, rgb(0, 0, 0), "S1"},
    {"Spot2", kHueSpot, 100, Spot, rgb(0, 0, 0), "S2"},
    {"Spot3", kHueSpot, 100, Spot, rgb(0, 0, 0), "S3"},
    {"Spot4", kHueSpot, 100, Spot, rgb(0, 0, 0), "S4"},
    {"Spot5", kHueSpot, 100, Spot, rgb(0, 0, 0), "S5"},
    {"Spot6", kHueSpot, 100, Spot, rgb(0, 0, 0), "S6"},
    {"Spot7", kHueSpot, 100, Spot, rgb(0, 0, 0), "S7"},
    {"Spot8", kHueSpot, 100, Spot, rgb(0, 0, 0), "S8"},
    {"Transparent", kHueTransparent, 100, Transparent, rgb(200, 230, 248), "T"},
    {"Glossy", kHueGlossy, 100, Glossy, rgb(192, 192, 192), "GL"},
}};

}  // namespace

std::span<const InkTableRow, kInkCount> InkTable() { return kRows; }

const InkTableRow* FindInk(int inkId) {
  // A negative id, or an id of 33 or more, gives null rather than an index past the array.
  if (inkId < 0 || inkId >= static_cast<int>(kInkCount)) return nullptr;
  return &kRows[static_cast<std::size_t>(inkId)];
}

std::optional<std::uint8_t> FindInkId(std::string_view name) {
  for (std::size_t id = 0; id < kRows.size(); ++id)
    if (kRows[id].name == name) return static_cast<std::uint8_t>(id);
  return std::nullopt;
}

std::string_view GetInkCode(std::string_view inkName) {
  std::optional<std::uint8_t> id = FindInkId(inkName);
  // A name that matches no row gives "x"; for example "light red", which differs from "Light Red"
  // only in case, returns "x" and not "Lr".
  return id ? kRows[*id].code : std::string_view("x");
}
