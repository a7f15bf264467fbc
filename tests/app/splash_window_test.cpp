/*
 * Shows the splash window offscreen: a fading window driven by an injected clock hides itself once
 * its fade has run out, and one built without fading hides on a left click. RunSplash refuses to
 * show when the file named kSplashPictureName is missing from the folder or is not a picture.
 */
#include "app/splash/splash_window.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/app/qt_test_application.h"
#include "tests/support/scratch_folder.h"

namespace {

QImage Picture() {
  QImage picture(80, 40, QImage::Format_ARGB32);
  picture.fill(QColor(20, 40, 200, 128));
  return picture;
}

TEST(SplashWindow, FadesOutOnItsClockAndClosesWhileAClickClosesAHeldOne) {
  qt_test::EnsureApplication();
  std::chrono::milliseconds now(0);
  SplashWindow fading(Picture(), true, [&] { return now; });
  fading.show();
  EXPECT_TRUE(fading.isVisible());
  EXPECT_DOUBLE_EQ(fading.windowOpacity(), 1.0);
  // Once held, the fake clock jumps past the fade and the next tick closes the window.
  EXPECT_TRUE(QTest::qWaitFor([&] { now += std::chrono::milliseconds(600); return !fading.isVisible(); }, 30000));

  SplashWindow held(Picture(), false);
  held.show();
  QTest::mouseClick(&held, Qt::LeftButton);
  EXPECT_FALSE(held.isVisible());
}

TEST(SplashWindow, WithoutItsPictureNothingIsShown) {
  qt_test::EnsureApplication();
  test_support::ScratchFolder scratch;
  // The scratch folder starts empty, so the picture is missing; a text file then takes its name.
  EXPECT_FALSE(RunSplash(true, scratch.str()));
  scratch.writeFile(kSplashPictureName, "not a picture");
  EXPECT_FALSE(RunSplash(true, scratch.str()));
}

}  // namespace
