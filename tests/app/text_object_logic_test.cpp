// The text objects dialog without widgets: texts inserted one after another each at a
// free place with their measured size, an update that re-measures, re-places and ends the
// dialog, the colour bytes, the typed fields refused, and a full page.

#include "app/text_objects/text_object_logic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/startup/editions.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"

namespace {

// A text is as wide as 0.6 of its height per character, and as high as its height.
class FakeMeasurer : public text_measure::Measurer {
 public:
  // Width is characters times height times 6, divided by 10 with the fraction dropped: "Spring" at
  // 20 gives 6*20*6/10 = 72, "Summer collection" gives 17*20*6/10 = 204, and "Newer" at 30 gives
  // 90. It counts the bytes of the string_view.
  text_measure::Extent MeasureText(std::string_view text, int height) override {
    return {static_cast<int>(text.size()) * height * 6 / 10, height};
  }
};

class TextObjectLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_.PageWidth = 1000;
    page_.PageLength = 5000;
    page_.SetClientSize(800, 600);
  }

  LayoutView page_;
  FakeMeasurer measurer_;
  // Members are built in declaration order, so page_ and measurer_ exist when logic_ takes them;
  // logic_ is built before SetUp sets the page sizes.
  TextObjectLogic logic_{page_, measurer_};
};

TEST_F(TextObjectLogicTest, InsertsEachTextAtItsOwnFreePlace) {
  // A fresh logic is in insert mode, with its default fields and button text.
  EXPECT_FALSE(logic_.updating());
  EXPECT_EQ(logic_.ButtonText(), "Insert text");
  EXPECT_EQ(logic_.fields().text, "Insert your string");
  EXPECT_EQ(logic_.fields().size, 50);

  TextFields typed;
  typed.text = "Spring";
  typed.size = 20;
  typed.red = 300;  // only the low byte counts: 44
  typed.green = 2;
  typed.blue = 255;
  EXPECT_EQ(logic_.Apply(typed, kEditionStandard), TextObjectLogic::Outcome::kInserted);
  typed.text = "Summer collection";
  EXPECT_EQ(logic_.Apply(typed, kEditionStandard), TextObjectLogic::Outcome::kInserted);
  EXPECT_FALSE(logic_.updating());

  ASSERT_EQ(page_.ObjectCount(), 2);
  const LayoutObject& first = *page_.Object(0);
  const LayoutObject& second = *page_.Object(1);
  EXPECT_EQ(first.kind, ObjectKind::kText);
  ASSERT_NE(first.textData, nullptr);
  EXPECT_EQ(first.textData->text, "Spring");
  EXPECT_EQ(first.textData->alignment, "LEFT");
  // Red takes the low byte, green the next and blue the third; << binds tighter than |, so this is
  // 44 + 512 + 16711680.
  EXPECT_EQ(first.textData->colour, 44 | 2 << 8 | 255 << 16);
  EXPECT_DOUBLE_EQ(first.width, 72);
  EXPECT_DOUBLE_EQ(first.imageWidthMm, 72);
  EXPECT_DOUBLE_EQ(first.height, 20);
  EXPECT_DOUBLE_EQ(second.width, 204);
  // The second text does not lie over the first.
  const bool apart = second.x >= first.x + first.width || second.y >= first.y + first.height ||
                     first.x >= second.x + second.width || first.y >= second.y + second.height;
  // Edges that touch count as apart, since each comparison uses >=; the position is streamed only
  // when the check fails.
  EXPECT_TRUE(apart) << second.x << ", " << second.y;
  EXPECT_EQ(page_.SelectedObject(), &second);
}

