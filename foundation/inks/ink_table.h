#pragma once
// The fixed vocabulary of inks. Settings records and calibrations store one InkId per ink
// position: the row number of this table, so the order of the rows is a file format.
// Hue and strength pair a light ink with its dark ink; the kind tells the engine how to
// treat the ink; the display colour and the short code are for the user interface.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum class InkKind : std::int32_t {
  NotUsed = 0,
  Black = 1,
  GreyOrLight = 2,
  Colour = 3,
  White = 4,
  Spot = 5,
  Engraving = 6,
  Transparent = 7,
  Glossy = 8,
};

// Hue values that mark a kind of ink instead of an angle; real hues are 30 to 330
// degrees on the ink hue circle.
inline constexpr std::int32_t kHueNotUsed = -2;
inline constexpr std::int32_t kHueAchromatic = -1;  // black and the greys
inline constexpr std::int32_t kHueWhite = 400;
inline constexpr std::int32_t kHueSpot = 500;
inline constexpr std::int32_t kHueEngraving = 600;
inline constexpr std::int32_t kHueTransparent = 700;
inline constexpr std::int32_t kHueGlossy = 710;

inline constexpr std::int32_t kFullStrength = 100;

struct InkTableRow {
  std::string_view name;
  std::int32_t hue;
  std::int32_t strength;        // percent; an ink below full strength is a light ink
  InkKind kind;
  std::uint32_t displayColour;  // 0x00BBGGRR
  std::string_view code;

  constexpr std::uint8_t red() const { return static_cast<std::uint8_t>(displayColour); }
  constexpr std::uint8_t green() const { return static_cast<std::uint8_t>(displayColour >> 8); }
  constexpr std::uint8_t blue() const { return static_cast<std::uint8_t>(displayColour >> 16); }
  constexpr bool isLight() const { return strength != kFullStrength; }
};

inline constexpr std::size_t kInkCount = 33;
inline constexpr std::uint8_t kInkNotUsed = 0;

// The rows in InkId order.
std::span<const InkTableRow, kInkCount> InkTable();

// The row of an ink id, or null for an id outside the table (ids come from files).
const InkTableRow* FindInk(int inkId);

// The id of the ink with exactly this name (case-sensitive), if any.
std::optional<std::uint8_t> FindInkId(std::string_view name);

// The short code of the ink with exactly this name (case-sensitive); "x" when no ink has it.
std::string_view GetInkCode(std::string_view inkName);
