#pragma once
// The application's font for the life of a test, then the one before; and the fonts a
// window is measured in: the toolkit's own and the larger ones of many desktops, so that
// nothing on screen is sized for one font.

#include <QApplication>
#include <QFont>

#include <vector>

namespace qt_test {

class ApplicationFont {
 public:
  explicit ApplicationFont(const QFont& font) : before_(QApplication::font()) { QApplication::setFont(font); }
  ~ApplicationFont() { QApplication::setFont(before_); }
  ApplicationFont(const ApplicationFont&) = delete;
  ApplicationFont& operator=(const ApplicationFont&) = delete;

 private:
  QFont before_;
};

inline std::vector<QFont> DesktopFonts() {
  const QFont toolkit = QApplication::font();
  std::vector<QFont> fonts{toolkit};
  for (const int points : {10, 12}) {
    QFont larger = toolkit;
    larger.setPointSize(points);
    fonts.push_back(larger);
  }
  return fonts;
}

}  // namespace qt_test
