/*
 * Drives an EditGrabField with synthetic Qt mouse events, sent straight to the widget, and checks
 * the percentage text after each one. While the left button is held, each move changes the value
 * by exactly one step, clamped to the range, and textChanged fires only when the text really
 * changes. Moves with no button held, moves after a release, and drags with the right button leave
 * the text alone. Each test first makes sure a QApplication exists, since widgets cannot be built
 * without one.
 */
#include "caltools/wizard/edit_grab_field.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/qt_test_application.h"

namespace {

// Builds a mouse event at x 5 and the given y, with the global position mapped from the widget, so
// only the vertical position and the button state vary between calls.
void SendMouse(EditGrabField& field, QEvent::Type type, int y, Qt::MouseButton button, Qt::MouseButtons held) {
  const QPointF at(5, y);
  // `held` is the button state the widget sees during the event. This is how a move with
  // Qt::NoButton tells the field that the press is over.
  QMouseEvent event(type, at, field.mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(&field, &event);
}
void Press(EditGrabField& field, int y, Qt::MouseButton button = Qt::LeftButton) {
  SendMouse(field, QEvent::MouseButtonPress, y, button, button);
}
void Move(EditGrabField& field, int y, Qt::MouseButtons held = Qt::LeftButton) {
  SendMouse(field, QEvent::MouseMove, y, Qt::NoButton, held);
}
void Release(EditGrabField& field, int y, Qt::MouseButton button = Qt::LeftButton) {
  // After a release no button is still down, so the held state is always Qt::NoButton.
  SendMouse(field, QEvent::MouseButtonRelease, y, button, Qt::NoButton);
}

class EditGrabFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { qt_test::EnsureApplication(); }
};

TEST_F(EditGrabFieldTest, EachMouseMoveWhilePressedIsOneStepClampedToTheRange) {
  struct Case {
    const char* what;
    float start;
    std::vector<int> ys;  // pressed at y 10, then these moves
    std::vector<std::string> texts;
    int changes;  // notifications the owner gets
  };
  // The first two cases stay clamped and never change the text, so no textChanged fires. The third
  // goes 50 → 49 → 48 → 49 → 50: four changes of one step each, although the first move covers 290
  // pixels.
  const Case cases[] = {
      {"up from 100 stays", 100, {5, 1}, {"100%", "100%"}, 0},
      {"down from 0 stays", 0, {12, 40}, {"0%", "0%"}, 0},
      {"one step whatever the distance", 50, {300, 301, 0, 0}, {"49%", "48%", "49%", "50%"}, 4},
  };
  for (const Case& c : cases) {
    EditGrabField field;
    // The field starts at `start` in the range 0 to 100, with step 1 and no decimals, so its text
    // reads like "50%".
    field.SetRange(c.start, 0, 100, 1, 0);
    // The spy is attached after SetRange, so only text changes made by the drag are counted.
    QSignalSpy changes(&field, &QLineEdit::textChanged);
    Press(field, 10);
    std::vector<std::string> texts;
    for (int y : c.ys) {
      Move(field, y);
      texts.push_back(field.text().toStdString());
    }
    Release(field, c.ys.back());
    EXPECT_EQ(texts, c.texts) << c.what;
    // The owner stores the value on every change it is told of.
    EXPECT_EQ(changes.count(), c.changes) << c.what;
  }
}

TEST_F(EditGrabFieldTest, DragStartsFromTypedTextAndEndsWithTheLeftButton) {
  EditGrabField field;
  field.SetRange(10, 0, 100, 1, 0);
  // A move without a button held is not a drag, so the value stays at the 10 given to SetRange.
  Move(field, 50, Qt::NoButton);  // no button held: not a drag
  EXPECT_EQ(field.text(), "10%");

  // Typing 42 without a "%" makes the drag start from the typed value. The first step up therefore
  // shows 43%, not 11%.
  field.setText("42");
  Press(field, 10);
  Move(field, 10);  // sideways counts as up
  EXPECT_EQ(field.text(), "43%");
  Release(field, 10);
  Move(field, 30, Qt::NoButton);
  EXPECT_EQ(field.text(), "43%");

  // A release the field never saw (another window took the mouse) ends the drag too.
  Press(field, 10);
  // A move that reports no button held ends the drag, so the held move at 50 that follows is not a
  // step.
  Move(field, 30, Qt::NoButton);
  Move(field, 50);
  EXPECT_EQ(field.text(), "43%");

  // Only the left button drags. A right-button press, move and release leave 43%.
  Press(field, 10, Qt::RightButton);
  Move(field, 30, Qt::RightButton);
  Release(field, 30, Qt::RightButton);
  EXPECT_EQ(field.text(), "43%");
}

}  // namespace
