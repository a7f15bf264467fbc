/*
 * Drives the data import dialog on a live Qt application over a scratch program folder and data
 * folder. Widgets are found through their visible texts. The fixture lays out two old files, and
 * one of them already exists in the data folder, so the first test's copy reports one error. That
 * test lets the countdown start the copy and waits for it in real time. The second uses a forced
 * run, where the copy waits for the Copy data button. Messages and folder opening go to lambdas
 * that the tests install on the dialog.
 */
#include "app/data_import/data_import_dialog.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/qt_test_application.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Returns the index-th button, in findChildren order, whose text matches exactly. Because of the
// &&, seen++ runs only for matching buttons, so index 1 skips the first match. Returns nullptr
// when fewer buttons match.
QPushButton* Button(QWidget& dialog, const QString& text, int index = 0) {
  int seen = 0;
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button->text() == text && seen++ == index) return button;
  return nullptr;
}

bool ShowsText(QWidget& dialog, const QString& text) {
  for (QLabel* label : dialog.findChildren<QLabel*>())
    if (label->text() == text) return true;
  return false;
}

class DataImportDialogTest : public testing::Test {
 protected:
  DataImportDialogTest() {
    qt_test::EnsureApplication();
    scratch.writeFile("settings/machine/settings.reg", "[SOFTWARE\\QVR]\n\"X\"=dword:00000001\n");
    scratch.writeFile("program/Klt/a.klt", "aaaa");
    scratch.writeFile("program/que/b.que", "bb");
    scratch.writeFile("data/Que/b.que", "already here");
  }

  test_support::ScratchFolder scratch;
  // Members initialize in declaration order, so scratch must stay first. The paths, the store and
  // the import are all built from its path before the constructor body writes any file.
  fs::path dataFolder = scratch.path() / "data";
  platform::SettingsStore store{scratch.path() / "settings/user", scratch.path() / "settings/machine"};
  DataImport import{(scratch.path() / "program").string(), dataFolder.string(), store};
};

TEST_F(DataImportDialogTest, CountdownStartsTheCopyOnAWorkerAndCloseComesBackAtTheEnd) {
  ASSERT_TRUE(import.PreparePaths(false));
  DataImportDialog dialog(import);
  QStringList messages;
  dialog.showMessage = [&](const QString& text) { messages << text; };
  std::vector<std::string> opened;
  dialog.openFolder = [&](const std::string& folder) { opened.push_back(folder); };
  dialog.show();

  QListWidget* oldFolders = dialog.findChildren<QListWidget*>().at(0);
  EXPECT_EQ(oldFolders->count(), 2);
  // Six bytes in all round to 0.00MB.
  EXPECT_TRUE(ShowsText(dialog, "Copied 0.0MB files of 0.00MB"));
  QPushButton* close = Button(dialog, "Close");
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->isEnabled());
  EXPECT_FALSE(Button(dialog, "Copy data")->isVisible());
  // Closing is refused until the copy has ended.
  dialog.reject();
  EXPECT_TRUE(dialog.isVisible());

  // The countdown runs about six seconds; then the copy ends.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsText(dialog, "4 seconds before start to copy the data"); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsText(dialog, "Operation completed"); }, 30000));
  EXPECT_TRUE(close->isEnabled());
  EXPECT_FALSE(dialog.copying());
  EXPECT_TRUE(ShowsText(dialog, "Copied 2 files of 2"));
  EXPECT_EQ(dialog.findChild<QProgressBar*>()->value(), 100);
  EXPECT_EQ(messages, QStringList{"Some errors occur during the copy (1)!"});
  EXPECT_TRUE(fs::exists(dataFolder / "Klt/a.klt"));

  // With errors both folders can be opened.
  Button(dialog, "Open folder ...", 0)->click();
  Button(dialog, "Open folder ...", 1)->click();
  // Index 0 opens the program folder and index 1 the data folder.
  EXPECT_EQ(opened, (std::vector<std::string>{(scratch.path() / "program").string(), dataFolder.string()}));
  dialog.reject();
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DataImportDialogTest, ForcedRunWaitsForCopyData) {
  ASSERT_TRUE(import.PreparePaths(true));
  DataImportDialog dialog(import);
  dialog.showMessage = [](const QString&) {};
  dialog.show();
  QPushButton* copyData = Button(dialog, "Copy data");
  ASSERT_NE(copyData, nullptr);
  EXPECT_TRUE(copyData->isVisible());
  EXPECT_TRUE(Button(dialog, "Close")->isEnabled());
  copyData->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsText(dialog, "Operation completed"); }, 30000));
  EXPECT_FALSE(copyData->isEnabled());
  EXPECT_TRUE(fs::exists(dataFolder / kDataImportMarkerName));
}

}  // namespace
