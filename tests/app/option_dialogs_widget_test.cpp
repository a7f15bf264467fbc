// The option dialogs offscreen: the chip dialog's title and a refused size, the remark
// text's "$S" replaced while it is typed, the head band's "Enable" changing the page
// width at once, the multiple copies' counts refused, and the text objects dialog
// inserting two texts and then updating one and closing. Screenshots of the chip, remark,
// head band and text dialogs are kept.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "app/options/chip_options_dialog.h"
#include "app/options/head_band_dialog.h"
#include "app/options/remarks_dialog.h"
#include "app/options/spacing_dialogs.h"
#include "app/text_objects/text_object_dialog.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/widget_testing.h"

namespace {

// Keeps a screenshot of the window among the test artefacts.
void KeepScreenshot(QWidget& window, const char* name) {
  // The screenshot is saved as a PNG, its format taken from the name's suffix; a failed save fails
  // the test without stopping it.
  const auto folder = widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR);
  EXPECT_TRUE(window.grab().save(QString::fromStdString((folder / name).string())));
}

// Clicks OK, answering the message box that refuses the values; the message's text.
std::string RefusedOk(QDialog& dialog) {
  std::string message;
  // The answer is registered before accept(), because the refusing message box is modal and
  // accept() does not return until it is closed.
  widget_testing::AnswerNextModal([&message](QWidget* modal) {
    // Only a QMessageBox's text is kept; any other modal is closed all the same, which leaves the
    // message empty so the caller's comparison fails.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) message = box->text().toStdString();
    modal->close();
  });
  // The message box runs its own loop inside accept().
  dialog.accept();
  return message;
}

using widget_testing::Child;

class OptionDialogsTest : public ::testing::Test {
 protected:
  // Qt widgets need a QApplication before any of them is built, so each test makes sure one exists
  // first.
  void SetUp() override { qt_test::EnsureApplication(); }
};

TEST_F(OptionDialogsTest, ChipDialogShowsItsTitleAndRefusesASizeOutOfRange) {
  ChipSettings settings;
  settings.title = "rose.tif color chip options";
  settings.chipWidth = 30;
  settings.chipHeight = 15;
  settings.position = 1;
  settings.codeFormat = 7;
  ChipOptionsDialog dialog(settings);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.windowTitle(), "rose.tif color chip options");
  // The settings' code format 7 is expected to select the combo entry shown as "Lab".
  EXPECT_EQ(Child<QComboBox>(dialog, "codeFormat")->currentText(), "Lab");
  KeepScreenshot(dialog, "chip_options_dialog.png");

  // One past the upper bound of 100000, so the range message is expected rather than the number
  // message.
  Child<QLineEdit>(dialog, "chipWidth")->setText("100001");
  EXPECT_EQ(RefusedOk(dialog), "Please enter a number between 0 and 100000.");
  // A refused OK leaves the dialog open, so the same dialog can be tried again with other text.
  EXPECT_TRUE(dialog.isVisible());
  Child<QLineEdit>(dialog, "chipWidth")->setText("abc");
  EXPECT_EQ(RefusedOk(dialog), "Please enter a number.");

  Child<QLineEdit>(dialog, "chipWidth")->setText("40.5");
  Child<QComboBox>(dialog, "position")->setCurrentIndex(3);
  Child<QCheckBox>(dialog, "chipsOn")->setChecked(true);
  // With all fields valid, accept() closes with Accepted and copies the fields into settings().
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(dialog.settings().chipWidth, 40.5);
  EXPECT_EQ(dialog.settings().position, 3);
  EXPECT_TRUE(dialog.settings().chipsOn);
}

