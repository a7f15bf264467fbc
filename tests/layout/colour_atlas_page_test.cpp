#include "layout/colour_atlas_page.h"

#include <gtest/gtest.h>

#include "layout/text_object_data.h"

namespace {

std::uint32_t rgb(int r, int g, int b) { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16; }

TEST(ColourAtlasPage, ReadsPageCodes) {
  struct Case {
    const char* code;
    ColorAtlasPage::Kind kind;
    const char* pageCode;
    int gamma100;
  };
  const Case cases[] = {
      {"s12", ColorAtlasPage::kStandard, "S12", 100},   {"S0", ColorAtlasPage::kIndex, "I1", 100},
      {"S99", ColorAtlasPage::kStandard, "S72", 100},   {"Q12/070", ColorAtlasPage::kSquare, "Q12", 70},
      {"E300.5.200", ColorAtlasPage::kExtended, "E300.5.135", 100},
      {"X-3", ColorAtlasPage::kSaturation, "X1", 100},  {"i5", ColorAtlasPage::kIndex, "I5", 100},
  };
  for (const Case& c : cases) {
    ColorAtlasPage page;
    page.SetPage(c.code);
    EXPECT_EQ(page.kind(), c.kind) << c.code;
    EXPECT_EQ(page.GetPageCode(), c.pageCode) << c.code;
    EXPECT_EQ(page.gamma100(), c.gamma100) << c.code;
  }
  ColorAtlasPage page;
  page.SetPage("Q12/070");
  EXPECT_FLOAT_EQ(page.gamma(), 0.70f);
  EXPECT_EQ(page.GetGammaText(), "70");
  page.SetPage("Z7");  // an unknown letter keeps the kind
  EXPECT_EQ(page.GetPageCode(), "Q7");
}

// Codes come from layout files: a gamma far out of range is held in range like the page
// numbers, so its text never wraps into a negative number.
TEST(ColourAtlasPage, HoldsAnAbsurdGammaInRange) {
  struct Case {
    const char* code;
    const char* gammaText;
  };
  const Case cases[] = {{"S12/99999999999", "1000000"}, {"S12/250", "250"}};
  for (const Case& c : cases) {
    ColorAtlasPage page;
    page.SetPage(c.code);
    EXPECT_EQ(page.GetGammaText(), c.gammaText) << c.code;
    EXPECT_EQ(page.label(1), std::string("12-1/") + c.gammaText) << c.code;
  }
}

TEST(ColourAtlasPage, LabelsStandardChips) {
  ColorAtlasPage page;
  page.SetPage("S12");
  EXPECT_EQ(page.label(0), "12-0");
  EXPECT_EQ(page.label(135), "12-135");
  EXPECT_EQ(page.label(136), "");
  EXPECT_EQ(page.color(136), rgb(255, 255, 255));  // the colour after the last chip
  page.SetPage("S12/120");
  EXPECT_EQ(page.label(7), "12-7/120");
  ASSERT_TRUE(page.SetChipsPerSide(4));
  EXPECT_FALSE(page.SetChipsPerSide(5));
  page.SetPage("S12.3");  // without "/" the gamma stays
  EXPECT_EQ(page.label(9), "12.3-9/120");
  page.SetPage("S12.3/100");
  EXPECT_EQ(page.label(9), "12.3-9");
  EXPECT_EQ(page.label(10), "");
}

TEST(ColourAtlasPage, GeneratesTheColoursOfEachKind) {
  ColorAtlasPage page;
  page.SetPage("I2");
  EXPECT_EQ(page.color(255), rgb(255, 255, 0));
  EXPECT_EQ(page.label(44), "0-300");
  EXPECT_EQ(page.color(44), rgb(255, 44, 0));
  page.SetPage("I3");
  EXPECT_EQ(page.color(0), rgb(255, 255, 0));
  page.SetPage("I1");
  EXPECT_EQ(page.color(77), rgb(77, 77, 77));

  page.SetPage("X7");  // amp 240 over a base of 16
  EXPECT_EQ(page.color(0), rgb(16, 16, 255));
  EXPECT_EQ(page.color(30), rgb(255, 16, 136));
  page.SetPage("X14");  // base 240: every channel capped
  EXPECT_EQ(page.color(50), rgb(255, 255, 240));

  // A standard page: chip 0 the hue; the first row runs from the first step of the light
  // edge (white toward the hue) to the first step of the dark edge (black toward it).
  page.SetPage("S24");
  EXPECT_EQ(page.color(0), rgb(0, 255, 0));
  EXPECT_EQ(page.color(1), rgb(239, 255, 239));
  EXPECT_EQ(page.color(16), rgb(0, 15, 0));

  ASSERT_TRUE(page.SetChipsPerSide(4));
  page.SetPage("Q120");
  EXPECT_EQ(page.color(0), rgb(0, 255, 0));   // top row starts at the full hue
  EXPECT_EQ(page.color(12), rgb(0, 0, 0));    // bottom row starts at black
  EXPECT_EQ(page.color(15), rgb(191, 191, 191));
}

TEST(ColourAtlasPage, EncodesColourCodes) {
  EXPECT_EQ(EncodeColorCode(255, 255, 255), "W87G7");
  EXPECT_EQ(EncodeColorCode(0, 0, 0), "00000");
  EXPECT_EQ(EncodeColorCode(0, 0, 28), "00010");
}

TEST(TextObjectRecord, KeepsItsLimitsAndDefaults) {
  TextObjectData text;
  EXPECT_EQ(text.text, "Empty text");
  EXPECT_EQ(text.size, 5);
  EXPECT_EQ(text.font, "Arial");
  EXPECT_EQ(text.alignment, "LEFT");
  text.Set("hello", 7, 359, "CENTER", 0x0000FF, nullptr);
  EXPECT_EQ(text.angle, 359);
  text.Set(nullptr, 4, 360, nullptr, 0, "Courier");
  EXPECT_EQ(text.angle, 359);
  EXPECT_EQ(text.text, "hello");
  EXPECT_EQ(text.size, 4);
  EXPECT_EQ(text.alignment, "CENTER");
  EXPECT_EQ(text.font, "Courier");
  text.Set(std::string(1200, 'x').c_str(), 4, -1, nullptr, 0, nullptr);
  EXPECT_EQ(text.text.size(), 999u);
}

}  // namespace
