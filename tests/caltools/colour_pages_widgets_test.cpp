/*
 * Drives three dialogs through their real widgets. The colour atlas window is shown and typed
 * into. The chart and grid dialogs are run modally, each with a scripted answer registered
 * beforehand through AnswerNextModal. Each test then checks what the dialog left behind: the
 * LayoutView's objects, the written layout text, or the GridSettings passed in.
 */
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "caltools/atlas/atlas_page_widget.h"
#include "caltools/atlas/colour_atlas_dialog.h"
#include "caltools/colour_chart/colour_chart_dialog.h"
#include "caltools/grid/grid_setup_dialog.h"
#include "layout/layout_view.h"
#include "layout/layout_writer.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/widget_testing.h"

namespace {

// Searches every descendant push button and returns the first whose text matches exactly, or
// nullptr when none does, so callers assert on the result before clicking it.
QPushButton* Button(QWidget& parent, const QString& text) {
  for (QPushButton* button : parent.findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

// The operator types a page code, presses Enter and inserts the page: the layout gets an
// atlas object of that code, which the layout writer writes.
TEST(ColourAtlasWindow, InsertsTheTypedPageAndShowsItsChips) {
  qt_test::EnsureApplication();
  LayoutView view;
  view.PageWidth = 1600;
  view.PageLength = 3000;
  view.SetClientSize(800, 600);
  auto* dialog = new ColorAtlasDialog(view, false);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

  auto* code = dialog->findChild<QLineEdit*>();
  ASSERT_NE(code, nullptr);
  // selectAll makes the typed code replace whatever the field opened with, and the Return shows
  // the code upper-cased.
  code->selectAll();
  QTest::keyClicks(code, "s12");
  QTest::keyClick(code, Qt::Key_Return);
  EXPECT_EQ(code->text(), "S12");
  QPushButton* insert = Button(*dialog, "Insert page");
  ASSERT_NE(insert, nullptr);
  insert->click();

  // The inserted object's atlas name is the typed code followed by /100, and the written layout
  // text must carry it as a comma-separated field.
  ASSERT_EQ(view.ObjectCount(), 1);
  EXPECT_EQ(view.Object(0)->atlasName, "S12/100");
  platform::Result<LayoutFileText> file = FormatLayoutFile(view, "atlas", true, LayoutWriteContext{});
  ASSERT_TRUE(file) << file.error();
  EXPECT_NE(file->text.find(",S12/100,"), std::string::npos) << file->text.substr(0, 400);

  // What the window shows at chip 0's square is chip 0's colour.
  AtlasPageWidget* page = dialog->pageWidget();
  const QRect area = page->chipArea();
  ColorAtlasPage& shown = dialog->atlas().page();
  const AtlasDrawing drawing = shown.Draw(area.width(), area.height(), true, false);
  // Chip 0's rectangle is the last chip of a drawing made at the chip area's size, and the pixel
  // at its centre is read from a grab of the page widget.
  const AtlasRect base = drawing.chips.back().rect;
  const QImage grabbed = page->grab().toImage();
  const QColor pixel = grabbed.pixelColor((base.left + base.right) / 2, (base.top + base.bottom) / 2);
  const std::uint32_t colour = shown.color(0);
  // The colour value holds red in its low byte, green in the next and blue in bits 16 to 23, and
  // chip 0 of this page is expected to be yellow.
  EXPECT_EQ(pixel, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  EXPECT_EQ(pixel, QColor(255, 255, 0));

  dialog->close();  // deletes itself
}

TEST(ColourChartWindow, OkPlacesTheChosenPages) {
  qt_test::EnsureApplication();
  LayoutView view;
  view.PageWidth = 900;
  view.SetClientSize(800, 600);
  ColorChartRecord record;
  record.setColumns(2);
  record.setRows(2);
  record.setPageWidth(40);
  record.setPageHeight(30);
  auto chart = ColorChartFile::fromParts(record, std::vector<ColorPatchRecord>(12));
  ASSERT_TRUE(chart);
  widget_testing::AnswerNextModal([](QWidget* dialog) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    buttons->button(QDialogButtonBox::Ok)->click();
  });
  EXPECT_TRUE(RunColorChartDialog(nullptr, view, *chart, "/charts/b.xcd"));
  // Two columns by two rows give four patches a page, so twelve patches fill three pages, each
  // placed as one layout object, and the last carries page number 2.
  ASSERT_EQ(view.ObjectCount(), 3);
  EXPECT_EQ(view.Object(2)->chartPage, 2);
  EXPECT_EQ(view.Object(0)->width, 20 * 2);
}

TEST(GridSetupWindow, OkTakesTheGridBackAndCancelKeepsIt) {
  qt_test::EnsureApplication();
  GridSettings grid{.snap = 1, .spacingX = 20, .spacingY = 30, .type = GridDialog::kCross};
  widget_testing::AnswerNextModal([](QWidget* dialog) {
    auto* type = dialog->findChild<QComboBox*>();
    type->setCurrentIndex(GridDialog::kLines);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  // The answer changes the type but cancels, so the call returns false and grid keeps kCross.
  EXPECT_FALSE(RunGridSetupDialog(nullptr, grid, 1000, 2000, 0, {}));
  EXPECT_EQ(grid.type, GridDialog::kCross);

  widget_testing::AnswerNextModal([](QWidget* dialog) {
    auto* type = dialog->findChild<QComboBox*>();
    type->setCurrentIndex(GridDialog::kLines);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  // With Ok the new type is written back while snap and spacing keep their values.
  EXPECT_TRUE(RunGridSetupDialog(nullptr, grid, 1000, 2000, 0, {}));
  EXPECT_EQ(grid.type, GridDialog::kLines);
  EXPECT_EQ(grid.snap, 1);
  EXPECT_EQ(grid.spacingY, 30);
}

}  // namespace
