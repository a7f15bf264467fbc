// Texts: the four angles as turns of one another, the box width, alignment, the ink a
// text prints in, previews, unequal resolutions, the missing font, and what a text may
// cost.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>

#include "printsrv/composer/composer_limits.h"
#include "printsrv/composer/layout_reader.h"
#include "printsrv/composer/text_font.h"
#include "printsrv/composer/text_object.h"
#include "tests/printsrv/composer_test_support.h"

namespace {

using namespace composer_test;

// One text alone on the page, 4 mm high at 254 dpi (40 lines), as '#' (ink) and '.'.
class ComposerTextTest : public ComposerFixture {
 protected:
  std::vector<std::string> text(const std::string& fields, double xDpi = 254, double yDpi = 254) {
    reports.clear();
    bool loaded = load({"VX2_LAYOUT_V1", "TEXT:0,0," + fields}, {}, xDpi, false, yDpi);
    EXPECT_TRUE(loaded) << fields << ": " << lastReport();
    if (!loaded) return {};
    const std::vector<std::string> rows = picture(*layout, {{{0, 0, 0}, '.'}, {{255, 255, 255}, '#'}});
    for (const std::string& row : rows) EXPECT_EQ(row.find('?'), std::string::npos) << fields;
    return rows;
  }

  static int inkCount(const std::vector<std::string>& rows) {
    int count = 0;
    for (const std::string& row : rows) count += static_cast<int>(std::count(row.begin(), row.end(), '#'));
    return count;
  }
  // The first and last columns holding ink.
  static std::pair<int, int> inkColumns(const std::vector<std::string>& rows) {
    int first = INT_MAX, last = -1;
    for (const std::string& row : rows) {
      if (std::size_t f = row.find('#'); f != std::string::npos) first = std::min(first, static_cast<int>(f));
      if (std::size_t l = row.rfind('#'); l != std::string::npos) last = std::max(last, static_cast<int>(l));
    }
    return {first, last};
  }
};

TEST_F(ComposerTextTest, FourAnglesAreQuarterTurnsOfOneText) {
  const auto upright = text("0,4,0,LEFT,Tessaro 90");
  ASSERT_EQ(upright.size(), 40u);
  const int H = 40;
  const int W = static_cast<int>(upright[0].size());
  EXPECT_GT(inkCount(upright), 200);
  EXPECT_EQ(W % 4, 0);

  // 90 degrees turns the text counterclockwise: it reads upwards, its top to the left.
  const auto left = text("0,4,90,LEFT,Tessaro 90");
  const auto down = text("0,4,180,LEFT,Tessaro 90");
  const auto right = text("0,4,270,LEFT,Tessaro 90");
  ASSERT_EQ(left.size(), static_cast<std::size_t>(W));
  ASSERT_EQ(left[0].size(), static_cast<std::size_t>(H));
  ASSERT_EQ(down.size(), static_cast<std::size_t>(H));
  ASSERT_EQ(right.size(), static_cast<std::size_t>(W));
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const char pixel = upright[y][x];
      ASSERT_EQ(left[W - 1 - x][y], pixel) << x << "," << y;
      ASSERT_EQ(down[H - 1 - y][W - 1 - x], pixel) << x << "," << y;
      ASSERT_EQ(right[x][H - 1 - y], pixel) << x << "," << y;
    }
  }
}

TEST_F(ComposerTextTest, BoxWidthIsTheTextsOwnOrTheGivenOneInStepsOfFour) {
  const auto own = text("0,4,0,LEFT,Wide text");
  const std::size_t width = own[0].size();
  EXPECT_EQ(width % 4, 0u);
  EXPECT_GE(inkColumns(own).second, static_cast<int>(width) - 8);  // the text fills its box
  EXPECT_EQ(text("10.0,4,0,LEFT,Wide text")[0].size(), 100u);
  EXPECT_EQ(text("10.1,4,0,LEFT,Wide text")[0].size(), 104u);
  // A text longer than its box is cut at the box.
  EXPECT_EQ(text("2.0,4,0,LEFT,Wide text")[0].size(), 20u);
}

