// The properties form in the main window of each edition, opened at the window's default
// size with the default pane sizes and an object selected: every control the edition's
// form shows lies whole inside the form's visible area (none is scrolled away, cut by the
// pane's edge or covered by another), and every label shows its text whole.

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

#include <memory>
#include <string>
#include <vector>

#include "app/properties/object_properties_form.h"
#include "app/startup/editions.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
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

TEST_F(PropertiesPaneFitTest, EveryControlOfTheFormShowsWholeAtTheDefaultWindowSize) {
  struct Case {
    int edition;
    QSize window;
    // The controls the edition's form shows: line edits, lists and sliders.
    int fields;
  };
  const Case cases[] = {
      {kEditionStandard, {970, 700}, 32}, {kEditionWz, {660, 700}, 18}, {kEditionRb, {970, 700}, 30},
      {kEditionPj, {970, 700}, 30},       {kEditionGn, {890, 700}, 22}, {kEditionHvn, {660, 700}, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    // A fresh page each time, with an object selected, so every group is filled and enabled.
    page.DeleteAllObjects();
    auto object = std::make_unique<LayoutObject>();
    object->imagePath = "/designs/Roses 120x80.tif";
    object->colorwayNames = {"Autumn", "Winter"};
    object->x = 640;
    object->y = 330;
    object->width = object->imageWidthMm = 1200;
    object->height = object->imageHeightMm = 800;
    object->CreateImageWindow(page);
    LayoutObject* added = *page.AddObject(std::move(object));
    ASSERT_TRUE(page.SelectObject(added, false));

    std::unique_ptr<main_window_test::Workstation> w = Open(AppOptions(calibrations.opener()), c.edition);
    ASSERT_EQ(w->frame->size(), c.window);
    ObjectPropertiesForm& form = *w->frame->propertiesForm();
    form.UpdateForm(added);
    QApplication::processEvents();

    auto* scroll = form.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QWidget* viewport = scroll->viewport();
    // The form's visible area is whole in the window.
    EXPECT_TRUE(w->frame->rect().contains(QRect(viewport->mapTo(w->frame.get(), QPoint()), viewport->size())));
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());

    int fields = 0;
    for (QWidget* control : scroll->widget()->findChildren<QWidget*>()) {
      const bool input = qobject_cast<QLineEdit*>(control) != nullptr || qobject_cast<QComboBox*>(control) != nullptr ||
                         qobject_cast<QSlider*>(control) != nullptr;
      auto* label = qobject_cast<QLabel*>(control);
      if (!input && label == nullptr && qobject_cast<QAbstractButton*>(control) == nullptr) continue;
      if (!control->isVisibleTo(&form)) continue;
      SCOPED_TRACE(Describe(*control));
      if (input) ++fields;
      const QRect place(control->mapTo(viewport, QPoint()), control->size());
      EXPECT_TRUE(viewport->rect().contains(place)) << Text(place) << " in " << Text(viewport->rect());
      EXPECT_TRUE(control->visibleRegion() == QRegion(control->rect()))
          << "only " << Text(control->visibleRegion().boundingRect()) << " of " << Text(control->rect()) << " shows";
      if (label != nullptr && !label->text().isEmpty()) {
        const QSize needed = label->wordWrap() ? QSize(label->minimumSizeHint().width(),
                                                       label->heightForWidth(label->width()))
                                               : label->sizeHint();
        EXPECT_GE(label->width(), needed.width());
        EXPECT_GE(label->height(), needed.height());
      }
    }
    EXPECT_EQ(fields, c.fields);
  }
}

}  // namespace
