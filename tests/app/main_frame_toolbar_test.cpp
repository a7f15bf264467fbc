// The main window's toolbar offscreen, with the application object and the test plug-in
// behind it: which buttons each edition's toolbar holds, in order, each one the command's
// own action (the menu item's, where the edition has a menu), and the units button, which
// switches millimetres and inches in the settings, the properties form and the rulers.

#include "app/main_frame/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "app/page_view/page_frame_view.h"
#include "app/properties/object_properties_form.h"
#include "app/startup/editions.h"
#include "app/startup/workstation_app.h"
#include "app/startup/workstation_settings.h"
#include "layout/layout_command_state.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "layout/object_form.h"
#include "layout/object_form_lengths.h"
#include "tests/app/main_window_fixture.h"

namespace {

using namespace command_ids;

// How a toolbar entry reads: "|" for a separator, "[chooser]" for the calibration chooser,
// else the button's command text without its "&".
constexpr const char* kSeparator = "|";
constexpr const char* kChooser = "[chooser]";

// The actions of the menu bar's menus and their submenus.
std::vector<QAction*> MenuActions(const QMenuBar& bar) {
  std::vector<QAction*> found;
  std::vector<QMenu*> menus;
  for (QAction* action : bar.actions())
    if (action->menu() != nullptr) menus.push_back(action->menu());
  while (!menus.empty()) {
    QMenu* menu = menus.back();
    menus.pop_back();
    for (QAction* action : menu->actions()) {
      found.push_back(action);
      if (action->menu() != nullptr) menus.push_back(action->menu());
    }
  }
  return found;
}

struct ToolbarWorkstation : main_window_test::Workstation {
  using main_window_test::Workstation::Workstation;

  QToolBar& toolbar() const { return *frame->findChild<QToolBar*>("mainToolBar"); }

  // The toolbar as it reads, hidden buttons left out.
  std::vector<std::string> entries() const {
    std::vector<std::string> read;
    QToolBar& bar = toolbar();
    for (QAction* action : bar.actions()) {
      if (action->isSeparator()) {
        read.emplace_back(kSeparator);
      } else if (bar.widgetForAction(action) == frame->calibrationChooser()) {
        read.emplace_back(kChooser);
      } else if (action->isVisible()) {
        read.push_back(action->text().remove('&').toStdString());
      }
    }
    return read;
  }