TEST_F(OptionDialogsTest, RemarkDialogReplacesTheAllSettingsCodeAsItIsTyped) {
  RemarkSettings settings;
  settings.text = "First line\r\n";
  settings.heightChoice = 2;
  RemarksDialog dialog(settings, true, false);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_NE(dialog.findChild<QLabel*>("printingModeCode"), nullptr);
  auto* text = Child<QPlainTextEdit>(dialog, "remarkText");
  // Focus and the cursor at the end make the typed keys append after the stored "First line"
  // rather than replace it.
  text->setFocus();
  text->moveCursor(QTextCursor::End);
  // "$S" is expanded as soon as it is typed, so the later " lot" lands after the two-line
  // expansion.
  QTest::keyClicks(text, "Silk $S");
  QTest::keyClicks(text, " lot");
  // The stored "\r\n" reads back as "\n" in the edit, and the expansion itself breaks with "\n".
  EXPECT_EQ(text->toPlainText().toStdString(), "First line\nSilk $d.$m.$y - $t - $n\n$C - $M - $o lot");
  KeepScreenshot(dialog, "remarks_dialog.png");

  dialog.accept();
  // On accept the line breaks are turned back into "\r\n", both the original one and those from
  // the expansion.
  EXPECT_EQ(dialog.settings().text, "First line\r\nSilk $d.$m.$y - $t - $n\r\n$C - $M - $o lot");
  EXPECT_EQ(dialog.settings().heightChoice, 2);

  // Without a printing mode "$M" is not listed; with a transparent ink "$S" holds "$T".
  RemarksDialog plain(RemarkSettings{}, false, true);
  plain.show();
  EXPECT_EQ(plain.findChild<QLabel*>("printingModeCode"), nullptr);
  auto* plainText = Child<QPlainTextEdit>(plain, "remarkText");
  // No cursor move is needed because the text starts empty, so the expansion is the whole text.
  QTest::keyClicks(plainText, "$S");
  EXPECT_EQ(plainText->toPlainText().toStdString(), "$d.$m.$y - $t - $n\n$C - $M - $o\n$T");
}

TEST_F(OptionDialogsTest, HeadBandEnableChangesThePageWidthAtOnce) {
  LayoutView page;
  page.PageWidth = 1000;
  page.BandSizeLeft = page.BandSizeRight = 20;
  page.BandSpaceLeft = page.BandSpaceRight = 5;
  HeadBandLogic logic(page);
  HeadBandDialog dialog(logic);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* enable = Child<QCheckBox>(dialog, "enable");
  // The click lands 5 pixels in at half height, so it hits the box's indicator and toggles it as a
  // user would.
  QTest::mouseClick(enable, Qt::LeftButton, Qt::NoModifier, QPoint(5, enable->height() / 2));
  // Enabling takes both bands and their spaces off the width: 1000 − (20 + 5) − (20 + 5) = 950.
  EXPECT_DOUBLE_EQ(page.PageWidth, 950);
  KeepScreenshot(dialog, "head_band_dialog.png");
  // The typed sizes count: a wider right band gives back more.
  Child<QLineEdit>(dialog, "sizeRight")->setText("30");
  // Unchecking gives back the sizes now typed, not those taken: 950 + (20 + 5) + (30 + 5) = 1010.
  QTest::mouseClick(enable, Qt::LeftButton, Qt::NoModifier, QPoint(5, enable->height() / 2));
  EXPECT_DOUBLE_EQ(page.PageWidth, 1010);
  // A size that is no number changes nothing.
  Child<QLineEdit>(dialog, "sizeLeft")->setText("x");
  // The bad left size raises a modal; closing it lets the click return, with the width and the box
  // unchanged.
  widget_testing::AnswerNextModal([](QWidget* modal) { modal->close(); });
  QTest::mouseClick(enable, Qt::LeftButton, Qt::NoModifier, QPoint(5, enable->height() / 2));
  EXPECT_DOUBLE_EQ(page.PageWidth, 1010);
  EXPECT_FALSE(enable->isChecked());

  Child<QLineEdit>(dialog, "sizeLeft")->setText("20");
  Child<QLineEdit>(dialog, "density")->setText("5");
  // Density 5 is below 10, so OK is refused even though the band sizes are valid again.
  EXPECT_EQ(RefusedOk(dialog), "Please enter an integer between 10 and 100.");
  dialog.reject();
  // Cancel puts the width back to 1000, its value when the logic was made, although the toggles
  // left it at 1010.
  logic.Cancel();
  EXPECT_DOUBLE_EQ(page.PageWidth, 1000);
}

