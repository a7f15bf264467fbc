// Editing one guide line: the shown position, keeping the exact position when unchanged,
// deleting a line and switching snapping for every line.

#include "layout/guide_setting.h"

#include <gtest/gtest.h>

namespace {

GuideState ThreeLines() {
  GuideState guides;
  guides.lines = {GuideLine{12.37f, 0, GuideType::kVertical, 1, 0}, GuideLine{0, 40.25f, GuideType::kHorizontal, 0, 0},
                  GuideLine{99, 0, GuideType::kVertical, 1, 0}};
  return guides;
}

TEST(GuideSetting, ShowsATenthAndKeepsTheExactPositionWhenUnchanged) {
  GuideState guides = ThreeLines();
  GuideSettingLogic unchanged(guides, 0, guides.lines[0].x);
  EXPECT_FLOAT_EQ(unchanged.value(), 12.3f);
  EXPECT_TRUE(unchanged.snap());
  unchanged.setSnap(false);
  unchanged.accept();
  EXPECT_FLOAT_EQ(guides.lines[0].x, 12.37f);
  EXPECT_EQ(guides.lines[0].snap, 0);

  GuideSettingLogic moved(guides, 1, guides.lines[1].y);
  EXPECT_FLOAT_EQ(moved.value(), 40.2f);
  moved.setValue(55.5f);
  moved.accept();
  EXPECT_FLOAT_EQ(guides.lines[1].y, 55.5f) << "a horizontal line takes y";
  EXPECT_FLOAT_EQ(guides.lines[1].x, 0);
}

TEST(GuideSetting, DeletesTheLineAndSwitchesSnappingForAll) {
  GuideState guides = ThreeLines();
  guides.selected = 2;
  GuideSettingLogic dialog(guides, 1, guides.lines[1].y);
  dialog.setAllSnap(true);
  for (const GuideLine& line : guides.lines) EXPECT_EQ(line.snap, 1);
  dialog.setAllSnap(false);
  EXPECT_FALSE(dialog.snap());
  for (const GuideLine& line : guides.lines) EXPECT_EQ(line.snap, 0);

  dialog.deleteLine();
  ASSERT_EQ(guides.count(), 2);
  EXPECT_FLOAT_EQ(guides.lines[1].x, 99);
  EXPECT_EQ(guides.selected, -1);
  dialog.accept();  // the dialog closed as by Cancel: nothing else changes
  EXPECT_FLOAT_EQ(guides.lines[1].x, 99);
}

}  // namespace