TEST_F(TextObjectLogicTest, UpdateRemeasuresAndReplacesTheEditedObject) {
  TextFields typed;
  typed.text = "Old";
  typed.size = 10;
  ASSERT_EQ(logic_.Apply(typed, kEditionStandard), TextObjectLogic::Outcome::kInserted);
  LayoutObject& object = *page_.Object(0);
  object.textData->colour = 0x0A0B0C;
  object.textData->font = "Courier";
  object.textData->angle = 90;

  // A second logic on the same page, put in edit mode for the existing object, shows that object's
  // fields and switches to the update button.
  TextObjectLogic editor(page_, measurer_);
  editor.EditTextObject(object);
  EXPECT_TRUE(editor.updating());
  EXPECT_EQ(editor.ButtonText(), "Update");
  const TextFields shown = editor.fields();
  EXPECT_EQ(shown.text, "Old");
  EXPECT_EQ(shown.size, 10);
  EXPECT_EQ(shown.angle, 90);
  EXPECT_EQ(shown.font, "Courier");
  // Colour 0x0A0B0C splits back with red from the low byte (0x0C) and blue from the third (0x0A).
  EXPECT_EQ(std::vector<int>({shown.red, shown.green, shown.blue}), std::vector<int>({0x0C, 0x0B, 0x0A}));

  TextFields changed = shown;
  changed.text = "Newer";
  changed.size = 30;
  EXPECT_EQ(editor.Apply(changed, kEditionStandard), TextObjectLogic::Outcome::kUpdated);
  // The update changes the object in place: the page still holds one object, and the font, carried
  // over from the shown fields, stays.
  EXPECT_EQ(page_.ObjectCount(), 1);
  EXPECT_EQ(object.textData->text, "Newer");
  EXPECT_EQ(object.textData->font, "Courier");
  EXPECT_DOUBLE_EQ(object.width, 90);
  EXPECT_DOUBLE_EQ(object.height, 30);
  EXPECT_DOUBLE_EQ(object.totalWidth, 90);  // placed again

  // An object deleted while the dialog was open is left alone; the dialog still ends.
  TextObjectLogic late(page_, measurer_);
  late.EditTextObject(object);
  ASSERT_TRUE(page_.DeleteObject(0));
  // Apply still reports kUpdated after the edited object is gone, and nothing is inserted in its
  // place.
  EXPECT_EQ(late.Apply(changed, kEditionStandard), TextObjectLogic::Outcome::kUpdated);
  EXPECT_EQ(page_.ObjectCount(), 0);
}

TEST_F(TextObjectLogicTest, RefusesTextsTheLayoutCannotCarry) {
  struct Case {
    std::string text;
    int size;
    bool refused;
  };
  // The limits these cases trace: size 1 to 170, text of 1 to 999 characters, with no CR or LF
  // anywhere.
  const std::vector<Case> cases = {
      {"One line", 1, false},
      {"One line", 170, false},
      {"One line", 0, true},
      {"One line", 171, true},
      {"Two\nlines", 10, true},
      {"Two\rlines", 10, true},
      {"", 10, true},
      {std::string(999, 'x'), 10, false},
      {std::string(1000, 'x'), 10, true},
      // Characters, not bytes.
      {std::string(600, 'x') + [] {
         std::string accents;
         // Each appended pair is two bytes of one UTF-8 character, so the text is 999 characters
         // in 1398 bytes and passes only because characters are counted.
         for (int i = 0; i < 399; ++i) accents += "\xc3\xa9";
         return accents;
       }(),
       10, false},
  };
  for (const Case& test : cases) {
    TextFields typed;
    typed.text = test.text;
    typed.size = test.size;
    // Check is static and returns a value only when it refuses the fields.
    EXPECT_EQ(TextObjectLogic::Check(typed).has_value(), test.refused) << test.text.substr(0, 20) << " " << test.size;
  }
}

TEST_F(TextObjectLogicTest, AFullPageTakesNoText) {
  for (int index = 0; index < LayoutView::kMaxObjects; ++index) {
    auto object = std::make_unique<LayoutObject>();
    object->CreateTextData();
    object->CreateTextWindow(page_);
    ASSERT_TRUE(page_.AddObject(std::move(object)));
  }
  // With kMaxObjects already on the page, Apply returns kNothing and the count stays at the limit.
  EXPECT_EQ(logic_.Apply(TextFields{}, kEditionStandard), TextObjectLogic::Outcome::kNothing);
  EXPECT_EQ(page_.ObjectCount(), LayoutView::kMaxObjects);
}

}  // namespace
