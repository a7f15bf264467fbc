// The left ruler's labels beside its tick marks: every label, of three to six digits, is
// drawn alone where the ruler places it; it shows whole, no pixel of its ink lies on a tick
// mark, on the ruler's border or below its own tick, and where there is room it keeps the
// rulers' font. On both rulers the labels of a fine grid or a wide page never touch, no
// label comes near the unit's name in the corner, none is cut at the pane's edge and none
// stands on the top ruler's border line, at any zoom and scroll position and in any font.

#include "app/page_view/ruler_labels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "layout/layout_view.h"
#include "tests/app/qt_test_application.h"

namespace {

constexpr int kBorder = kRulerSize - 1;

QFont RulerFont() {
  // The rulers write in the window's font at 10 pixels.
  QFont font = QApplication::font();
  font.setPixelSize(10);
  return font;
}

// The rulers' font, and the same in a serif face, as a desktop may choose for the
// window: its digits stand taller and wider.
std::vector<QFont> RulerFonts() {
  std::vector<QFont> fonts{RulerFont()};
  QFont serif("Serif");
  serif.setStyleHint(QFont::Serif);
  serif.setPixelSize(10);
  fonts.push_back(serif);
  return fonts;
}

// Where the top ruler's border line runs: row kBorder, from the long ticks' start. A left
// label that inks the row above or below it where it runs stands on it; one wholly above
// it, in the corner before its start, stands clear.
bool ClearOfTopRulerBorder(const QRect& ink) {
  const bool inCorner = ink.bottom() < kBorder && ink.right() < kLongTickStart - 1;
  return ink.bottom() < kBorder - 1 || ink.top() > kBorder + 1 || inCorner;
}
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
  const QFont font = RulerFont();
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
      if (label.font.stretch() != 0) {
        EXPECT_GE(label.font.stretch(), 50);
      }
      if (tick.label.size() <= 3) {
        EXPECT_EQ(label.font, font);
      }
    }
  }
}

