#include "layout/colour_atlas_page.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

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
  // A search over many pages takes the colours alone.
  const std::uint32_t chip9 = page.color(9);
  page.GenerateColours(false);
  EXPECT_EQ(page.color(9), chip9);
  EXPECT_EQ(page.label(9), "");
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

TEST(ColourAtlasPage, InfoTextNamesTheNeighbouringPages) {
  ColorAtlasPage page;
  page.SetPage("S12");
  EXPECT_EQ(page.GetInfoText(), "RGB 255 255 0 - E257 Q60");
  page.SetPage("S1");
  EXPECT_EQ(page.GetInfoText(), "RGB 255 21 0 - E22 Q5");
  page.SetPage("E300");
  EXPECT_EQ(page.GetInfoText(), "RGB 212 255 0");
  page.SetPage("Q120");
  EXPECT_EQ(page.GetInfoText(), "RGB 0 255 0");
  page.SetPage("I2");
  EXPECT_EQ(page.GetInfoText(), "");
}

// The browser lays the triangle out in columns of n, n-1, ... 2 chips, centred, with the
// extra colour at the top right and chip 0 at the bottom right.
TEST(ColourAtlasPage, DrawsTheChipTriangleForEachChipCount) {
  struct Case {
    int chips;
    AtlasRect firstChip, lastChip, extraSquare, baseSquare;
    int recorded;
  };
  const Case cases[] = {
      {16, {0, 0, 19, 19}, {280, 160, 299, 179}, {260, 0, 300, 40}, {260, 280, 300, 320}, 136},
      {8, {0, 0, 42, 39}, {258, 160, 300, 199}, {257, 0, 300, 40}, {257, 280, 300, 320}, 36},
      {4, {0, 0, 99, 79}, {200, 160, 299, 239}, {250, 0, 300, 40}, {250, 280, 300, 320}, 10},
  };
  for (const Case& c : cases) {
    ColorAtlasPage page;
    ASSERT_TRUE(page.SetChipsPerSide(c.chips));
    page.SetPage("S12");
    const AtlasDrawing drawing = page.Draw(300, 320, true, false);
    const int count = c.chips * (c.chips + 1) / 2;
    ASSERT_EQ(drawing.chips.size(), std::size_t(count + 1)) << c.chips;
    EXPECT_EQ(drawing.chips.front(), (AtlasChip{c.firstChip, page.color(1)})) << c.chips;
    EXPECT_EQ(drawing.chips[std::size_t(count - 2)], (AtlasChip{c.lastChip, page.color(count - 1)})) << c.chips;
    EXPECT_EQ(drawing.chips[std::size_t(count - 1)], (AtlasChip{c.extraSquare, rgb(255, 255, 255)})) << c.chips;
    EXPECT_EQ(drawing.chips.back(), (AtlasChip{c.baseSquare, page.color(0)})) << c.chips;
    EXPECT_EQ(page.rectCount(), c.recorded) << c.chips;
    EXPECT_FALSE(drawing.erase);
    EXPECT_FALSE(drawing.mark);
  }
  // A layout page draws into its object's window and records nothing for clicks.
  ColorAtlasPage layoutPage;
  layoutPage.SetPage("S12");
  EXPECT_EQ(layoutPage.Draw(300, 320, false, true).chips.size(), 137u);
  EXPECT_EQ(layoutPage.rectCount(), 0);
}

TEST(ColourAtlasPage, DrawsGridPagesCellByCell) {
  struct Case {
    const char* code;
    int chips, width;
    std::size_t cells;
    AtlasRect first, last;
    int lastColour;
  };
  const Case cases[] = {
      {"I1", 16, 159, 256, {0, 0, 9, 9}, {150, 150, 159, 159}, 255},
      {"X3", 11, 109, 121, {0, 0, 9, 9}, {100, 100, 109, 109}, 120},
      {"Q30", 4, 99, 16, {0, 0, 24, 24}, {75, 75, 99, 99}, 15},
  };
  for (const Case& c : cases) {
    ColorAtlasPage page;
    ASSERT_TRUE(page.SetChipsPerSide(c.chips));
    page.SetPage(c.code);
    const AtlasDrawing drawing = page.Draw(c.width, c.width, true, false);
    ASSERT_EQ(drawing.chips.size(), c.cells) << c.code;
    EXPECT_EQ(drawing.chips.front(), (AtlasChip{c.first, page.color(0)})) << c.code;
    EXPECT_EQ(drawing.chips.back(), (AtlasChip{c.last, page.color(c.lastColour)})) << c.code;
    EXPECT_EQ(page.rectCount(), 0) << c.code;
  }
}

TEST(ColourAtlasPage, ClicksOpenSubPagesAndTheTopRightSquareGoesBack) {
  ColorAtlasPage page;
  page.SetPage("S12");
  page.Draw(300, 320, true, false);
  EXPECT_FALSE(page.Click(270, 10));   // the extra square of a main page
  EXPECT_FALSE(page.Click(270, 300));  // chip 0 is not recorded
  EXPECT_EQ(page.GetPageCode(), "S12");
  EXPECT_TRUE(page.Click(25, 35));  // column 1, second chip: chip 18
  EXPECT_EQ(page.GetPageCode(), "S12.18");
  page.Draw(300, 320, true, false);
  EXPECT_FALSE(page.Click(5, 5));  // a sub-page's triangle chip does nothing
  EXPECT_EQ(page.GetPageCode(), "S12.18");
  EXPECT_TRUE(page.Click(299, 39));
  EXPECT_EQ(page.GetPageCode(), "S12");
}

