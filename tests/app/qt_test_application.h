#pragma once
// The one QApplication of a widget test program, as the workstation has one, made on
// first use; widget tests run offscreen.

#include <QApplication>

#include <cstdlib>

namespace qt_test {

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "app_widgets_tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
  }
}

}  // namespace qt_test