TEST_F(ComposerTextTest, AlignmentPlacesTheTextInItsBox) {
  const auto leftAligned = inkColumns(text("40,4,0,LEFT,Mid"));
  const auto rightAligned = inkColumns(text("40,4,0,RIGHT,Mid"));
  const auto centred = inkColumns(text("40,4,0,CENTER,Mid"));
  const auto otherWord = inkColumns(text("40,4,0,MIDDLE,Mid"));
  EXPECT_LT(leftAligned.first, 6);
  EXPECT_GT(rightAligned.second, 400 - 6);
  EXPECT_NEAR(centred.first, 400 - 1 - centred.second, 6);
  EXPECT_EQ(otherWord, centred);  // any other word centres
}

TEST_F(ComposerTextTest, InkFollowsTheCalibrationVersion) {
  const std::string line = "TEXT:0,0,0,4,0,LEFT,Ink";
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", line}, {}, 254));
  std::set<std::vector<std::uint8_t>> colours;
  for (int row = 0; row < 40; ++row) {
    for (int x = 0; x < 20; ++x) colours.insert(pixelAt(layout->GetLine(row), x, 3));
  }
  EXPECT_EQ(colours, (std::set<std::vector<std::uint8_t>>{{0, 0, 0}, {255, 255, 255}}));

  calibration.version = 700;
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", line}, {}, 254));
  colours.clear();
  for (int row = 0; row < 40; ++row) {
    for (int x = 0; x < 20; ++x) colours.insert(pixelAt(layout->GetLine(row), x, 3));
  }
  EXPECT_EQ(colours, (std::set<std::vector<std::uint8_t>>{{0, 0, 0}, {255, 0, 0}}));

  // A preview draws black on white.
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", line}, {}, 254, true));
  colours.clear();
  for (int row = 0; row < 40; ++row) {
    for (int x = 0; x < 20; ++x) colours.insert(pixelAt(layout->GetLine(row), x, 3));
  }
  EXPECT_EQ(colours, (std::set<std::vector<std::uint8_t>>{{0, 0, 0}, {255, 255, 255}}));
}

TEST_F(ComposerTextTest, LettersKeepTheirShapeOnUnequalResolutions) {
  const auto square = text("0,4,0,LEFT,Tessaro");
  const auto wide = text("0,4,0,LEFT,Tessaro", 508, 254);
  ASSERT_EQ(wide.size(), 40u);
  const double ratio = static_cast<double>(inkColumns(wide).second) / inkColumns(square).second;
  EXPECT_NEAR(ratio, 2.0, 0.15);
  // Turned, the text runs along the page's y axis: its length follows the y resolution.
  const auto turned = text("0,4,90,LEFT,Tessaro", 508, 254);
  EXPECT_EQ(turned[0].size(), 80u);  // 4 mm across at 508 dpi
  EXPECT_NEAR(static_cast<double>(turned.size()), static_cast<double>(square[0].size()), 8);
}

// A text costs its glyphs: the largest box a page allows loads and keeps only the few
// glyphs it shows; a box one step larger is refused before anything is drawn.
class TextCostTest : public testing::Test {
 protected:
  platform::Result<composer::LayoutPage> read(const std::string& line) {
    writeLayout(path, {"VX2_LAYOUT_V1", line});
    composer::LayoutReadOptions options;
    options.xResolution = options.yResolution = 25.4;  // a pixel a millimetre
    options.context.calibration = &calibration;
    options.context.bytesPerPixel = 3;
    return composer::ReadLayoutPage(path.string(), options);
  }

  test_support::ScratchFolder folder;
  std::filesystem::path path = folder.path() / "page.ldf";
  FakeCalibration calibration;
};