// Each step starts on the page the one before drew.
TEST(ColourAtlasPage, ScrollingStepsThroughThePagesWithinTheKind) {
  struct Step {
    AtlasScroll action;
    int thumb;
    int page;
    bool redraw;
  };
  const Step steps[] = {
      {AtlasScroll::kLineUp, 0, 11, true},        {AtlasScroll::kPageDown, 0, 12, true},
      {AtlasScroll::kThumbTrack, 80, 72, true},   {AtlasScroll::kLineDown, 0, 72, false},
      {AtlasScroll::kTop, 0, 1, true},            {AtlasScroll::kPageUp, 0, 1, false},
      {AtlasScroll::kBottom, 0, 72, true},        {AtlasScroll::kThumbPosition, -5, 1, true},
  };
  ColorAtlasPage page;
  page.SetPage("S12.3");
  page.Draw(300, 320, true, false);
  for (const Step& step : steps) {
    EXPECT_EQ(page.Scroll(step.action, step.thumb), step.redraw) << step.page;
    EXPECT_EQ(page.pageNumber(), step.page);
    EXPECT_EQ(page.refinement(1), 3);
    page.Draw(300, 320, true, false);
  }
}

TEST(ColourAtlasPage, TheChipMenuSetsTheChipsOfMainPagesOnly) {
  ColorAtlasPage page;
  page.SetPage("S12.4");
  EXPECT_FALSE(page.OffersChipMenu());
  page.SetPage("S12");
  ASSERT_TRUE(page.OffersChipMenu());
  ASSERT_TRUE(page.SetChipsPerSide(8));
  const AtlasDrawing drawing = page.Draw(300, 320, true, true);
  EXPECT_TRUE(drawing.erase);
  EXPECT_EQ(drawing.chips.size(), 37u);
  EXPECT_EQ(page.label(35), "12-35");
}

TEST(ColourAtlasPage, MarksAndBlinksTheSearchedChipOnItsMainPageOnly) {
  ColorAtlasPage page;
  page.SetPage("S12");
  page.SetTarget(12, 5);
  AtlasDrawing drawing = page.Draw(300, 320, true, false);
  ASSERT_TRUE(drawing.mark);
  EXPECT_EQ(*drawing.mark, drawing.chips[4].rect);
  const auto first = page.BlinkTick(), second = page.BlinkTick();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->colour, page.color(5));
  EXPECT_NE(first->framed, second->framed);

  page.SetTarget(12, 136);  // the extra square, where white is found
  EXPECT_EQ(*page.Draw(300, 320, true, false).mark, (AtlasRect{260, 0, 300, 40}));
  page.SetPage("S13");
  EXPECT_FALSE(page.Draw(300, 320, true, false).mark);
  EXPECT_FALSE(page.BlinkTick());
  page.SetPage("S12.5");
  EXPECT_FALSE(page.Draw(300, 320, true, false).mark);
  EXPECT_FALSE(page.BlinkTick());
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

// Counts the measurings and answers half the height per byte.
class FakeMeasurer : public text_measure::Measurer {
 public:
  text_measure::Extent MeasureText(std::string_view text, int height) override {
    measured.emplace_back(text, height);
    return {static_cast<int>(text.size()) * height / 2, height};
  }
  std::vector<std::pair<std::string, int>> measured;
};

TEST(TextObjectRecord, MeasuresTheStoredTextAtTheNewSize) {
  struct Case {
    const char* text;  // null: keep the stored one
    int size;
    bool wantWidth, wantHeight;
    const char* measuredText;
    int width, height;
  };
  const Case cases[] = {
      {"Hello", 10, true, true, "Hello", 25, 10},
      {nullptr, 4, true, true, "Empty text", 20, 4},  // the stored text, at the new size
      {"", 8, true, true, "", 0, 8},
      {"abcd", 6, false, true, "abcd", -1, 6},        // outputs not asked for stay untouched
      {"abcd", 6, true, false, "abcd", 12, -1},
  };
  for (const Case& c : cases) {
    TextObjectData record;
    FakeMeasurer measurer;
    int width = -1, height = -1;
    record.Set(c.text, c.size, 0, nullptr, 0, nullptr, &measurer, c.wantWidth ? &width : nullptr,
               c.wantHeight ? &height : nullptr);
    ASSERT_EQ(measurer.measured.size(), 1u) << c.measuredText;
    EXPECT_EQ(measurer.measured[0], std::make_pair(std::string(c.measuredText), c.size));
    EXPECT_EQ(width, c.width) << c.measuredText;
    EXPECT_EQ(height, c.height) << c.measuredText;
  }
  // Only the 999 bytes that are kept are measured.
  TextObjectData record;
  FakeMeasurer measurer;
  int width = 0;
  record.Set(std::string(1200, 'x').c_str(), 2, 0, nullptr, 0, nullptr, &measurer, &width, nullptr);
  EXPECT_EQ(width, 999);
}

}  // namespace
