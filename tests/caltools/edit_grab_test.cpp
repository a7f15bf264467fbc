/*
 * Checks the same drag rules on EditGrabValue, which takes y positions and a button release
 * directly, with no widget or event loop. Move returns whether it counted as a drag step, and
 * text() gives the formatted value. A last test covers how the decimals count passed to SetRange
 * shapes the text.
 */
#include "caltools/wizard/edit_grab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace caltools {
namespace {

TEST(EditGrabTest, EachMoveIsOneStepClampedToTheRange) {
  struct Case {
    const char* what;
    float start;
    std::vector<int> ys;  // pressed at y 100, then these moves
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"up from 100 stays", 100, {90, 50}, {"100%", "100%"}},
      {"down from 0 stays", 0, {110, 200}, {"0%", "0%"}},
      {"one step whatever the distance", 50, {300, 301, 0, 0}, {"49%", "48%", "49%", "50%"}},
  };
  for (const Case& c : cases) {
    EditGrabValue field;
    field.SetRange(c.start, 0, 100, 1, 0);
    field.Press(100);
    std::vector<std::string> texts;
    for (int y : c.ys) {
      // Move returns true for every move during a press, even when clamping leaves the text
      // unchanged.
      EXPECT_TRUE(field.Move(y)) << c.what;
      texts.push_back(field.text());
    }
    EXPECT_EQ(texts, c.texts) << c.what;
  }
}

TEST(EditGrabTest, DragStartsFromTypedTextAndNeedsTheButton) {
  EditGrabValue field;
  field.SetRange(10, 0, 100, 1, 0);
  // Before any press, Move returns false and the value stays at 10.
  EXPECT_FALSE(field.Move(5));
  EXPECT_EQ(field.text(), "10%");
  field.SetText("42");
  // With the press and the move both at y 0, the value still steps from the typed 42 to 43.
  field.Press(0);
  field.Move(0);  // sideways counts as up
  EXPECT_EQ(field.text(), "43%");
  field.Release();
  EXPECT_FALSE(field.Move(10));
  EXPECT_EQ(field.text(), "43%");
}

TEST(EditGrabTest, DisplayFormats) {
  EditGrabValue field;
  // One decimal rounds 7.456 to "7.5%", and two decimals give "7.46%".
  field.SetRange(7.456f, 0, 100, 1, 1);
  EXPECT_EQ(field.text(), "7.5%");
  field.SetRange(7.456f, 0, 100, 1, 2);
  EXPECT_EQ(field.text(), "7.46%");
  // With 9 asked for, the text has no decimals at all, and 7.956 shows as "7%", not "8%".
  field.SetRange(7.956f, 0, 100, 1, 9);
  EXPECT_EQ(field.text(), "7%");
}

}  // namespace
}  // namespace caltools