TEST_F(TextCostTest, TheLargestTextAPageAllowsKeepsItsGlyphsNotItsBox) {
  const int height = composer::kMaxTextHeight;
  const int length = static_cast<int>(composer::kMaxTextBoxBytes / static_cast<std::size_t>(height) * 8);
  ASSERT_EQ(length % 4, 0);
  auto box = [](int boxLength, int boxHeight, int angle) {
    return "TEXT:0,0," + std::to_string(boxLength) + "," + std::to_string(boxHeight) + "," + std::to_string(angle) +
           ",LEFT,MMMMMMMM";
  };
  for (const int angle : {0, 90}) {
    SCOPED_TRACE(testing::Message() << angle << " degrees");
    const platform::Result<composer::LayoutPage> page = read(box(length, height, angle));
    ASSERT_TRUE(page) << page.error();
    ASSERT_EQ(page->objects.size(), 1u);
    auto& text = dynamic_cast<D_LayoutObj_TEXT&>(*page->objects.front());
    EXPECT_EQ(angle == 0 ? text.w : text.h, length);
    EXPECT_EQ(angle == 0 ? text.h : text.w, height);
    EXPECT_LT(text.keptBytes(), composer::kMaxTextBoxBytes / 8) << "the box is never kept";
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(text.w) * 3);
    const std::uint8_t* middle = text.GetLine(text.h / 2, 0, text.w - 1, scratch);
    EXPECT_GT(std::count(middle, middle + scratch.size(), 255), 3 * 1000) << "the middle row crosses letters";

    const platform::Result<composer::LayoutPage> longer = read(box(length + 4, height, angle));
    ASSERT_FALSE(longer);
    EXPECT_NE(longer.error().find("is too large (" + std::to_string(length + 4)), std::string::npos) << longer.error();
    const platform::Result<composer::LayoutPage> higher = read(box(4, height + 1, angle));
    ASSERT_FALSE(higher);
    EXPECT_NE(higher.error().find("is too high"), std::string::npos) << higher.error();
  }
}

TEST(TextFontTest, MissingFontIsNamed) {
  platform::Result<std::unique_ptr<composer::TextFont>> font = composer::TextFont::Open("/nonexistent/Sans.ttf");
  ASSERT_FALSE(font);
  EXPECT_NE(font.error().find("/nonexistent/Sans.ttf"), std::string::npos);
  EXPECT_NE(font.error().find("fonts-liberation"), std::string::npos);
  EXPECT_TRUE(composer::TextFont::Open());
}

// Every glyph that stands in the box counts, however often it repeats (glyphs piled on one
// spot cost as much as glyphs side by side), and a text over its bound is refused before
// a glyph is rendered.
TEST(TextFontTest, GlyphsCostNoMoreThanTheirBound) {
  platform::Result<std::unique_ptr<composer::TextFont>> font = composer::TextFont::Open();
  ASSERT_TRUE(font) << font.error();
  constexpr int kCell = 400;
  constexpr int kBox = 4000;
  constexpr auto kLeft = page_script::Alignment::kLeft;
  const platform::Result<composer::GlyphRun> one = (*font)->Render("B", kCell, 1.0, kBox, kLeft, SIZE_MAX);
  ASSERT_TRUE(one) << one.error();
  ASSERT_EQ(one->glyphs.size(), 1u);
  const std::size_t glyph = one->glyphBytes();
  EXPECT_GT(glyph, 0u);

  const platform::Result<composer::GlyphRun> five = (*font)->Render("BBBBB", kCell, 1.0, kBox, kLeft, 10 * glyph);
  ASSERT_TRUE(five) << five.error();
  EXPECT_EQ(five->glyphs.size(), 1u) << "a glyph is rendered once";
  EXPECT_EQ(five->placed.size(), 5u);
  const platform::Result<composer::GlyphRun> over = (*font)->Render("BBBBB", kCell, 1.0, kBox, kLeft, 4 * glyph);
  ASSERT_FALSE(over);
  EXPECT_NE(over.error().find("its glyphs would take more than"), std::string::npos) << over.error();
  // Glyphs beyond the box cost nothing.
  EXPECT_TRUE((*font)->Render("BBBBB", kCell, 1.0, kCell / 2, kLeft, 2 * glyph));
}

}  // namespace