// The first and last pixel along a ruler `length` pixels long that a label inks, drawn
// alone as the ruler draws it; none when it inks nothing.
struct InkSpan {
  int first, last;
};
std::optional<InkSpan> InkAlong(const PlacedRulerLabel& label, const std::string& text, bool leftRuler, int length) {
  QImage image(leftRuler ? kRulerSize : length, leftRuler ? length : kRulerSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setFont(label.font);
  painter.setPen(Qt::black);
  painter.drawText(label.box, label.alignment, QString::fromStdString(text));
  painter.end();
  std::optional<InkSpan> span;
  for (const QPoint& at : Ink(image)) {
    const int along = leftRuler ? at.y() : at.x();
    span = span ? InkSpan{std::min(span->first, along), std::max(span->last, along)} : InkSpan{along, along};
  }
  return span;
}

// The ink of the unit's name in the corner, as the rulers keep their labels from it.
QRect NameInk(const QFont& font, RulerUnit unit) {
  return LabelInk(UnitNameLabel(font, unit), QString::fromLatin1(RulerUnitName(unit)));
}

TEST(RulerLabels, LabelsTooCloseToTheLastOneDrawnAreLeftOut) {
  qt_test::EnsureApplication();
  constexpr int kLength = 1000;  // pixels of either ruler
  // Drawn ink may reach a pixel further or stop a pixel short of the font's measure.
  constexpr int kAntialiasing = 1;
  struct Case {
    const char* what;
    double pageWidth;  // mm, shown 1000 pixels wide
    RulerUnit unit;
    double gridStep;   // mm between grid lines shown as lines; 0: no grid
    bool leftRuler;
    bool fine;  // labels closer than the gap to their neighbour; else every label is drawn
  };
  const Case cases[] = {
      // 1.8 mm a pixel: a label every 45 mm ("0.045", "0.090", ...) 25 pixels apart.
      {"metres on a 5 mm grid", 1800, RulerUnit::kMetre, 5, false, true},
      {"millimetres on a 1 mm grid", 1800, RulerUnit::kMillimetre, 1, false, true},
      {"centimetres on a 1 mm grid", 1800, RulerUnit::kCentimetre, 1, false, true},
      {"metres on a 5 mm grid, left ruler", 1800, RulerUnit::kMetre, 5, true, false},
      // 15 mm a pixel: a label every 100 mm, under 7 pixels apart.
      {"a wide page's top ruler", 15000, RulerUnit::kMillimetre, 0, false, true},
      {"a wide page's left ruler", 15000, RulerUnit::kMillimetre, 0, true, true},
      {"a coarse grid", 400, RulerUnit::kMillimetre, 10, false, false},
      {"a coarse grid, left ruler", 400, RulerUnit::kMillimetre, 10, true, false},
      {"metres without a grid", 400, RulerUnit::kMetre, 0, false, false},
      {"inches", 1800, RulerUnit::kInch, 0, false, false},
  };
  const QFont font = RulerFont();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutView view;
    view.PageWidth = c.pageWidth;
    view.PageLength = 100'000;
    view.SetClientSize(kLength, kLength);
    view.GridShow = c.gridStep > 0 ? 2 : 0;
    view.GridStepX = view.GridStepY = c.gridStep;
    const std::vector<RulerTick> ticks =
        c.leftRuler ? VerticalRulerTicks(view, c.unit, kLength) : HorizontalRulerTicks(view, c.unit, kLength);
    const std::vector<RulerTick> spaced =
        c.leftRuler ? LeftRulerTicksSpaced(font, NameInk(font, c.unit), kLength, ticks)
                    : TopRulerTicksSpaced(font, NameInk(font, c.unit), kLength, ticks);
    ASSERT_EQ(spaced.size(), ticks.size());

    std::optional<InkSpan> lastDrawn;
    int drawn = 0, leftOut = 0;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
      ASSERT_EQ(spaced[k].position, ticks[k].position);
      ASSERT_EQ(spaced[k].longTick, ticks[k].longTick);
      if (ticks[k].label.empty()) continue;
      SCOPED_TRACE(ticks[k].label);
      const PlacedRulerLabel label =
          c.leftRuler ? LeftRulerLabel(font, ticks[k], ticks) : TopRulerLabel(font, ticks[k]);
      const std::optional<InkSpan> ink = InkAlong(label, ticks[k].label, c.leftRuler, kLength);
      ASSERT_TRUE(ink.has_value());
      if (spaced[k].label.empty()) {
        // Left out only where it would have run into the last label drawn, or at the end
        // of the ruler, where it would be cut.
        if (ink->last >= kLength - 1) continue;
        ++leftOut;
        ASSERT_TRUE(lastDrawn.has_value()) << "left out with no label before it";
        EXPECT_LE(ink->first - lastDrawn->last - 1, kRulerLabelGap + kAntialiasing) << "left out with room to spare";
        continue;
      }
      ASSERT_EQ(spaced[k].label, ticks[k].label);
      if (lastDrawn) {
        EXPECT_GE(ink->first - lastDrawn->last - 1, kRulerLabelGap - kAntialiasing) << "runs into the label before it";
      }
      lastDrawn = ink;
      ++drawn;
    }
    EXPECT_GE(drawn, 3);
    if (c.fine) {
      EXPECT_GT(leftOut, 0) << "the case shows no fault";
    } else {
      EXPECT_EQ(leftOut, 0);
    }
  }
}

