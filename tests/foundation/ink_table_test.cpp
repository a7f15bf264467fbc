/*
 * Checks the ink table against a fixed list of expected rows: each row's fields, its packed
 * display colour and its light flag. It also checks that lookup by id and by exact name both land
 * on that same row. Ids outside the table and names that do not match exactly find nothing, and
 * the code lookup then gives "x".
 */
#include "foundation/inks/ink_table.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// One expected row per ink id; red, green and blue are the channels that the row's display colour
// must pack and its accessors must unpack.
struct ExpectedInk {
  const char* name;
  int hue, strength;
  InkKind kind;
  int red, green, blue;
  const char* code;
};

using enum InkKind;

// The rows as calibrations on disk number them: a row out of place changes every stored
// calibration's inks.
constexpr std::array<ExpectedInk, 33> kExpected = {{
    {"Not used", -2, 0, NotUsed, 0, 0, 0, "N"},
    {"Black", -1, 100, Black, 0, 0, 0, "K"},
    {"Grey", -1, 75, GreyOrLight, 192, 192, 192, "G"},
    {"Red", 30, 100, Colour, 255, 0, 0, "R"},
    {"Orange", 60, 100, Colour, 255, 128, 0, "O"},
    {"Golden Yellow", 75, 100, Colour, 255, 230, 100, "GY"},
    {"Yellow", 90, 100, Colour, 255, 255, 0, "Y"},
    {"Green", 150, 100, Colour, 0, 255, 0, "Gn"},
    {"Cyan", 210, 100, Colour, 0, 255, 255, "C"},
    {"Blue", 270, 100, Colour, 0, 0, 255, "B"},
    {"Violet", 300, 100, Colour, 128, 0, 255, "V"},
    {"Magenta", 330, 100, Colour, 255, 0, 255, "M"},
    {"White", 400, 100, White, 240, 240, 249, "W"},
    {"Engraving", 600, 100, Engraving, 0, 0, 0, "E"},
    {"Light Grey", -1, 50, GreyOrLight, 222, 222, 222, "Lg"},
    {"Light Red", 30, 75, GreyOrLight, 255, 128, 128, "Lr"},
    {"Light Orange", 60, 75, GreyOrLight, 255, 200, 150, "Lo"},
    {"Light Yellow", 90, 75, GreyOrLight, 255, 255, 192, "Ly"},
    {"Light Green", 150, 75, GreyOrLight, 192, 255, 192, "Lgn"},
    {"Light Cyan", 210, 75, GreyOrLight, 192, 255, 255, "Lc"},
    {"Light Blue", 270, 75, GreyOrLight, 192, 192, 255, "Lb"},
    {"Light Violet", 300, 75, GreyOrLight, 200, 150, 255, "Lv"},
    {"Light Magenta", 330, 75, GreyOrLight, 255, 192, 255, "Lm"},
    {"Spot1", 500, 100, Spot, 0, 0, 0, "S1"},
    {"Spot2", 500, 100, Spot, 0, 0, 0, "S2"},
    {"Spot3", 500, 100, Spot, 0, 0, 0, "S3"},
    {"Spot4", 500, 100, Spot, 0, 0, 0, "S4"},
    {"Spot5", 500, 100, Spot, 0, 0, 0, "S5"},
    {"Spot6", 500, 100, Spot, 0, 0, 0, "S6"},
    {"Spot7", 500, 100, Spot, 0, 0, 0, "S7"},
    {"Spot8", 500, 100, Spot, 0, 0, 0, "S8"},
    {"Transparent", 700, 100, Transparent, 200, 230, 248, "T"},
    {"Glossy", 710, 100, Glossy, 192, 192, 192, "GL"},
}};

// Walks every id, so one test covers both the order and the contents; SCOPED_TRACE names the ink
// in any failure.
TEST(InkTable, RowsInInkIdOrder) {
  ASSERT_EQ(InkTable().size(), kExpected.size());
  for (std::size_t id = 0; id < kExpected.size(); ++id) {
    const ExpectedInk& expected = kExpected[id];
    const InkTableRow& row = InkTable()[id];
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(row.name, expected.name);
    EXPECT_EQ(row.hue, expected.hue);
    EXPECT_EQ(row.strength, expected.strength);
    EXPECT_EQ(row.kind, expected.kind);
    EXPECT_EQ(row.red(), expected.red);
    EXPECT_EQ(row.green(), expected.green);
    EXPECT_EQ(row.blue(), expected.blue);
    // Red sits in the low byte, green in the next and blue in the third: Orange (255, 128, 0)
    // packs to 255 + 128 * 256 = 33023.
    EXPECT_EQ(row.displayColour, static_cast<std::uint32_t>(expected.red | expected.green << 8 | expected.blue << 16));
    EXPECT_EQ(row.code, expected.code);
    // Any strength other than 100 counts as light, so Grey at 75 and Light Grey at 50 are both
    // light.
    EXPECT_EQ(row.isLight(), expected.strength != 100);
    // FindInk must hand back the table's own row, hence the pointer comparison rather than a field
    // check.
    EXPECT_EQ(FindInk(static_cast<int>(id)), &row);
    EXPECT_EQ(FindInkId(expected.name), id);
  }
}

TEST(InkTable, IdsOutsideTheTableNameNoInk) {
  EXPECT_EQ(FindInk(-1), nullptr);
  // 33 is one past the last id.
  EXPECT_EQ(FindInk(33), nullptr);
  EXPECT_EQ(FindInk(255), nullptr);
}

TEST(InkTable, CodesByExactName) {
  struct Case {
    const char* name;
    const char* code;
  };
  for (Case c : {Case{"Golden Yellow", "GY"}, Case{"golden yellow", "x"}, Case{"Transparent", "T"},
                 Case{"Light Green", "Lgn"}, Case{"Not used", "N"}, Case{"Black ", "x"}, Case{"", "x"},
                 Case{"Spot9", "x"}}) {
    // Matching is exact: a different case, a trailing space or a spot number past the table's last
    // gives "x".
    EXPECT_EQ(GetInkCode(c.name), c.code) << c.name;
  }
  // FindInkId finds nothing for a lower-case name, so its result tests false.
  EXPECT_FALSE(FindInkId("cyan"));
}

}  // namespace
