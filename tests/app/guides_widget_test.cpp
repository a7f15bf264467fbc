// The guide and mask dialogs driven offscreen: the guide set manager's list, Save after
// Reset and a chosen set; a guide's settings shown to a tenth and kept when unchanged; the
// mask settings unlocked by the typed word; the duplicate-into-masks dialog's boxes, size
// and copies; and the rulers opening the guide windows. Screenshots are kept as test
// artefacts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/guides/grid_replicator_dialog.h"
#include "app/guides/guide_manager_dialog.h"
#include "app/guides/guide_setting_dialog.h"
#include "app/guides/mask_settings_dialog.h"
#include "app/page_view/page_frame_view.h"
#include "layout/guide_sets.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "layout/mask_presets.h"
#include "tests/app/page_view_fakes.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/widget_testing.h"

namespace {

namespace fs = std::filesystem;

// Showing the window and processing pending events lets it lay out and paint before the grab. The
// picture is saved under the artefact folder with the given name, and a failed save is a non-fatal
// failure that names the file, so the test goes on.
void ShowAndKeepScreenshot(QWidget& window, const char* name) {
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save(QString::fromStdString((widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / name).string()))) << name;
}

// The text of the next message box, answered with `button`.
void AnswerNextMessage(QString& text, QMessageBox::StandardButton button = QMessageBox::Ok) {
  // The handler must be registered before the click that opens the box, because a modal box would
  // block that click until answered. `text` is captured by reference, so the caller's string has
  // to outlive the box.
  widget_testing::AnswerNextModal([&text, button](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    text = box->text();
    box->button(button)->click();
  });
}

// 12.37 has a second decimal, so the dialog's one-decimal display of it differs from the stored
// value, which the setting test relies on.
GuideState TwoLines() {
  GuideState guides;
  guides.flags = GuideState::kShowLines;
  guides.lines = {{0, 250.5f, GuideType::kHorizontal, 1, 0}, {12.37f, 0, GuideType::kVertical, 1, 0}};
  return guides;
}

class GuidesWidgetTest : public testing::Test {
 protected:
  // A QApplication must exist before any widget is built, so every test of this fixture and of the
  // fixture derived from it starts here.
  void SetUp() override { qt_test::EnsureApplication(); }

