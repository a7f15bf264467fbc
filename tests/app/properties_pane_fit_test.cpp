// The properties form in the main window of each edition, opened at the window's first
// size (nothing stored) with an object selected, in the toolkit's font and in larger
// desktop fonts: every control the edition's form shows lies whole inside the form's
// visible area (none is scrolled away, cut by the pane's edge or covered by another, and
// the pane needs no scroll bar), every label shows its text whole, and every length field
// shows the longest length it is made for (99,999.99 mm, in millimetres and inches) whole,
// without scrolling its text.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionFrame>

#include <memory>
#include <string>
#include <vector>

#include "app/properties/object_properties_form.h"
#include "app/startup/editions.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "layout/object_form_lengths.h"
#include "tests/app/application_font.h"
#include "tests/app/main_window_fixture.h"

namespace {

class PropertiesPaneFitTest : public main_window_test::MainWindowTest {};

// What the operator reads of a control, when it has a name to tell it by in a failure.
std::string Describe(const QWidget& control) {
  std::string text = control.metaObject()->className();
  if (!control.objectName().isEmpty()) text += " " + control.objectName().toStdString();
  if (const auto* label = qobject_cast<const QLabel*>(&control)) text += " \"" + label->text().toStdString() + "\"";
  return text;
}

std::string Text(const QRect& rect) {
  return std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + " at " + std::to_string(rect.x()) + "," +
         std::to_string(rect.y());
}

// The fields that show a length of the object or the page (the stretch is a percentage,
// the name and the intent are texts).
constexpr FormText kLengthFields[] = {
    FormText::kX,          FormText::kY,          FormText::kWidth,            FormText::kHeight,
    FormText::kRepeatWidth, FormText::kRepeatHeight, FormText::kStepX,         FormText::kStepY,
    FormText::kPageWidth,  FormText::kBottomSpace, FormText::kUsedWidth,       FormText::kUsedLength,
    FormText::kImageWidth, FormText::kImageHeight, FormText::kImageRepeatWidth, FormText::kImageRepeatHeight,
    FormText::kImageStepX, FormText::kImageStepY,
};

// The width a line edit draws its text in: its contents inside the style's frame, less its
// text margins and the line edit's own margin of 2 pixels a side.
int TextRoom(const QLineEdit& edit) {
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.rect = edit.contentsRect();
  option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
  constexpr int kLineEditMargin = 2;
  return contents.width() - edit.textMargins().left() - edit.textMargins().right() - 2 * kLineEditMargin;
}

// A line edit scrolls its text (and so hides its first characters) unless the text, one
// pixel and the cursor fit in its room.
bool ShowsWhole(const QLineEdit& edit) {
  constexpr int kCursorAndPixel = 2;
  return QFontMetrics(edit.font()).horizontalAdvance(edit.text()) + kCursorAndPixel <= TextRoom(edit);
}

TEST_F(PropertiesPaneFitTest, EveryControlOfTheFormShowsWholeAtTheFirstWindowSize) {
  struct Case {
    int edition;
    QSize least;  // the edition's own first size; a wider or higher form makes it larger
    // The controls the edition's form shows: line edits, lists and sliders.
    int fields;
  };
  const Case cases[] = {
      {kEditionStandard, {970, 700}, 32}, {kEditionWz, {660, 700}, 18}, {kEditionRb, {970, 700}, 30},
      {kEditionPj, {970, 700}, 30},       {kEditionGn, {890, 700}, 22}, {kEditionHvn, {660, 700}, 18},
  };
  for (const QFont& font : qt_test::DesktopFonts()) {
    const qt_test::ApplicationFont useFont(font);
    for (const Case& c : cases) {
      SCOPED_TRACE("edition " + std::to_string(c.edition) + " in " + font.toString().toStdString());
      // A fresh page each time, with an object selected, so every group is filled and enabled.
      page.DeleteAllObjects();
      auto object = std::make_unique<LayoutObject>();
      object->imagePath = "/designs/Roses 120x80.tif";
      object->colorwayNames = {"Autumn", "Winter"};
      // Every length at the longest the fields are made for, so that each shows its widest
      // text (the print area is the object's right and bottom edge, further still).
      constexpr double kLongest = 99999.99;
      object->x = object->y = kLongest;
      object->width = object->imageWidthMm = kLongest;
      object->height = object->imageHeightMm = kLongest;
      object->repeatWidth = object->imageRepeatWidthMm = kLongest;
      object->repeatHeight = object->imageRepeatHeightMm = kLongest;
      object->stepX = object->imageStepXMm = kLongest;
      object->stepY = object->imageStepYMm = kLongest;
      page.BottomSpace = kLongest;
      object->CreateImageWindow(page);
      LayoutObject* added = *page.AddObject(std::move(object));
      ASSERT_TRUE(page.SelectObject(added, false));

      // Nothing stored: the window opens at its first size.
      std::unique_ptr<main_window_test::Workstation> w = Open(AppOptions(calibrations.opener()), c.edition);
      EXPECT_GE(w->frame->width(), c.least.width());
      EXPECT_GE(w->frame->height(), c.least.height());
      ObjectPropertiesForm& form = *w->frame->propertiesForm();
      auto* scroll = form.findChild<QScrollArea*>();
      ASSERT_NE(scroll, nullptr);
      QWidget* viewport = scroll->viewport();
      // The printer's media set the page's width when the window opened.
      page.PageWidth = kLongest;

      // In each unit, as the form shows it after the unit changed: the page's values
      // without an object, then the object's.
      struct Unit {
        int unit;
        const char* longest;  // the text of 99,999.99 mm in the unit
      };
      for (const Unit unit : {Unit{form_lengths::kMillimetres, "99999.99"}, Unit{form_lengths::kInches, "3937.007"}}) {
        SCOPED_TRACE(unit.longest);
        w->app.setUnit(unit.unit);
        form.UpdateForm(nullptr);
        form.UpdateForm(added);
        QApplication::processEvents();

        // The form's visible area is whole in the window, and nothing of it scrolls.
        EXPECT_TRUE(w->frame->rect().contains(QRect(viewport->mapTo(w->frame.get(), QPoint()), viewport->size())));
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());

        int fields = 0;
        for (QWidget* control : scroll->widget()->findChildren<QWidget*>()) {
          const bool input = qobject_cast<QLineEdit*>(control) != nullptr ||
                             qobject_cast<QComboBox*>(control) != nullptr || qobject_cast<QSlider*>(control) != nullptr;
          auto* label = qobject_cast<QLabel*>(control);
          if (!input && label == nullptr && qobject_cast<QAbstractButton*>(control) == nullptr) continue;
          if (!control->isVisibleTo(&form)) continue;
          SCOPED_TRACE(Describe(*control));
          if (input) ++fields;
          const QRect place(control->mapTo(viewport, QPoint()), control->size());
          EXPECT_TRUE(viewport->rect().contains(place)) << Text(place) << " in " << Text(viewport->rect());
          EXPECT_TRUE(control->visibleRegion() == QRegion(control->rect()))
              << "only " << Text(control->visibleRegion().boundingRect()) << " of " << Text(control->rect())
              << " shows";
          if (label != nullptr && !label->text().isEmpty()) {
            const QSize needed = label->wordWrap() ? QSize(label->minimumSizeHint().width(),
                                                           label->heightForWidth(label->width()))
                                                   : label->sizeHint();
            EXPECT_GE(label->width(), needed.width());
            EXPECT_GE(label->height(), needed.height());
          }
        }
        EXPECT_EQ(fields, c.fields);

        for (const FormText id : kLengthFields) {
          const QLineEdit& edit = *form.field(id);
          if (!edit.isVisibleTo(&form)) continue;
          SCOPED_TRACE(Describe(edit));
          if (id != FormText::kUsedWidth && id != FormText::kUsedLength && id != FormText::kBottomSpace) {
            EXPECT_EQ(edit.text().toStdString(), unit.longest);
          }
          EXPECT_TRUE(ShowsWhole(edit)) << "\"" << edit.text().toStdString() << "\" is "
                                        << QFontMetrics(edit.font()).horizontalAdvance(edit.text())
                                        << " pixels wide in a room of " << TextRoom(edit);
        }
      }
    }
  }
}

}  // namespace