// The pixels a label drawn alone inks where the ruler puts it, cut at its box as the ruler
// draws it, or `whole`. Drawing is the same at every whole-pixel offset, so each text in
// each box size and font is drawn once.
class DrawnInk {
 public:
  QRect operator()(const PlacedRulerLabel& label, const std::string& text, bool whole = false) {
    const auto key = std::tuple(text, label.box.width(), label.box.height(), int(label.alignment),
                                label.font.key().toStdString(), whole);
    auto found = drawn_.find(key);
    if (found == drawn_.end()) {
      // Room for a six-digit label past either side of a narrow box. The image is kept:
      // it keeps its paint engine, which costs more to make than a label's drawing.
      constexpr int kMarginAcross = 40, kMarginDown = 20;
      const QSize size(label.box.width() + 2 * kMarginAcross, label.box.height() + 2 * kMarginDown);
      if (image_.size() != size) image_ = QImage(size, QImage::Format_ARGB32);
      QImage& image = image_;
      image.fill(Qt::transparent);
      QPainter painter(&image);
      painter.setFont(label.font);
      painter.setPen(Qt::black);
      painter.drawText(label.box.translated(-label.box.topLeft() + QPoint(kMarginAcross, kMarginDown)),
                       label.alignment | (whole ? Qt::TextDontClip : 0), QString::fromStdString(text));
      painter.end();
      QRect ink;
      for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
          if (qAlpha(row[x]) != 0) ink |= QRect(x, y, 1, 1);
      }
      found = drawn_.emplace(key, ink.translated(-kMarginAcross, -kMarginDown)).first;
    }
    return found->second.translated(label.box.topLeft());
  }

 private:
  std::map<std::tuple<std::string, int, int, int, std::string, bool>, QRect> drawn_;
  QImage image_;
};

// Blank pixels between two inks, across or down, whichever is more; below 0 they overlap.
int Apart(const QRect& a, const QRect& b) {
  return std::max({b.left() - a.right(), a.left() - b.right(), b.top() - a.bottom(), a.top() - b.bottom()}) - 1;
}

// A page 1600 mm wide in a view 900 pixels wide, zoomed in, with the grid shown as lines
// every `gridStep` mm (0: none).
void ShowPage(LayoutView& view, int zoom, double gridStep) {
  view.PageWidth = 1600;
  view.PageLength = 3000;
  view.GridShow = gridStep > 0 ? 2 : 0;
  view.GridStepX = view.GridStepY = gridStep;
  ASSERT_TRUE(view.SetZoomFactor(zoom).ok());
  view.SetClientSize(900, 600);
}

// Scrolled to the page's right end, the first tick in sight stands on the corner's edge and
// its label, centred on it, reaches into the corner: it is left out, and the unit's name
// shows whole; the labels after it are all drawn, but one that would pass the pane's edge.
TEST(RulerLabels, ALabelOnTheCornersEdgeGivesWayToTheUnitsName) {
  qt_test::EnsureApplication();
  struct Case {
    const char* what;
    RulerUnit unit;
    double gridStep;
    int zoom;
    const char* label;  // the label that would be written across the name
  };
  const Case cases[] = {
      {"a 1600 mm page at zoom 16", RulerUnit::kMillimetre, 0, 16, "1500"},
      {"metres on a 5 mm grid at zoom 64", RulerUnit::kMetre, 5, 64, "1.575"},
  };
  const QFont font = RulerFont();
  DrawnInk drawn;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutView view;
    ShowPage(view, c.zoom, c.gridStep);
    view.SetScrollPosition(INT_MAX, 0);
    const QRect name = drawn(UnitNameLabel(font, c.unit), RulerUnitName(c.unit));
    ASSERT_FALSE(name.isEmpty());

    const std::vector<RulerTick> ticks = HorizontalRulerTicks(view, c.unit, kRulerSize + 900);
    const std::vector<RulerTick> spaced = TopRulerTicksSpaced(font, NameInk(font, c.unit), kRulerSize + 900, ticks);
    ASSERT_EQ(spaced.size(), ticks.size());
    ASSERT_FALSE(ticks.empty());
    ASSERT_EQ(ticks.front().label, c.label);
    EXPECT_LT(Apart(drawn(TopRulerLabel(font, ticks.front()), c.label), name), kRulerLabelGap)
        << "the case shows no fault";
    EXPECT_EQ(spaced.front().label, "") << "written over the unit's name";
    // All of them, but one that would pass the pane's right edge.
    int labels = 0;
    for (std::size_t k = 1; k < ticks.size(); ++k) {
      const bool inPane = drawn(TopRulerLabel(font, ticks[k]), ticks[k].label, true).right() < kRulerSize + 900;
      EXPECT_EQ(spaced[k].label, inPane ? ticks[k].label : "") << ticks[k].label;
      if (!ticks[k].label.empty()) ++labels;
    }
    EXPECT_GE(labels, 1);
  }
}