  template <class T>
  static T* Child(QWidget& parent, const char* name) {
    // A missing child is only a non-fatal failure naming it, and null is returned to the caller.
    T* child = parent.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  // Each test gets its own data folder, passed to the dialogs as the place where guide sets and
  // mask presets live.
  test_support::ScratchFolder data_;
  // Counts the redraw requests made through the callbacks given to the dialogs.
  int redraws_ = 0;
};

TEST_F(GuidesWidgetTest, GuideManagerSavesChoosesAndFailsOnAResetSet) {
  GuideState stored = TwoLines();
  stored.lines.push_back({300, 0, GuideType::kVertical, 1, 0});
  // A stored three-line set gives the list one named entry besides its fixed first items.
  data_.writeFile("guidelines/Banner.gui", FormatGuideSet(stored));
  GuideState guides = TwoLines();
  guides.name = "Tiles";
  // The dialog edits `guides` in place, so later checks read the effect of each button from it.
  GuideManagerDialog dialog(guides, data_.str(), [this] { ++redraws_; });
  auto* names = Child<QComboBox>(dialog, "guideName");
  auto* save = Child<QPushButton>(dialog, "save");
  EXPECT_EQ(names->count(), 3) << "Open ..., the blank item and Banner";
  EXPECT_EQ(names->currentText(), "Tiles");
  EXPECT_TRUE(Child<QCheckBox>(dialog, "show")->isChecked());
  // Save is enabled because the edited set already has a name.
  EXPECT_TRUE(save->isEnabled());
  ShowAndKeepScreenshot(dialog, "guide-manager.png");

  QString message;
  AnswerNextMessage(message);
  save->click();
  EXPECT_EQ(message, "Guide lines environment saved!");
  // After saving, the list is rebuilt from the folder, so the new set lands after Open, the blank
  // item and Banner, at index 3.
  EXPECT_TRUE(fs::exists(data_.path() / "guidelines/Tiles.gui"));
  EXPECT_EQ(names->findText("Tiles"), 3) << "the list is filled again";

  // Reset empties the lines, clears the show flag and asks for exactly one redraw; saving the
  // emptied set then fails with the message checked below.
  Child<QPushButton>(dialog, "reset")->click();
  EXPECT_TRUE(guides.lines.empty());
  EXPECT_EQ(redraws_, 1);
  EXPECT_FALSE(Child<QCheckBox>(dialog, "show")->isChecked());
  AnswerNextMessage(message);
  save->click();
  EXPECT_EQ(message, "Operation failed!");

  // Choosing Banner loads its three lines; "Open ..." cancelled changes nothing.
  QTest::keyClick(names, Qt::Key_Escape);
  // Emitting the signal stands for the user's choice. Loading Banner replaces the lines with its
  // three and asks for the second redraw.
  emit names->activated(names->findText("Banner"));
  EXPECT_EQ(guides.count(), 3);
  EXPECT_EQ(names->currentText(), "Banner");
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(redraws_, 2);
  dialog.setFileChooser([] { return QString(); });
  // The current index is moved first because emitting activated alone does not change the combo's
  // shown item. The check below then shows that the dialog put Banner back after the empty choice.
  names->setCurrentIndex(GuideManagerLogic::kOpenItem);
  emit names->activated(GuideManagerLogic::kOpenItem);
  EXPECT_EQ(names->currentText(), "Banner");
  EXPECT_EQ(redraws_, 2);
}

TEST_F(GuidesWidgetTest, GuideSettingShowsATenthAndKeepsAnUnchangedPosition) {
  GuideState guides = TwoLines();
  {
    GuideSettingDialog dialog(guides, 1, guides.lines[1].x);
    // 12.37 shows as 12.3, not 12.4, so the shown value is cut to a tenth, not rounded.
    EXPECT_EQ(Child<QLineEdit>(dialog, "measure")->text(), "12.3");
    EXPECT_TRUE(Child<QCheckBox>(dialog, "snap")->isChecked());
    ShowAndKeepScreenshot(dialog, "guide-settings.png");
    // Only snap is changed; the measure is left untouched before OK.
    Child<QCheckBox>(dialog, "snap")->click();
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  }
  EXPECT_FLOAT_EQ(guides.lines[1].x, 12.37f) << "OK without a change keeps the exact position";
  EXPECT_EQ(guides.lines[1].snap, 0);

  {
    GuideSettingDialog dialog(guides, 0, guides.lines[0].y);
    auto* measure = Child<QLineEdit>(dialog, "measure");
    measure->selectAll();
    QTest::keyClicks(measure, "100.25");
    // Deactivate all unchecks this line's box at once, and after OK every line's snap is 0, which
    // the sum below checks.
    Child<QPushButton>(dialog, "deactivateAll")->click();
    EXPECT_FALSE(Child<QCheckBox>(dialog, "snap")->isChecked());
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  }
  // A typed value keeps both decimals although the field shows tenths.
  EXPECT_FLOAT_EQ(guides.lines[0].y, 100.25f);
  EXPECT_EQ(guides.lines[0].snap + guides.lines[1].snap, 0);

  {
    GuideSettingDialog dialog(guides, 0, guides.lines[0].y);
    // Delete removes the line and closes the dialog as rejected. The vertical line that is left
    // moves to index 0 with its exact 12.37.
    Child<QPushButton>(dialog, "delete")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  ASSERT_EQ(guides.count(), 1);
  EXPECT_FLOAT_EQ(guides.lines[0].x, 12.37f);
}

TEST_F(GuidesWidgetTest, MaskSettingsUnlockWithTheTypedWord) {
  MaskGridSettings grid;
  grid.columns = 3;
  grid.enabled = true;
  MaskGridSettings off = grid;
  off.enabled = false;
  off.columns = 5;
  // This preset is saved disabled and with 5 columns, so loading it later shows both values taking
  // over.
  ASSERT_TRUE(SaveMaskPreset(off, data_.str(), "Switched off"));
  MaskSettingsDialog dialog(grid, data_.str(), [this] { ++redraws_; });
  auto* columns = Child<QSpinBox>(dialog, "field2");
  auto* save = Child<QPushButton>(dialog, "save");
  EXPECT_EQ(columns->value(), 3);
  // Until the word is typed, the fields are disabled and Save and Export are hidden.
  EXPECT_FALSE(columns->isEnabled());
  // isVisible is only true for a shown window, so the dialog is shown and events processed before
  // those checks.
  dialog.show();
  QApplication::processEvents();
  EXPECT_FALSE(save->isVisible());
  EXPECT_FALSE(Child<QPushButton>(dialog, "export")->isVisible());
  ShowAndKeepScreenshot(dialog, "mask-settings.png");

  // The word typed into the focused preset list unlocks; the keys still reach the list.
  auto* presets = Child<QComboBox>(dialog, "presets");
  presets->setFocus();
  // The keys go to whichever widget holds focus after the list is focused, the same path real
  // typing takes.
  QTest::keyClicks(QApplication::focusWidget(), "tursk");
  EXPECT_TRUE(columns->isEnabled());
  EXPECT_TRUE(save->isVisible());
  ShowAndKeepScreenshot(dialog, "mask-settings-unlocked.png");

  // The spin box writes straight into `grid`, and since the grid is enabled each change asks for a
  // redraw.
  columns->setValue(4);
  EXPECT_EQ(grid.columns, 4);
  EXPECT_GE(redraws_, 1) << "the page follows an enabled grid";
  Child<QLineEdit>(dialog, "presetName")->setText("Four across");
  // Saving writes the preset file under the typed name and selects that name in the list.
  save->click();
  EXPECT_TRUE(fs::exists(MaskPresetPath(data_.str(), "Four across")));
  EXPECT_EQ(presets->currentText(), "Four across");

  // A preset saved switched off switches the grid off.
  emit presets->activated(presets->findText("Switched off"));
  EXPECT_FALSE(grid.enabled);
  EXPECT_FALSE(Child<QCheckBox>(dialog, "enable")->isChecked());
  EXPECT_EQ(columns->value(), 5);
}

class GridReplicatorWidgetTest : public GuidesWidgetTest {
 protected:
  void SetUp() override {
    GuidesWidgetTest::SetUp();
    // The page holds a 3 by 2 grid of 100 by 80 mm cells with a 20 mm margin and 10 mm spacing. A
    // 50 by 40 image at (25, 25) sits inside the first cell, has three colourways and is selected.
    page_.PageWidth = 2000;
    page_.PageLength = 5000;
    page_.SetClientSize(800, 600);
    MaskGridSettings& grid = page_.MaskSettings;
    grid.enabled = true;
    grid.columns = 3;
    grid.rows = 2;
    grid.left = grid.top = 20;
    grid.horizontalSpacing = grid.verticalSpacing = 10;
    grid.cellWidth = 100;
    grid.cellHeight = 80;
    auto object = std::make_unique<LayoutObject>();
    object->kind = ObjectKind::kImage;
    object->imagePath = "tile.tif";
    object->width = object->imageWidthMm = object->totalWidth = 50;
    object->height = object->imageHeightMm = object->totalHeight = 40;
    object->x = object->y = 25;
    object->colorwayNames = {"Red", "Sand", "Navy"};
    LayoutObject* image = page_.AddObject(std::move(object)).value();
    image->SetPlacement(nullptr, page_, 0);
    page_.SelectObject(image, false);
  }

  LayoutView page_;
};

TEST_F(GridReplicatorWidgetTest, ACheckedColumnCopiesTheImageIntoItsMasks) {
  GridReplicatorDialog dialog(page_, 0);
  // One All masks box, one per column (3), one per row (2) and one per cell (6).
  EXPECT_EQ(dialog.findChildren<QCheckBox*>().size(), 1 + 3 + 2 + 6);
  ShowAndKeepScreenshot(dialog, "grid-replicator.png");
  const QRect cell = Child<QCheckBox>(dialog, "cell2_1")->geometry();
  EXPECT_EQ(cell.topLeft(), QPoint(10 + 30 + 32, 80 + 16));

  // A column box ticks every cell in that column, here both rows of column 2.
  QTest::mouseClick(Child<QCheckBox>(dialog, "column2"), Qt::LeftButton);
  EXPECT_TRUE(Child<QCheckBox>(dialog, "cell2_0")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(dialog, "cell2_1")->isChecked());
  QTest::mouseClick(Child<QCheckBox>(dialog, "cell0_0"), Qt::LeftButton);  // the image's own mask
  Child<QPushButton>(dialog, "ok")->click();

  EXPECT_EQ(dialog.copies(), 2);
  ASSERT_EQ(page_.ObjectCount(), 3);
  // Column 2 lies two steps of 100 + 10 mm to the right: 25 + 2 × 110 = 245. The second copy is
  // one row of 80 + 10 down: 25 + 90 = 115.
  EXPECT_DOUBLE_EQ(page_.Object(1)->x, 245);
  EXPECT_DOUBLE_EQ(page_.Object(1)->y, 25);
  EXPECT_DOUBLE_EQ(page_.Object(2)->x, 245);
  EXPECT_DOUBLE_EQ(page_.Object(2)->y, 115);
  // With three colourways the original has 0, the first copy 1 and the second 2.
  EXPECT_EQ(page_.Object(2)->colorway, 2) << "each copy made from the previous one";
}

TEST_F(GridReplicatorWidgetTest, AllMasksTicksEveryBoxAndOneMaskGivesTheSmallestWindow) {
  {
    GridReplicatorDialog dialog(page_, 0);
    QTest::mouseClick(Child<QCheckBox>(dialog, "allMasks"), Qt::LeftButton);
    // The All masks box ticks every box, itself, the column, the row and the cell boxes included.
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
  }
  page_.MaskSettings.columns = page_.MaskSettings.rows = 1;
  GridReplicatorDialog dialog(page_, 0);
  // A 1 by 1 grid gives the dialog its smallest size.
  EXPECT_EQ(dialog.size(), QSize(160, 260));
  const QRect ok = Child<QPushButton>(dialog, "ok")->geometry();
  // (160 − 60) / 2 = 50 centres the 60-pixel button, and 260 − 6 − 24 = 230 leaves a 6-pixel
  // bottom margin.
  EXPECT_EQ(ok, QRect(50, 260 - 6 - 24, 60, 24)) << "centred at the bottom";
}

TEST(GuideRulers, TheCornerAndARightClickOpenTheGuideWindows) {
  qt_test::EnsureApplication();
  LayoutView page;
  page.PageWidth = 1600;
  page.PageLength = 3000;
  page.Guides = TwoLines();
  page.Guides.lines[1].x = 100;
  int managers = 0;
  std::vector<std::pair<int, float>> edited;
  std::vector<std::string> asked;
  // The recording hooks store every question asked, so an empty list at the end shows that no
  // question was put.
  PageViewHooks hooks = page_view_fakes::RecordingHooks(asked);
  hooks.openGuideManager = [&] { ++managers; };
  hooks.editGuide = [&](int index, float position) { edited.emplace_back(index, position); };
  PageFrameView frame(page, hooks);
  frame.resize(932, 632);
  frame.show();
  QApplication::processEvents();

  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    // The event carries both local and global positions and is sent synchronously, so the hooks
    // have run before the next check.
    QMouseEvent event(type, QPointF(at), frame.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&frame, &event);
  };
  // A left click at (5, 5) lands on the rulers' corner.
  send(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(managers, 1);
  const int markX = static_cast<int>(100 / page.MmPerPixel()) + 32;
  // Only a right-button release is sent at the guide's mark on the top ruler. It edits guide 1 at
  // its exact 100 mm without selecting it.
  send(QEvent::MouseButtonRelease, QPoint(markX, 10), Qt::RightButton, Qt::NoButton);
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_EQ(edited[0].first, 1);
  EXPECT_FLOAT_EQ(edited[0].second, 100);
  EXPECT_EQ(page.Guides.selected, -1);
  EXPECT_TRUE(asked.empty());
}

}  // namespace
