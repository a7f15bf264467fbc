/*
 * Checks the colour atlas dialog against a layout view and a recording services object that keeps
 * messages and timers instead of showing them. Each dialog test drives handlers for page codes,
 * gamma, atlas type, sizes and rendering, then reads back the shown texts, scroll range and edited
 * values. Inserting pages adds layout objects, which the tests inspect in the view. One test
 * checks the nearest-chip search by scanning every chip of all 72 standard pages. Two more cover
 * the range dialog that chooses the pages for a bulk insert.
 */
#include "caltools/atlas/colour_atlas.h"

#include <gtest/gtest.h>

#include "caltools/atlas/nearest_chip.h"
#include "layout/layout_view.h"
#include "tests/support/recording_dialog_services.h"

namespace {

using caltools::RecordingDialogServices;

// A layout 1600 mm wide: chips up to 99 mm.
LayoutView WideLayout() {
  // A page width of 1600 lets chips reach 99 mm, which is checked before the size edits and is the
  // limit for the 150 case.
  LayoutView view;
  view.PageWidth = 1600;
  view.PageLength = 3000;
  view.SetClientSize(800, 600);
  return view;
}

class ColourAtlasDialog : public ::testing::Test {
 protected:
  LayoutView view = WideLayout();
  RecordingDialogServices services;
  // The last argument allows ICC rendering; the rendering test builds a second dialog with false
  // and finds ICC refused.
  ColorAtlas atlas{view, services, true};
};

TEST_F(ColourAtlasDialog, TypedCodesChooseThePageAndTheScrollRange) {
  struct Case {
    const char* typed;
    const char* shown;
    int scrollMaximum, scrollPosition;
  };
  // Typed codes are normalised and clamped. "e300" shows as E300 with scroll maximum 1530 and
  // position 300. "S99" is beyond the 72 standard pages and becomes S72. "s12.5" keeps its text
  // but scrolls to 12. "Q400/070" becomes Q360, and its written gamma is ignored.
  const Case cases[] = {
      {"e300", "E300", 1530, 300},
      {"S99", "S72", 72, 72},
      {"s12.5", "S12.5", 72, 12},
      {"Q400/070", "Q360", 360, 360},
  };
  for (const Case& c : cases) {
    atlas.OnEnterPageCode(c.typed);
    EXPECT_EQ(atlas.pageCodeText(), c.shown) << c.typed;
    EXPECT_EQ(atlas.scrollMaximum(), c.scrollMaximum) << c.typed;
    EXPECT_EQ(atlas.scrollPosition(), c.scrollPosition) << c.typed;
  }
  // The gamma box wins over a gamma written in the code.
  EXPECT_FLOAT_EQ(atlas.page().gamma(), 1.0f);
  // The type list follows the typed kind, with its gamma box.
  atlas.OnEnterPageCode("x3");
  // "x3" selects the saturation kind, whose gamma box is disabled.
  EXPECT_EQ(atlas.atlasType(), ColorAtlasPage::kSaturation);
  EXPECT_FALSE(atlas.gammaEnabled());
  atlas.OnEnterPageCode("S12");
  EXPECT_EQ(atlas.infoText(), "RGB 255 255 0 - E257 Q60");
}

TEST_F(ColourAtlasDialog, GammaIsAMultipleOfFiveWithinFiveTo195) {
  struct Case {
    const char* typed;
    const char* shown;
    float gamma;
  };
  // Gamma is typed in hundredths and stored divided by 100. 72 shows as 70, and 250 is held at
  // 195. 3, -40 and the unreadable "abc" all end at the minimum of 5.
  const Case cases[] = {{"72", "70", 0.70f}, {"3", "5", 0.05f},   {"250", "195", 1.95f},
                        {"115", "115", 1.15f}, {"abc", "5", 0.05f}, {"-40", "5", 0.05f}};
  for (const Case& c : cases) {
    atlas.OnGamma(c.typed);
    EXPECT_EQ(atlas.gammaText(), c.shown) << c.typed;
    EXPECT_FLOAT_EQ(atlas.page().gamma(), c.gamma) << c.typed;
  }
}

TEST_F(ColourAtlasDialog, TheAtlasTypeShowsItsFirstPage) {
  struct Case {
    int kind;
    const char* code;
    int chips, scrollMaximum;
    bool gammaEnabled;
  };
  // Kinds 0 to 4 open at their first page: I1, S1, E1, Q1 and X1. The scroll maximum is each
  // kind's last page, and only saturation has 11 chips per side rather than 16. Index and
  // saturation disable the gamma box.
  const Case cases[] = {
      {0, "I1", 16, 7, false},  {1, "S1", 16, 72, true},  {2, "E1", 16, 1530, true},
      {3, "Q1", 16, 360, true}, {4, "X1", 11, 14, false},
  };
  int redraws = 0;
  atlas.redraw = [&] { ++redraws; };
  for (const Case& c : cases) {
    // Starting each case from S30 shows that a type change resets the scroll position to 1 rather
    // than keeping 30.
    atlas.OnEnterPageCode("S30");
    redraws = 0;
    atlas.OnAtlasType(c.kind);
    EXPECT_EQ(atlas.pageCodeText(), c.code);
    EXPECT_EQ(atlas.page().chipsPerSide(), c.chips) << c.code;
    EXPECT_EQ(atlas.scrollMaximum(), c.scrollMaximum) << c.code;
    EXPECT_EQ(atlas.scrollPosition(), 1) << c.code;
    EXPECT_EQ(atlas.gammaEnabled(), c.gammaEnabled) << c.code;
    // Each type change asks for exactly one redraw.
    EXPECT_EQ(redraws, 1) << c.code;
  }
}

TEST_F(ColourAtlasDialog, SizeEditsKeepChipsAndPagesInStep) {
  struct Case {
    void (ColorAtlas::*edit)(int);
    int typed;
    int chipWidth, pageWidth, chipHeight, pageHeight;
  };
  // The worked cases run as follows. A page width of 100 gives chips 10 wide. A chip width of 20
  // gives a page 335 wide. A chip width of 150 is held at 99, with a page of 1599. A page width of
  // 2000 is held at the layout's 1600. A chip height of 20 gives a page 341 high. Page heights of
  // 100 and 400 give chips 10 and 23 high. The other axis keeps the defaults: 17/297 wide and
  // 11/210 high.
  const Case cases[] = {
      {&ColorAtlas::OnPageWidth, 100, 10, 100, 11, 210},
      {&ColorAtlas::OnChipWidth, 20, 20, 335, 11, 210},
      {&ColorAtlas::OnChipWidth, 5, 5, 160, 11, 210},
      {&ColorAtlas::OnChipWidth, 150, 99, 1599, 11, 210},
      {&ColorAtlas::OnPageWidth, 2000, 99, 1600, 11, 210},
      {&ColorAtlas::OnChipHeight, 20, 17, 297, 20, 341},
      {&ColorAtlas::OnPageHeight, 100, 17, 297, 10, 100},
      {&ColorAtlas::OnPageHeight, 400, 17, 297, 23, 400},
  };
  EXPECT_EQ(atlas.largestChipWidth(), 99);
  for (const Case& c : cases) {
    // Resetting the values before each case keeps the edits from building on one another.
    atlas.values = ColorAtlas::Values{};
    (atlas.*c.edit)(c.typed);
    EXPECT_EQ(atlas.values.chipWidth, c.chipWidth) << c.typed;
    EXPECT_EQ(atlas.values.pageWidth, c.pageWidth) << c.typed;
    EXPECT_EQ(atlas.values.chipHeight, c.chipHeight) << c.typed;
    EXPECT_EQ(atlas.values.pageHeight, c.pageHeight) << c.typed;
  }
}

TEST_F(ColourAtlasDialog, RenderingThroughIccAddsItsCodeFormat) {
  atlas.values.codeFormat = 5;
  atlas.OnRendering(ColorAtlas::kIcc);
  // ICC rendering appends "Paint from ICC" to the code formats and keeps selection 5. Returning to
  // paint leaves 5 items, indices 0 to 4, so selection 5 no longer exists and becomes -1.
  EXPECT_EQ(atlas.codeFormatItems().back(), "Paint from ICC");
  EXPECT_EQ(atlas.secondCodeItems().size(), 7u);
  EXPECT_EQ(atlas.values.codeFormat, 5);
  atlas.OnRendering(ColorAtlas::kPaint);
  EXPECT_EQ(atlas.codeFormatItems().size(), 5u);
  EXPECT_EQ(atlas.values.codeFormat, -1);  // beyond the shorter list: no selection

  RecordingDialogServices quiet;
  ColorAtlas withoutProfile(view, quiet, false);
  withoutProfile.OnRendering(ColorAtlas::kIcc);
  EXPECT_FALSE(withoutProfile.renderingEnabled());
  EXPECT_EQ(withoutProfile.rendering(), ColorAtlas::kPaint);
}

TEST_F(ColourAtlasDialog, InsertsThePageWithTheDialogsSettings) {
  atlas.OnEnterPageCode("S12");
  atlas.values.codeFormat = 2;
  atlas.values.secondCode = 4;
  atlas.values.fontIndex = 3;
  atlas.values.codePrefix = "AB";
  atlas.OnRendering(ColorAtlas::kIcc);
  ASSERT_TRUE(atlas.OnInsertPage());
  ASSERT_EQ(view.ObjectCount(), 1);
  const LayoutObject& object = *view.Object(0);
  // The object name is the page code, "/", and the gamma in hundredths with three digits: S12 at
  // gamma 1.0 gives "S12/100".
  EXPECT_EQ(object.atlasName, "S12/100");
  EXPECT_EQ(object.kind, ObjectKind::kAtlasPage);
  EXPECT_EQ(object.width, 297);
  EXPECT_EQ(object.height, 210);
  EXPECT_EQ(object.labelSize, 5);
  EXPECT_EQ(object.rendering, 2);
  EXPECT_EQ(object.atlasPage->codeFormat, 2);
  EXPECT_EQ(object.atlasPage->secondCodeFormat, 4);
  EXPECT_EQ(object.atlasPage->codePrefix, "AB");
  EXPECT_EQ(view.SelectedObject(), &object);

  // The next page goes to a free place beside the first.
  atlas.OnEnterPageCode("Q20");
  atlas.OnGamma("80");
  ASSERT_TRUE(atlas.OnInsertPage());
  const LayoutObject& square = *view.Object(1);
  // Gamma 80 is written as "080", and a square page gets its own object kind.
  EXPECT_EQ(square.atlasName, "Q20/080");
  EXPECT_EQ(square.kind, ObjectKind::kSquarePage);
  EXPECT_FLOAT_EQ(square.atlasPage->gamma(), 0.8f);
  EXPECT_TRUE(square.x != object.x || square.y != object.y);
  EXPECT_TRUE(services.messages.empty());
}

TEST_F(ColourAtlasDialog, RefusesPrefixCharactersAndAFullLayout) {
  struct Case {
    const char* prefix;
    bool inserted;
  };
  // Prefixes containing a comma, dot, slash or backslash are refused with one message and no
  // object. The empty prefix and "AB-7" are accepted, so two objects exist afterwards.
  const Case cases[] = {{"AB,C", false}, {"A.B", false}, {"A/B", false}, {"A\\B", false}, {"", true}, {"AB-7", true}};
  for (const Case& c : cases) {
    services.messages.clear();
    atlas.values.codePrefix = c.prefix;
    EXPECT_EQ(atlas.InsertPage("S3/100"), c.inserted) << c.prefix;
    EXPECT_EQ(services.messages.empty(), c.inserted) << c.prefix;
    if (!c.inserted) {
      EXPECT_EQ(services.LastMessage(), std::string(kPrefixCharactersRefused));
    }
  }
  EXPECT_EQ(view.ObjectCount(), 2);

  // A prefix longer than the page keeps is cut.
  atlas.values.codePrefix = "ABCDEFGHIJKLMNOPQRST";
  ASSERT_TRUE(atlas.InsertPage("S3/100"));
  EXPECT_EQ(view.Object(2)->atlasPage->codePrefix, "ABCDEFGHIJKLMNO");

  while (view.ObjectCount() < LayoutView::kMaxObjects) ASSERT_TRUE(view.AddObject(std::make_unique<LayoutObject>()));
  services.messages.clear();
  // With the view at kMaxObjects, inserting fails and reports kLayoutFull.
  EXPECT_FALSE(atlas.InsertPage("S3/100"));
  EXPECT_EQ(services.LastMessage(), std::string(kLayoutFull));
}

TEST_F(ColourAtlasDialog, InsertsEveryStepOfTheChosenRange) {
  atlas.OnGamma("120");
  int askedKind = -1;
  float askedGamma = 0;
  // The callback is asked with the dialog's own kind, 1, and its gamma, 1.2. The returned range
  // from 5 to 30 in steps of 10 gives pages 5, 15 and 25, so three objects are placed. Their names
  // use the range's gamma of 90 and the range's kind E, while the object kind still follows the
  // dialog.
  const int placed = atlas.OnInsertPages([&](int kind, float gamma) -> std::optional<AtlasRange> {
    askedKind = kind;
    askedGamma = gamma;
    return AtlasRange{.kind = 2, .start = 5, .end = 30, .step = 10, .gamma100 = 90};
  });
  EXPECT_EQ(askedKind, 1);
  EXPECT_FLOAT_EQ(askedGamma, 1.2f);
  ASSERT_EQ(placed, 3);
  EXPECT_EQ(view.Object(0)->atlasName, "E5/090");
  EXPECT_EQ(view.Object(2)->atlasName, "E25/090");
  // The pages take the chips and window of the dialog's own kind.
  EXPECT_EQ(view.Object(2)->kind, ObjectKind::kAtlasPage);

  // An empty optional places nothing and leaves the three objects.
  EXPECT_EQ(atlas.OnInsertPages([](int, float) { return std::optional<AtlasRange>(); }), 0);
  EXPECT_EQ(view.ObjectCount(), 3);
}

TEST(NearestAtlasChip, FindsTheFirstChipOfTheSmallestDistance) {
  struct Case {
    ColorAtlasPage::Kind kind;
    int red, green, blue;
    NearestChip found;
  };
  // The results are checked as exact matches. White on the standard pages is found at page 1, chip
  // 136, with 0 as the third field. Yellow is found at page 12, chip 0. The extended kind finds
  // 212, 255, 0 at page 300, chip 0.
  const Case cases[] = {
      // White: the extra square after page 1's triangle.
      {ColorAtlasPage::kStandard, 255, 255, 255, {1, 136, 0}},
      {ColorAtlasPage::kStandard, 255, 255, 0, {12, 0, 0}},
      {ColorAtlasPage::kExtended, 212, 255, 0, {300, 0, 0}},
      {ColorAtlasPage::kIndex, 0, 0, 0, {0, 0, 1000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindNearestChip(c.kind, 16, 1.0f, c.red, c.green, c.blue), c.found) << c.red << " " << c.green;
  }
  // A colour between chips: what the search reports is the true minimum over the pages.
  const NearestChip grey = FindNearestChip(ColorAtlasPage::kStandard, 16, 1.0f, 128, 100, 90);
  ColorAtlasPage page;
  page.SetPage("S" + std::to_string(grey.page));
  const std::uint32_t c = page.color(grey.chip);
  // The distance is the sum of absolute channel differences. The shifts read red from the low
  // byte, green from bits 8 to 15 and blue from bit 16 upward.
  EXPECT_EQ(std::abs(int(c & 0xFF) - 128) + std::abs(int((c >> 8) & 0xFF) - 100) + std::abs(int(c >> 16) - 90),
            grey.distance);
  // A brute-force pass over pages 1 to 72 and chips 0 to 136 asserts that no chip is nearer than
  // the reported distance.
  for (int p = 1; p <= 72; ++p) {
    page.SetPage("S" + std::to_string(p));
    for (int i = 0; i <= 136; ++i) {
      const std::uint32_t k = page.color(i);
      const int d = std::abs(int(k & 0xFF) - 128) + std::abs(int((k >> 8) & 0xFF) - 100) + std::abs(int(k >> 16) - 90);
      ASSERT_GE(d, grey.distance) << p << "-" << i;
    }
  }
}

TEST_F(ColourAtlasDialog, ShowNearestMarksTheChipAndStartsItsBlinking) {
  int redraws = 0;
  atlas.redraw = [&] { ++redraws; };
  atlas.ShowNearest(255, 255, 255, 1);
  EXPECT_EQ(atlas.pageCodeText(), "S1");
  EXPECT_EQ(atlas.page().targetPage(), 1);
  EXPECT_EQ(atlas.page().targetChip(), 136);
  EXPECT_GE(redraws, 1);
  // Showing the nearest chip starts the blink timer, and the recording services keep its interval
  // of 500.
  ASSERT_TRUE(services.TimerRunning(ColorAtlas::kBlinkTimer));
  EXPECT_EQ(services.runningTimers[ColorAtlas::kBlinkTimer], 500);
  atlas.page().Draw(300, 320, true, false);
  // After a draw, a blink tick reports the target chip's colour, white. A tick of any other timer
  // id reports nothing.
  const auto blink = atlas.OnTimer(ColorAtlas::kBlinkTimer);
  ASSERT_TRUE(blink);
  EXPECT_EQ(blink->colour, 0xFFFFFFu);
  EXPECT_FALSE(atlas.OnTimer(1));

  // Mode 2 searches the extended atlas and moves to E300, with the same scroll range as typing
  // "e300".
  atlas.ShowNearest(212, 255, 0, 2);
  EXPECT_EQ(atlas.pageCodeText(), "E300");
  EXPECT_EQ(atlas.scrollMaximum(), 1530);
  EXPECT_EQ(atlas.scrollPosition(), 300);
}

TEST(AtlasRangeDialog, OffersTheWholeAtlasOfTheKind) {
  RecordingDialogServices services;
  // Kind 2 with gamma 1.2 offers the whole extended atlas, 1 to 1530 in steps of 10, which is 153
  // pages.
  ColorAtlasRangeDialog range(services, 2, 1.2f);
  EXPECT_EQ(range.title(), "Extended Atlas page selection");
  EXPECT_EQ(range.stepText(), "10");
  EXPECT_EQ(range.gammaText(), "120");
  EXPECT_EQ(range.range(), (AtlasRange{.kind = 2, .start = 1, .end = 1530, .step = 10, .gamma100 = 120}));
  EXPECT_EQ(range.pageCountText(), "Number of pages: 153");

  struct Case {
    int kind;
    const char* title;
    const char* step;
    bool stepEnabled, gammaEnabled;
    int end;
  };
  // Index and saturation fix the step at 1 and disable both the step and gamma boxes. Square
  // offers a step of 6.
  const Case cases[] = {
      {0, "Index Atlas page selection", "1", false, false, 7},
      {1, "Standard Atlas page selection", "1", true, true, 72},
      {3, "Square Atlas page selection", "6", true, true, 360},
      {4, "Saturation Atlas page selection", "1", false, false, 14},
  };
  for (const Case& c : cases) {
    range.OnAtlasType(c.kind);
    EXPECT_EQ(range.title(), c.title);
    EXPECT_EQ(range.stepText(), c.step) << c.title;
    EXPECT_EQ(range.stepEnabled(), c.stepEnabled) << c.title;
    EXPECT_EQ(range.gammaEnabled(), c.gammaEnabled) << c.title;
    EXPECT_EQ(range.range().end, c.end) << c.title;
  }
  EXPECT_TRUE(services.messages.empty());
}

TEST(AtlasRangeDialog, CountsAndChecksTheRange) {
  // 1 to 1530 in steps of 10 gives 153 pages. A single page, or none when the start is after the
  // end, uses the singular "page".
  EXPECT_EQ(AtlasPageCountText(1, 1530, 10), "Number of pages: 153");
  EXPECT_EQ(AtlasPageCountText(5, 5, 3), "Number of page: 1");
  EXPECT_EQ(AtlasPageCountText(6, 5, 1), "Number of page: 0");

  RecordingDialogServices services;
  ColorAtlasRangeDialog range(services, 1, 1.0f);
  range.OnStep("16");
  // A range edit on focus loss recounts 3 to 40 in steps of 16 as 3 pages, and it shows no
  // message.
  range.OnRangeEdited(3, 40);
  EXPECT_EQ(range.pageCountText(), "Number of pages: 3");
  EXPECT_TRUE(services.messages.empty());  // focus loss checks nothing

  struct Case {
    int start, end;
    const char* gamma;
    bool valid;
    int keptStart, keptEnd, gamma100;
  };
  // OK refuses a start of 0, an end of 73 beyond the 72 standard pages, and a start after the end.
  // Each refusal gives one error message and keeps the last range, 3 to 40. The typed gamma is
  // still taken: after 70, the refused cases hold 100.
  const Case cases[] = {
      {3, 40, "72", true, 3, 40, 70},   {0, 10, "100", false, 3, 40, 100}, {10, 73, "100", false, 3, 40, 100},
      {20, 10, "100", false, 3, 40, 100}, {72, 72, "250", true, 72, 72, 195}, {1, 72, "2", true, 1, 72, 5},
  };
  for (const Case& c : cases) {
    services.messages.clear();
    EXPECT_EQ(range.OnOk(c.start, c.end, c.gamma), c.valid) << c.start << ".." << c.end;
    EXPECT_EQ(range.range().start, c.keptStart) << c.start << ".." << c.end;
    EXPECT_EQ(range.range().end, c.keptEnd) << c.start << ".." << c.end;
    EXPECT_EQ(range.range().gamma100, c.gamma100) << c.start << ".." << c.end;
    EXPECT_EQ(services.messages.size(), c.valid ? 0u : 1u);
    if (!c.valid) {
      EXPECT_EQ(services.LastMessage(), "Range not allowed!");
      EXPECT_EQ(services.messages.back().icon, caltools::MessageIcon::kError);
    }
  }
  // OK takes the type list's kind.
  range.OnAtlasType(3);
  // OK takes the kind selected in the type list, here 3.
  ASSERT_TRUE(range.OnOk(6, 12, "100"));
  EXPECT_EQ(range.range().kind, 3);
}

}  // namespace
