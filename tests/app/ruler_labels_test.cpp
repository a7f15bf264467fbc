// The left ruler's labels beside its tick marks: every label, of three to six digits, is
// drawn alone where the ruler places it; it shows whole, no pixel of its ink lies on a tick
// mark, on the ruler's border or below its own tick, and where there is room it keeps the
// rulers' font.

#include "app/page_view/ruler_labels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

#include "tests/app/qt_test_application.h"

namespace {

constexpr int kBorder = kRulerSize - 1;

// Ticks of the left ruler `step` pixels apart from y 40 on, the first labelled `first`
// millimetres: every other one long and labelled `labelStep` further, as the plain and inch
// rulers draw them, or every one on a grid ruler.
std::vector<RulerTick> Ticks(long long first, long long labelStep, int step, bool grid) {
  std::vector<RulerTick> ticks;
  long long value = first;
  for (int k = 0; k < 12; ++k) {
    const bool labelled = grid || k % 2 == 0;
    ticks.push_back({40 + k * step, labelled, labelled ? std::to_string(value) : std::string()});
    if (labelled) value += labelStep;
  }
  return ticks;
}

// A label drawn alone as the ruler draws it (cut at its box), or whole.
QImage Drawn(const PlacedRulerLabel& label, const std::string& text, int height, bool whole) {
  QImage image(kRulerSize + 40, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setFont(label.font);
  painter.setPen(Qt::black);
  painter.drawText(label.box, Qt::AlignLeft | Qt::AlignBottom | (whole ? Qt::TextDontClip : 0),
                   QString::fromStdString(text));
  return image;
}

// The pixels a label covers on the ruler.
std::vector<QPoint> Ink(const QImage& image) {
  std::vector<QPoint> ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() != 0) ink.emplace_back(x, y);
  return ink;
}

TEST(RulerLabels, NoLabelRunsIntoATickMark) {
  qt_test::EnsureApplication();
  struct Case {
    const char* what;
    long long first, labelStep;
    int step;
    bool grid;
  };
  const Case cases[] = {
      {"hundreds, ticks far apart", 100, 100, 22, false},
      {"five digits, ticks far apart", 11400, 100, 22, false},
      {"five digits, a short tick beside each label (a wide page)", 11400, 100, 11, false},
      {"six digits, a short tick beside each label", 123400, 100, 11, false},
      {"six digits on the grid ruler", 100000, 50, 25, true},
      {"six-digit inches", 100000, 5, 14, false},
  };
  // The rulers write in the window's font at 10 pixels.
  QFont font = QApplication::font();
  font.setPixelSize(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<RulerTick> ticks = Ticks(c.first, c.labelStep, c.step, c.grid);
    for (const RulerTick& tick : ticks) {
      if (tick.label.empty()) continue;
      SCOPED_TRACE(tick.label);
      const PlacedRulerLabel label = LeftRulerLabel(font, tick, ticks);
      const int height = ticks.back().position + 20;
      const QImage drawn = Drawn(label, tick.label, height, false);
      EXPECT_TRUE(drawn == Drawn(label, tick.label, height, true)) << "cut at the edge of its box";
      const std::vector<QPoint> ink = Ink(drawn);
      ASSERT_FALSE(ink.empty());
      for (const QPoint& at : ink) {
        ASSERT_LT(at.x(), kBorder) << "on the border at " << at.x() << "," << at.y();
        ASSERT_LT(at.y(), tick.position) << "below its tick at " << at.x() << "," << at.y();
        for (const RulerTick& other : ticks) {
          const int start = other.longTick ? kLongTickStart : kShortTickStart;
          ASSERT_FALSE(at.y() == other.position && at.x() >= start)
              << "on the tick at y " << other.position << " at x " << at.x();
        }
      }
      // Narrowed only where it must be, and never beyond reading (0: not narrowed).
      if (label.font.stretch() != 0) EXPECT_GE(label.font.stretch(), 50);
      if (tick.label.size() <= 3) EXPECT_EQ(label.font, font);
    }
  }
}

}  // namespace
