/*
 * Checks DecodeColorCode against fixed texts, against EncodeColorCode and against the labels and
 * colours that ColorAtlasPage produces for its pages. A decode either returns 1 and writes red,
 * green and blue through its three int references, or returns 0 and leaves them as they were. The
 * tables cover five-character codes, in either letter case, and "page-chip" labels with an
 * optional refinement and an optional "/gamma" suffix. The last two tests walk real atlas pages,
 * so a change to label or colour generation that breaks decoding shows up there.
 */
#include "layout/colour_code_decoding.h"

#include <gtest/gtest.h>

#include <string>

#include "layout/colour_atlas_page.h"

namespace {

// Each channel starts at -1, so a decode that writes nothing can never compare equal to a real
// colour. The defaulted == compares all three channels.
struct Rgb {
  int red = -1, green = -1, blue = -1;
  bool operator==(const Rgb&) const = default;
};

// This lets gtest print a mismatched colour as (r, g, b) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << '(' << c.red << ", " << c.green << ", " << c.blue << ')';
}

// A packed colour holds red in the low byte, green in the next and blue in the third, the same
// layout as rgb() in the atlas test. For example 0x2CFF unpacks to (255, 44, 0).
Rgb unpacked(std::uint32_t colorref) {
  return {static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
          static_cast<int>((colorref >> 16) & 0xFF)};
}

TEST(DecodeColorCode, CodesAndIndexLabelsGiveTheirColours) {
  struct Case {
    const char* text;
    Rgb colour;
  };
  // The page 0 labels are index chips: "0-256" is pure red, and "0-1791" and "0-1279" are near the
  // top of the index range. "0-300/120" decodes like "0-300", so a gamma suffix does not change an
  // index chip's colour.
  const Case cases[] = {
      {"W87G7", {255, 255, 255}}, {"w87g7", {255, 255, 255}}, {"00000", {0, 0, 0}},
      {"0-0", {0, 0, 0}},         {"0-255", {255, 255, 255}}, {"0-256", {255, 0, 0}},
      {"0-300", {255, 44, 0}},    {"0-1791", {255, 0, 0}},    {"0-1279", {0, 0, 255}},
      {"72-0", {255, 0, 0}},      {"0-300/120", {255, 44, 0}},
  };
  for (const Case& c : cases) {
    Rgb decoded;
    EXPECT_EQ(DecodeColorCode(c.text, decoded.red, decoded.green, decoded.blue), 1) << c.text;
    EXPECT_EQ(decoded, c.colour) << c.text;
  }
  // This is a round trip over sampled red and blue values, with green held at 200. It includes
  // blue 28, whose code "00010" appears in the atlas test.
  for (int red : {0, 1, 127, 255})
    for (int blue : {0, 28, 255}) {
      Rgb decoded;
      const std::string code = EncodeColorCode(red, 200, blue);
      ASSERT_EQ(DecodeColorCode(code, decoded.red, decoded.green, decoded.blue), 1) << code;
      EXPECT_EQ(decoded, (Rgb{red, 200, blue})) << code;
    }
}

TEST(DecodeColorCode, RefusesOtherTextsAndLeavesTheColourAlone) {
  // Each text is refused: an index chip past 1791, page 73, chip 136 on a standard page, a missing
  // or extra part, trailing letters, a five-character text with an invalid character, and a page
  // number too long for an int.
  const char* refused[] = {
      "0-1792",  "73-5",  "12-136", "12.136-1", "12.5.136-1", "12-", "-5",     "abc-5", "12-5/",  "12-5x",
      "12-5/1x", "12--5", "1234",   "W87G",     "W87G7W",     "",    "0I000", "WWWWW", "12.-5", "9999999999-1",
  };
  for (const char* text : refused) {
    // The channels are preset to 7, 8 and 9 so that any partial write by a refused decode shows
    // up.
    Rgb untouched{7, 8, 9};
    EXPECT_EQ(DecodeColorCode(text, untouched.red, untouched.green, untouched.blue), 0) << '"' << text << '"';
    EXPECT_EQ(untouched, (Rgb{7, 8, 9})) << text;
  }
}

// A code read off a print must give back the colour printed beside it: on main pages, on
// sub-pages of a first and a second refinement, with and without a page gamma.
TEST(DecodeColorCode, EveryStandardLabelGivesItsPrintedChip) {
  // The pages are main pages, one and two refinements deep, with and without a gamma suffix.
  const char* pages[] = {"S1", "S12", "S72", "S12/120", "S1.1", "S12.5", "S72.135", "S12.5/120", "S12.5.7/80"};
  for (const char* code : pages) {
    ColorAtlasPage page;
    page.SetPage(code);
    // 136 chips is the full triangle of a 16-chip side, 16 × 17 / 2, so chips 0 to 135 are all
    // covered.
    for (int chip = 0; chip < 136; ++chip) {
      Rgb decoded;
      ASSERT_EQ(DecodeColorCode(page.label(chip), decoded.red, decoded.green, decoded.blue), 1) << page.label(chip);
      EXPECT_EQ(decoded, unpacked(page.color(chip))) << page.label(chip);
    }
  }
}

TEST(DecodeColorCode, EveryIndexLabelGivesItsChip) {
  for (int number = 1; number <= 7; ++number) {
    ColorAtlasPage page;
    page.SetPage("I" + std::to_string(number));
    // Stepping by 17 samples chips 0, 17, … 255, which still includes the last chip of the
    // 256-cell grid.
    for (int chip = 0; chip < 256; chip += 17) {
      Rgb decoded;
      ASSERT_EQ(DecodeColorCode(page.label(chip), decoded.red, decoded.green, decoded.blue), 1) << page.label(chip);
      EXPECT_EQ(decoded, unpacked(page.color(chip))) << page.label(chip);
    }
  }
}

}  // namespace