  QToolButton* button(int commandId) const {
    return qobject_cast<QToolButton*>(toolbar().widgetForAction(frame->commandAction(commandId)));
  }
};

class MainFrameToolbarTest : public main_window_test::MainWindowTest {
 protected:
  std::unique_ptr<ToolbarWorkstation> open(int edition) { return Open<ToolbarWorkstation>(AppOptions(calibrations.opener()), edition); }
};

TEST_F(MainFrameToolbarTest, EachEditionsToolbarHoldsItsButtonsInOrderAsTheCommandsOwnActions) {
  // The editions that make colour atlas pages.
  const std::vector<std::string> withAtlas = {
      "New", "Load...", "Save...", kSeparator, "Open image...", kSeparator, "Delete", "Duplicate",
      "Multiple copies", "Objects auto positioning", kSeparator, "Zoom in", "Zoom out", "mm", kSeparator,
      "Select printer ...", kChooser, "Printer properties...", kSeparator, "Print", kSeparator, "Color atlas",
      "Printed job list...", kSeparator, "About ..."};
  const std::vector<std::string> withoutAtlas = {
      "New", "Load...", "Save...", kSeparator, "Open image...", kSeparator, "Delete", "Duplicate",
      "Multiple copies", "Objects auto positioning", kSeparator, "Zoom in", "Zoom out", "mm", kSeparator,
      "Select printer ...", kChooser, "Printer properties...", kSeparator, "Print", kSeparator,
      "Printed job list...", kSeparator, "About ..."};
  // The narrow window without a menu: the general settings are reached here.
  const std::vector<std::string> withoutMenu = {
      "New", "Load...", "Save...", kSeparator, "Open image...", kSeparator, "Delete", "Duplicate",
      "Multiple copies", kSeparator, "mm", kSeparator, kChooser, "Printer properties...", kSeparator, "Print",
      kSeparator, "General settings ...", "About ..."};
  struct Case {
    int edition;
    const std::vector<std::string>& entries;
  };
  const Case cases[] = {
      {kEditionStandard, withAtlas}, {kEditionWz, withoutMenu}, {kEditionRb, withAtlas},
      {kEditionPj, withAtlas},       {kEditionGn, withoutAtlas}, {kEditionHvn, withoutMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    std::unique_ptr<ToolbarWorkstation> w = open(c.edition);
    MainFrame& frame = *w->frame;
    // The test plug-in prints no sequences: the sequence button, after Print, stays hidden.
    EXPECT_EQ(w->entries(), c.entries);
    QAction* sequence = frame.commandAction(kPrintSequence);
    ASSERT_NE(sequence, nullptr);
    EXPECT_TRUE(w->toolbar().actions().contains(sequence));
    EXPECT_FALSE(sequence->isVisible());
    // The window at its first size shows every entry; none is left to the toolbar's
    // overflow list.
    for (QAction* action : w->toolbar().actions()) {
      QWidget* shown = w->toolbar().widgetForAction(action);
      if (action->isVisible() && shown != nullptr) {
        EXPECT_TRUE(shown->isVisible()) << action->text().toStdString();
      }
    }

    // Each button is the command's one action: the window holds it for its key, no other
    // action of the window stands for the same command, and where the edition has a menu
    // the command's item is that action.
    const QList<QAction*> held = frame.actions();
    const std::vector<QAction*> items =
        frame.menuWidget() != nullptr ? MenuActions(*frame.menuBar()) : std::vector<QAction*>{};
    for (QAction* button : w->toolbar().actions()) {
      if (button->isSeparator() || w->toolbar().widgetForAction(button) == frame.calibrationChooser()) continue;
      const std::string name = button->objectName().toStdString();
      EXPECT_TRUE(held.contains(button)) << name;
      for (QAction* other : held) {
        if (other != button) {
          EXPECT_NE(other->objectName(), button->objectName()) << name;
        }
      }
      for (QAction* item : items) {
        if (item->objectName() == button->objectName()) {
          EXPECT_EQ(item, button) << name;
        }
      }
    }
  }
}

TEST_F(MainFrameToolbarTest, TheUnitsButtonSwitchesMillimetresAndInchesInTheSettingsTheFormAndTheRulers) {
  std::unique_ptr<ToolbarWorkstation> w = open(kEditionStandard);
  MainFrame& frame = *w->frame;
  // An image 100 mm wide, selected: the form shows its width and the page's.
  auto object = std::make_unique<LayoutObject>();
  object->imagePath = "/designs/paisley.tif";
  object->width = object->imageWidthMm = 100;
  object->height = object->imageHeightMm = 50;
  object->CreateImageWindow(page);
  page.SelectObject(*page.AddObject(std::move(object)), false);
  frame.propertiesForm()->UpdateForm(page.SelectedObject());

  QToolButton* units = w->button(kUnitsToggle);
  ASSERT_NE(units, nullptr);
  ASSERT_TRUE(units->isVisible());
  PageFrameView& pane = *frame.pagePane();
  // The top ruler, without its corner.
  auto ruler = [&pane] {
    QApplication::processEvents();
    return pane.grab(QRect(32, 0, pane.width() - 32, 32)).toImage();
  };
  ASSERT_EQ(w->app.unit(), 0);
  EXPECT_EQ(units->text(), "mm");
  const QImage millimetres = ruler();

  struct Case {
    int menuItem;  // the unit chosen before the button is pressed
    int unit;      // the unit the button chooses
    const char* shown;
  };
  const Case cases[] = {
      {kUnitMm, 1, "inches"},
      {kUnitInches, 0, "mm"},
      {kUnitCm, 0, "mm"},
      {kUnitMetres, 0, "mm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menuItem);
    ASSERT_TRUE(frame.RunCommand(c.menuItem));
    QTest::mouseClick(units, Qt::LeftButton);
    EXPECT_EQ(w->app.unit(), c.unit);
    EXPECT_EQ(units->text().toStdString(), c.shown);
    EXPECT_TRUE(frame.commandAction(c.unit == 0 ? kUnitMm : kUnitInches)->isChecked());
    // The object's width and the page's, both in the new unit.
    ObjectPropertiesForm& form = *frame.propertiesForm();
    EXPECT_EQ(form.field(FormText::kWidth)->text().toStdString(), form_lengths::WriteLength(100, c.unit));
    EXPECT_EQ(form.field(FormText::kPageWidth)->text().toStdString(), form_lengths::WriteLength(page.PageWidth, c.unit));
    EXPECT_EQ(ruler() == millimetres, c.unit == 0) << "the ruler is marked in millimetres only in millimetres";
  }

  // The unit the operator left is the one the settings keep.
  QTest::mouseClick(units, Qt::LeftButton);
  ASSERT_EQ(w->app.unit(), 1);
  ASSERT_TRUE(w->app.Exit().ok());
  EXPECT_EQ(settings.readDword(WorkstationSettingsKey("Settings"), "Unit"), 1u);
}

}  // namespace
