#include "caltools/text/freetype_text_measurer.h"

#include <gtest/gtest.h>

namespace {

// Widths follow the font's advances (Liberation Sans keeps Arial's): "Hello" is 4667 of
// 2048 units per em, and a 10 mm cell holds an em of 10 x 2048 / 2288 mm.
TEST(FreeTypeTextMeasurer, MeasuresInWholeMillimetresOfThePrintedFont) {
  auto measurer = FreeTypeTextMeasurer::Open();
  ASSERT_TRUE(measurer) << measurer.error();
  struct Case {
    const char* text;
    int height;
    text_measure::Extent extent;
  };
  const Case cases[] = {
      {"Hello", 10, {20, 10}},
      {"HelloHello", 10, {41, 10}},
      {"Hello", 100, {204, 100}},
      {"Hello", 1000, {2040, 1000}},  // beyond the finest grid
      {"", 5, {0, 5}},
      {"Hello", 0, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((*measurer)->MeasureText(c.text, c.height), c.extent) << c.text << " at " << c.height;
  }
}

}  // namespace
