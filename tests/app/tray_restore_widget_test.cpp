// The images printing mode on the desktop, offscreen: the main window hides behind a
// restore window that stays on top (or a tray icon where the desktop has a tray), and
// the restore window's button, closing it, or a click on the icon brings the window back
// and stops the hot folder.

#include "app/tray/tray_restore.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "tests/app/qt_test_application.h"
#include "tests/support/widget_testing.h"

namespace {

class TrayRestoreTest : public testing::Test {
 protected:
  // The window gets a title and an icon and must be exposed before each test, since the tests
  // check its visibility as the mode hides and shows it; the restore window is expected to carry
  // the same title.
  void SetUp() override {
    QPixmap mark(16, 16);
    mark.fill(Qt::darkBlue);
    window.setWindowIcon(QIcon(mark));
    window.setWindowTitle("Tessaro II");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // The hooks read and write the fixture's members through this, so a test can set
  // calibrationChosen and later count starts and stops; starting a hot folder always succeeds
  // here.
  std::unique_ptr<TrayRestore> make(bool useTrayIcon) {
    TrayRestore::Hooks hooks;
    hooks.calibrationChosen = [this] { return calibrationChosen; };
    hooks.startHotFolder = [this](const std::string& folder) {
      started.push_back(folder);
      return true;
    };
    hooks.stopHotFolder = [this] { ++stops; };
    // The tray goes to the test body and is destroyed there, before the fixture's window.
    return std::make_unique<TrayRestore>(window, "/data", std::move(hooks), useTrayIcon);
  }

  // Members are made before SetUp runs, and the window needs the application first
  // (a test run on its own has none yet).
  struct ApplicationFirst {
    ApplicationFirst() { qt_test::EnsureApplication(); }
  } application;
  // Declared after application, so it is built once the application exists.
  QMainWindow window;
  bool calibrationChosen = true;
  std::vector<std::string> started;
  int stops = 0;
};

TEST_F(TrayRestoreTest, TheRestoreWindowStaysOnTopAndItsButtonOrClosingItBringsTheWindowBack) {
  std::unique_ptr<TrayRestore> tray = make(false);
  ASSERT_EQ(tray->trayIcon(), nullptr);
  QWidget* restore = tray->restoreWindow();
  ASSERT_NE(restore, nullptr);
  EXPECT_FALSE(restore->isVisible());

  const std::vector<std::function<void()>> ways = {
      [&] { restore->findChild<QPushButton*>("restoreButton")->click(); },
      [&] { restore->close(); },
  };
  // The same tray is entered once per way, so stops reaches 1 and then 2, and the hot folder
  // starts twice.
  for (std::size_t way = 0; way < ways.size(); ++way) {
    SCOPED_TRACE(way);
    ASSERT_EQ(tray->Enter(), TrayMode::Entered::kInTray);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(restore->isVisible());
    EXPECT_TRUE(restore->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(restore->windowTitle(), "Tessaro II");

    ways[way]();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(restore->isVisible());
    EXPECT_FALSE(tray->active());
    EXPECT_EQ(stops, static_cast<int>(way) + 1);
  }
  // The folder handed to the hot folder is the data folder joined with QueImages.
  EXPECT_EQ(started, (std::vector<std::string>{"/data/QueImages", "/data/QueImages"}));
}

TEST_F(TrayRestoreTest, OnlyALeftClickOnTheTrayIconBringsTheWindowBack) {
  std::unique_ptr<TrayRestore> tray = make(true);
  ASSERT_EQ(tray->restoreWindow(), nullptr);
  QSystemTrayIcon* icon = tray->trayIcon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->toolTip().toStdString(), kTrayRestoreTip);
  EXPECT_FALSE(icon->icon().isNull());

  ASSERT_EQ(tray->Enter(), TrayMode::Entered::kInTray);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(icon->isVisible());
  // Activation is emitted directly, so no real tray is needed; context and middle clicks leave the
  // window hidden.
  for (QSystemTrayIcon::ActivationReason other : {QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}) {
    emit icon->activated(other);
    EXPECT_FALSE(window.isVisible());
  }
  EXPECT_EQ(stops, 0);

  // Trigger, the plain click, restores the window, hides the icon and stops the hot folder once.
  emit icon->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(icon->isVisible());
  EXPECT_EQ(stops, 1);
}

TEST_F(TrayRestoreTest, WithoutACalibrationTheOperatorIsToldAndTheWindowStays) {
  calibrationChosen = false;
  std::unique_ptr<TrayRestore> tray = make(false);
  QString title, text;
  // The answer is set up before Enter, since the message box appears during that call; it records
  // the box's title and text and closes it.
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    box->close();
  });
  EXPECT_EQ(tray->Enter(), TrayMode::Entered::kNoCalibration);
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(text.toStdString(), kTrayNeedsCalibrationText);
  EXPECT_TRUE(window.isVisible());
  // Without the tray icon the restore window exists, but it is not shown when entering fails.
  EXPECT_FALSE(tray->restoreWindow()->isVisible());
  EXPECT_TRUE(started.empty());
}

}  // namespace