TEST_F(OptionDialogsTest, MultipleCopiesRefuseCountsAndSpacingOutOfRange) {
  CopyGrid grid;
  grid.spacingAcross = 10;
  MultipleCopiesDialog dialog(grid);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  struct Case {
    const char* field;
    const char* text;
    const char* message;
  };
  for (const Case& test : {Case{"columns", "0", "Please enter an integer between 1 and 200."},
                           Case{"rows", "201", "Please enter an integer between 1 and 200."},
                           Case{"spacingDown", "2501", "Please enter an integer between 0 and 2500."},
                           Case{"spacingAcross", "1.5", "Please enter an integer."}}) {
    // Each case first resets all four fields to "1", so only the case's own field is out of range
    // and its message is the one expected.
    for (const char* name : {"columns", "rows", "spacingAcross", "spacingDown"}) Child<QLineEdit>(dialog, name)->setText("1");
    Child<QLineEdit>(dialog, test.field)->setText(test.text);
    // The field name is streamed so a failure shows which case broke.
    EXPECT_EQ(RefusedOk(dialog), test.message) << test.field;
    EXPECT_TRUE(dialog.isVisible());
  }
  Child<QLineEdit>(dialog, "columns")->setText("3");
  Child<QLineEdit>(dialog, "rows")->setText("2");
  // A negative across spacing is accepted, unlike the 0 to 2500 range checked for spacingDown.
  Child<QLineEdit>(dialog, "spacingAcross")->setText("-5");
  Child<QLineEdit>(dialog, "spacingDown")->setText("0");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.grid().columns, 3);
  EXPECT_EQ(dialog.grid().rows, 2);
  EXPECT_EQ(dialog.grid().spacingAcross, -5);
}

class FakeMeasurer : public text_measure::Measurer {
 public:
  text_measure::Extent MeasureText(std::string_view text, int height) override {
    // The width is characters × height / 2 in integer arithmetic; "Spring" at size 20 measures 6 ×
    // 20 / 2 = 60 by 20.
    return {static_cast<int>(text.size()) * height / 2, height};
  }
};

TEST_F(OptionDialogsTest, TextDialogInsertsTextsThenUpdatesOneAndCloses) {
  LayoutView page;
  page.PageWidth = 1000;
  page.PageLength = 3000;
  page.SetClientSize(800, 600);
  FakeMeasurer measurer;
  int changes = 0;
  // The dialog is made with new and watched through a QPointer, which becomes null when the dialog
  // is destroyed; the callback counts each change it reports.
  QPointer<TextObjectDialog> dialog = new TextObjectDialog(page, measurer, 0, [&changes] { ++changes; });
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
  auto* insert = Child<QPushButton>(*dialog, "insertText");
  EXPECT_EQ(insert->text(), "Insert text");
  Child<QLineEdit>(*dialog, "text")->setText("Spring");
  Child<QLineEdit>(*dialog, "size")->setText("20");
  Child<QLineEdit>(*dialog, "red")->setText("300");
  KeepScreenshot(*dialog, "text_object_dialog.png");
  QTest::mouseClick(insert, Qt::LeftButton);
  // Two clicks insert two objects and call the change callback twice, and the dialog stays open
  // between them.
  QTest::mouseClick(insert, Qt::LeftButton);
  ASSERT_EQ(page.ObjectCount(), 2);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(page.Object(0)->textData->colour, 44);
  // The sums of x and y differ, so the second insert is not placed on top of the first.
  EXPECT_NE(page.Object(0)->y + page.Object(0)->x, page.Object(1)->y + page.Object(1)->x);

  // Enter moves on and keeps the dialog open; a text with no size is refused.
  QTest::keyClick(Child<QLineEdit>(*dialog, "text"), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  Child<QLineEdit>(*dialog, "size")->setText("0");
  // The refusal's modal is closed so the click returns; the count stays 2, showing nothing was
  // inserted.
  widget_testing::AnswerNextModal([](QWidget* modal) { modal->close(); });
  QTest::mouseClick(insert, Qt::LeftButton);
  EXPECT_EQ(page.ObjectCount(), 2);

  LayoutObject& first = *page.Object(0);
  // Editing an existing object turns the insert button into "Update" and loads the object's size
  // back into the fields.
  dialog->EditTextObject(first);
  EXPECT_EQ(insert->text(), "Update");
  EXPECT_EQ(Child<QLineEdit>(*dialog, "size")->text(), "20");
  Child<QLineEdit>(*dialog, "text")->setText("Summer");
  // The click changes the edited object in place rather than adding a third.
  QTest::mouseClick(insert, Qt::LeftButton);
  EXPECT_EQ(first.textData->text, "Summer");
  EXPECT_EQ(page.ObjectCount(), 2);
  // The dialog deletes itself once its window is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
}

}  // namespace