// Every unit, grid, zoom and scroll position that brings ticks to the corner: no label
// drawn comes closer than the gap to the unit's name, and none is left out that had room.
TEST(RulerLabels, NoLabelComesNearTheUnitsNameAtAnyZoomOrScrollPosition) {
  qt_test::EnsureApplication();
  constexpr int kNearCorner = 100;  // pixels of either ruler; a label further on cannot reach the corner
  constexpr int kSweep = 64;        // pixels scrolled, more than the corner's reach
  constexpr int kAntialiasing = 1;  // drawn ink may reach a pixel further than the font's measure
  const QFont font = RulerFont();
  DrawnInk drawn;
  int leftOutForTheName = 0;
  for (const RulerUnit unit : {RulerUnit::kMillimetre, RulerUnit::kInch, RulerUnit::kCentimetre, RulerUnit::kMetre}) {
    const QRect name = drawn(UnitNameLabel(font, unit), RulerUnitName(unit));
    ASSERT_FALSE(name.isEmpty());
    const QRect nameInk = NameInk(font, unit);
    for (const double gridStep : {0.0, 1.0, 5.0, 100.0}) {
      for (const int zoom : {1, 2, 4, 8, 16, 32, 64}) {
        LayoutView view;
        ShowPage(view, zoom, gridStep);
        // Back from the right end (and down from the top), pixel by pixel: each label near
        // the end crosses every place in reach of the corner.
        for (int back = 0; back < kSweep; ++back) {
          view.SetScrollPosition(view.ScrollWidth() - view.ClientWidth() - back, back);
          for (const bool leftRuler : {false, true}) {
            const std::vector<RulerTick> ticks = leftRuler ? VerticalRulerTicks(view, unit, kNearCorner)
                                                           : HorizontalRulerTicks(view, unit, kNearCorner);
            const std::vector<RulerTick> spaced = leftRuler ? LeftRulerTicksSpaced(font, nameInk, kNearCorner, ticks)
                                                            : TopRulerTicksSpaced(font, nameInk, kNearCorner, ticks);
            ASSERT_EQ(spaced.size(), ticks.size());
            std::optional<QRect> lastDrawn;
            for (std::size_t k = 0; k < ticks.size(); ++k) {
              if (ticks[k].label.empty()) continue;
              const std::string where = std::string(RulerUnitName(unit)) + ", grid " + std::to_string(gridStep) +
                                        ", zoom " + std::to_string(zoom) + ", " + std::to_string(back) +
                                        " pixels back, " + (leftRuler ? "left" : "top") + " ruler, label " +
                                        ticks[k].label;
              const QRect ink = drawn(
                  leftRuler ? LeftRulerLabel(font, ticks[k], ticks) : TopRulerLabel(font, ticks[k]), ticks[k].label);
              if (spaced[k].label.empty()) {
                const bool nearName = Apart(ink, name) <= kRulerLabelGap + kAntialiasing;
                const bool nearLast = lastDrawn && Apart(ink, *lastDrawn) <= kRulerLabelGap + kAntialiasing;
                // Or a left label that would stand on the top ruler's border line, or one
                // that would be cut at the ruler's end.
                const bool onTopRuler = leftRuler && !ClearOfTopRulerBorder(ink);
                const bool pastEnd = (leftRuler ? ink.bottom() : ink.right()) >= kNearCorner;
                ASSERT_TRUE(nearName || nearLast || onTopRuler || pastEnd) << where << ": left out with room to spare";
                if (Apart(ink, name) < kRulerLabelGap) ++leftOutForTheName;
                continue;
              }
              ASSERT_GE(Apart(ink, name), kRulerLabelGap - kAntialiasing) << where << ": comes near the unit's name";
              lastDrawn = ink;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(leftOutForTheName, 0) << "no label ever reached the corner";
}

// Every label both rulers draw, swept over fonts, pages up to 250,000 mm, every unit, fine
// and coarse grids, zooms and scroll positions, each drawn alone where the ruler puts it
// and measured by its ink: it shows whole (neither its box nor the pane's edge cuts it),
// keeps kRulerLabelGap blank pixels from the last label drawn on its ruler and from the
// unit's name, and on the left ruler keeps a blank row or column from the top ruler's
// border line. The whole rulers are checked at the page's start, middle and end, and near
// the corner the page moves pixel by pixel, so that labels pass every place where they
// could reach the corner.
TEST(RulerLabels, EveryLabelDrawnShowsWholeAndClearOfTheOthers) {
  qt_test::EnsureApplication();
  constexpr int kClientWidth = 900, kClientHeight = 600;
  constexpr int kTopRuler = kRulerSize + kClientWidth, kLeftRuler = kRulerSize + kClientHeight;
  constexpr int kNearCorner = 100;  // pixels of either ruler checked while the page moves
  constexpr int kSweep = 32;        // pixels moved, more than labels stand apart on a dense ruler
  struct Page {
    double width, length;  // mm
    std::vector<int> zooms;
  };
  // A page at zooms where its ticks stand far apart, a few pixels apart (dense labels, "9"
  // beside "10.7" in metres), or where five- and six-digit labels meet.
  const Page pages[] = {{1600, 3000, {1, 8, 64}},
                        {1600, 100'000, {1, 8, 16}},
                        {100'000, 100'000, {1, 64}},
                        {250'000, 250'000, {8, 64}}};
  DrawnInk drawn;
  int labelsDrawn = 0, leftOutCut = 0, leftOutAtTheBorderLine = 0, leftOutAtThePanesEdge = 0;

  // One ruler `length` pixels long at the view's scroll position.
  const auto checkRuler = [&](const QFont& font, const LayoutView& view, RulerUnit unit, bool leftRuler, int length,
                              const std::string& where) {
    const std::vector<RulerTick> ticks =
        leftRuler ? VerticalRulerTicks(view, unit, length) : HorizontalRulerTicks(view, unit, length);
    const QRect nameInk = NameInk(font, unit);
    const std::vector<RulerTick> spaced = leftRuler ? LeftRulerTicksSpaced(font, nameInk, length, ticks)
                                                    : TopRulerTicksSpaced(font, nameInk, length, ticks);
    ASSERT_EQ(spaced.size(), ticks.size()) << where;
    const QRect name = drawn(UnitNameLabel(font, unit), RulerUnitName(unit));
    std::optional<QRect> lastDrawn;
    const auto inPane = [&](const QRect& ink) { return (leftRuler ? ink.bottom() : ink.right()) < length; };
    for (std::size_t k = 0; k < spaced.size(); ++k) {
      if (ticks[k].label.empty()) continue;
      const bool sixDigits = ticks[k].label.size() >= 6;
      const bool nearTopRuler = leftRuler && ticks[k].position < kRulerSize + 16;
      const bool nearPanesEdge = !leftRuler && ticks[k].position > length - kRulerSize;
      if (spaced[k].label.empty()) {
        // The faults the sweep must meet, measured only where they can be: a dense ruler
        // leaves out thousands of labels.
        if (!sixDigits && !nearTopRuler && !nearPanesEdge) continue;
        const PlacedRulerLabel label =
            leftRuler ? LeftRulerLabel(font, ticks[k], spaced) : TopRulerLabel(font, ticks[k]);
        const QRect whole = drawn(label, ticks[k].label, true);
        if (!label.box.contains(whole)) ++leftOutCut;
        if (leftRuler && !ClearOfTopRulerBorder(whole)) ++leftOutAtTheBorderLine;
        if (!inPane(whole)) ++leftOutAtThePanesEdge;
        continue;
      }
      ASSERT_EQ(spaced[k].label, ticks[k].label);
      const std::string what = where + ", " + font.family().toStdString() +
                               (leftRuler ? ", left ruler, label " : ", top ruler, label ") + ticks[k].label;
      const PlacedRulerLabel label =
          leftRuler ? LeftRulerLabel(font, ticks[k], spaced) : TopRulerLabel(font, ticks[k]);
      const QRect whole = drawn(label, ticks[k].label, true);
      ++labelsDrawn;
      ASSERT_TRUE(label.box.contains(whole)) << what << ": cut at the edge of its box";
      ASSERT_TRUE(inPane(whole)) << what << ": cut at the pane's edge, its ink at " << whole.left() << "-"
                                 << whole.right() << " of " << length;
      ASSERT_GE(Apart(whole, name), kRulerLabelGap) << what << ": comes near the unit's name";
      if (leftRuler) {
        ASSERT_TRUE(ClearOfTopRulerBorder(whole))
            << what << ": stands on the top ruler's border line, its ink in rows " << whole.top() << "-"
            << whole.bottom();
      }
      if (lastDrawn) {
        ASSERT_GE(Apart(whole, *lastDrawn), kRulerLabelGap) << what << ": runs into the label before it";
      }
      lastDrawn = whole;
    }
  };

  for (const QFont& font : RulerFonts()) {
    for (const Page& page : pages) {
      for (const RulerUnit unit :
           {RulerUnit::kMillimetre, RulerUnit::kInch, RulerUnit::kCentimetre, RulerUnit::kMetre}) {
        for (const double gridStep : {0.0, 0.1, 0.25, 5.0}) {
          if (unit == RulerUnit::kInch && gridStep > 0) continue;  // the inch ruler does not follow the grid
          for (const int zoom : page.zooms) {
            LayoutView view;
            view.PageWidth = page.width;
            view.PageLength = page.length;
            view.GridShow = gridStep > 0 ? 2 : 0;
            view.GridStepX = view.GridStepY = gridStep;
            ASSERT_TRUE(view.SetZoomFactor(zoom).ok());
            view.SetClientSize(kClientWidth, kClientHeight);
            const int endX = view.ScrollWidth() - view.ClientWidth(), endY = view.ScrollHeight() - view.ClientHeight();
            const std::string config = std::to_string(int(page.width)) + " x " + std::to_string(int(page.length)) +
                                       " mm in " + RulerUnitName(unit) + ", grid " + std::to_string(gridStep) +
                                       ", zoom " + std::to_string(zoom);
            for (const double along : {0.0, 0.5, 1.0}) {
              view.SetScrollPosition(int(endX * along), int(endY * along));
              const std::string where = config + ", scrolled to " + std::to_string(view.ScrollX()) + "," +
                                        std::to_string(view.ScrollY());
              checkRuler(font, view, unit, false, kTopRuler, where);
              checkRuler(font, view, unit, true, kLeftRuler, where);
            }
            for (int step = 0; step < kSweep; ++step) {
              const int lastX = view.ScrollX(), lastY = view.ScrollY();
              view.SetScrollPosition(endX / 2 + step, endY / 2 + step);
              const std::string where = config + ", scrolled to " + std::to_string(view.ScrollX()) + "," +
                                        std::to_string(view.ScrollY());
              if (step == 0 || view.ScrollX() != lastX) checkRuler(font, view, unit, false, kNearCorner, where);
              if (step == 0 || view.ScrollY() != lastY) checkRuler(font, view, unit, true, kNearCorner, where);
            }
            if (testing::Test::HasFatalFailure()) return;
          }
        }
      }
    }
  }
  EXPECT_GT(labelsDrawn, 1000);
  EXPECT_GT(leftOutCut, 0) << "no label too wide for its room";
  EXPECT_GT(leftOutAtTheBorderLine, 0) << "no label ever reached the top ruler's border line";
  EXPECT_GT(leftOutAtThePanesEdge, 0) << "no label ever reached the pane's right edge";
}

}  // namespace
