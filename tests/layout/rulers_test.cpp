// The rulers of the page frame: ticks and labels per unit, zoom, scroll and grid; guide
// marks; guide lines created, dragged and found from the rulers; the page preview's place.

#include "layout/rulers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "layout/layout_view.h"

namespace {

// A page of `pageWidth` mm shown `clientWidth` pixels wide, 2000 pixels high.
LayoutView RulerPageAt(double pageWidth, int clientWidth, double pageLength = 20000) {
  LayoutView view;
  view.PageWidth = pageWidth;
  view.PageLength = pageLength;
  view.SetClientSize(clientWidth, 2000);
  return view;
}

std::vector<RulerTick> FirstTicks(std::vector<RulerTick> ticks, std::size_t count) {
  if (ticks.size() > count) ticks.resize(count);
  return ticks;
}

TEST(RulerTicks, FollowUnitZoomScrollAndGrid) {
  struct Case {
    const char* what;
    double pageWidth;
    int clientWidth;
    RulerUnit unit;
    int gridShow;
    double gridStep;
    int scroll;  // pixels, horizontal ruler: x (zoomed in), vertical ruler: y
    bool vertical;
    std::vector<RulerTick> first;
  };
  const Case cases[] = {
      // 0.5 mm per pixel: a long labelled tick every 100 mm (200 px), a short one between.
      {"millimetres", 400, 800, RulerUnit::kMillimetre, 0, 50, 0, false,
       {{31, true, "0"}, {131, false, ""}, {231, true, "100"}, {331, false, ""}, {431, true, "200"}}},
      {"centimetres label in cm", 400, 800, RulerUnit::kCentimetre, 0, 50, 0, false,
       {{31, true, "0"}, {131, false, ""}, {231, true, "10"}, {331, false, ""}, {431, true, "20"}}},
      {"metres label in m", 400, 800, RulerUnit::kMetre, 0, 50, 0, false,
       {{31, true, "0"}, {131, false, ""}, {231, true, "0.1"}, {331, false, ""}, {431, true, "0.2"}}},
      // 2.5 inches = 63.5 mm = 127 px; every other tick labelled in inches.
      {"inches", 400, 800, RulerUnit::kInch, 0, 50, 0, false,
       {{31, true, "0"}, {158, false, ""}, {285, true, "5"}, {412, false, ""}, {539, true, "10"}}},
      // Grid of 10 mm at 0.5 mm/px is 20 px: every second step keeps 25 px.
      {"grid lines", 400, 800, RulerUnit::kMillimetre, 2, 10, 0, false,
       {{31, true, "0"}, {71, true, "20"}, {111, true, "40"}, {151, true, "60"}}},
      {"grid crosses do not change the ruler", 400, 800, RulerUnit::kMillimetre, 1, 10, 0, false,
       {{31, true, "0"}, {131, false, ""}, {231, true, "100"}}},
      // 0.001 mm grid: every 12250th step is the first to round to 25 px.
      {"a very fine grid", 400, 800, RulerUnit::kMillimetre, 2, 0.001, 0, false,
       {{31, true, "0"}, {56, true, "12.25"}, {80, true, "24.50"}}},
      {"grid step 0 falls back to millimetres", 400, 800, RulerUnit::kMillimetre, 2, 0, 0, false,
       {{31, true, "0"}, {131, false, ""}, {231, true, "100"}}},
      {"left ruler", 400, 800, RulerUnit::kMillimetre, 0, 50, 0, true,
       {{31, true, "0"}, {131, false, ""}, {231, true, "100"}, {331, false, ""}}},
      // Scrolled 300 px down (150 mm): the 150 mm tick sits at the ruler's edge.
      {"left ruler scrolled", 400, 800, RulerUnit::kMillimetre, 0, 50, 300, true,
       {{31, false, ""}, {131, true, "200"}, {231, false, ""}, {331, true, "300"}}},
      {"left ruler on the grid, scrolled", 400, 800, RulerUnit::kMillimetre, 2, 10, 300, true,
       {{51, true, "160"}, {91, true, "180"}}},
  };
  for (const Case& c : cases) {
    LayoutView view = RulerPageAt(c.pageWidth, c.clientWidth);
    view.GridShow = c.gridShow;
    view.GridStepX = view.GridStepY = c.gridStep;
    view.SetScrollPosition(0, c.scroll);
    const auto ticks = c.vertical ? VerticalRulerTicks(view, c.unit, 1000) : HorizontalRulerTicks(view, c.unit, 1000);
    EXPECT_EQ(FirstTicks(ticks, c.first.size()), c.first) << c.what;
    for (const RulerTick& tick : ticks) {
      EXPECT_GT(tick.position, 30) << c.what;
      EXPECT_LE(tick.position, 1000) << c.what;
    }
  }
}

// Far down a long page the left ruler still writes whole numbers, never "1e+05".
TEST(RulerTicks, LabelsFarAlongThePageAreWrittenOut) {
  struct Case {
    const char* what;
    RulerUnit unit;
    int gridShow;
    double scrollMm;
    std::vector<std::string> labels;  // the first three labelled ticks
  };
  const Case cases[] = {
      {"millimetres past 100000", RulerUnit::kMillimetre, 0, 99'900, {"99900", "100000", "100100"}},
      {"millimetres past 200000", RulerUnit::kMillimetre, 0, 199'900, {"199900", "200000", "200100"}},
      {"centimetres past 100000", RulerUnit::kCentimetre, 0, 999'800, {"99980", "99990", "100000"}},
      {"metres past 100000", RulerUnit::kMetre, 0, 99'999'800, {"99999.8", "99999.9", "100000"}},
      {"inches past 100000", RulerUnit::kInch, 0, 2'539'950, {"100000", "100005", "100010"}},
      {"millimetres on the grid past 200000", RulerUnit::kMillimetre, 2, 199'990, {"200000", "200020", "200040"}},
  };
  for (const Case& c : cases) {
    LayoutView view = RulerPageAt(400, 800, 200'000'000);  // 0.5 mm per pixel
    view.GridShow = c.gridShow;
    view.GridStepX = view.GridStepY = 10;
    view.SetScrollPosition(0, static_cast<int>(c.scrollMm * 2));
    std::vector<std::string> labels;
    for (const RulerTick& tick : VerticalRulerTicks(view, c.unit, 1000))
      if (!tick.label.empty() && labels.size() < c.labels.size()) labels.push_back(tick.label);
    EXPECT_EQ(labels, c.labels) << c.what;
  }
}

// Parsed as the rulers write numbers: digits and a point, whatever the locale.
std::optional<double> LabelValue(const std::string& label) {
  double value = 0;
  const auto [end, error] = std::from_chars(label.data(), label.data() + label.size(), value);
  if (error != std::errc() || end != label.data() + label.size()) return std::nullopt;
  return value;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, written.ptr);
}

// The locale of an operator who writes a decimal comma, for the life of a test, when the
// machine has one (the window takes the desktop's locale when it starts).
class CommaLocale {
 public:
  CommaLocale() : before_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "de_DE.UTF-8"); }
  ~CommaLocale() { std::setlocale(LC_ALL, before_.c_str()); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

 private:
  std::string before_;
};

// On a grid ruler each label names the position of the grid line at its tick, in the
// ruler's unit, with the decimals the step between labels needs (the origin is "0"), so
// that no two labels read alike, however fine the grid and however far zoomed in.
TEST(RulerTicks, GridLabelsNameTheirTicksPositions) {
  struct Case {
    const char* what;
    double gridStep;  // mm
    int zoom;         // 0.5 mm per pixel at zoom 1
    RulerUnit unit;
    bool leftRuler;
    int scroll;    // pixels along the ruler
    int decimals;  // of every label but "0"
    std::vector<std::string> first;
  };
  const Case cases[] = {
      // 0.0078125 mm a pixel: a label every other 0.1 mm line, 25.6 pixels apart.
      {"0.1 mm grid at zoom 64", 0.1, 64, RulerUnit::kMillimetre, false, 0, 1, {"0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
      {"0.1 mm grid at zoom 64 in cm", 0.1, 64, RulerUnit::kCentimetre, false, 0, 2, {"0", "0.02", "0.04", "0.06"}},
      {"0.1 mm grid at zoom 64 in m", 0.1, 64, RulerUnit::kMetre, false, 0, 4, {"0", "0.0002", "0.0004"}},
      {"0.1 mm grid at zoom 64, left ruler scrolled", 0.1, 64, RulerUnit::kMillimetre, true, 10'000, 1,
       {"78.2", "78.4", "78.6"}},
      {"0.1 mm grid at zoom 16", 0.1, 16, RulerUnit::kMillimetre, false, 0, 1, {"0", "0.8", "1.6", "2.4"}},
      {"0.57 mm grid at zoom 16", 0.57, 16, RulerUnit::kMillimetre, false, 0, 2, {"0", "1.14", "2.28", "3.42"}},
      {"0.57 mm grid at zoom 16, left ruler", 0.57, 16, RulerUnit::kMillimetre, true, 0, 2, {"0", "1.14", "2.28"}},
      {"0.25 mm grid at zoom 8", 0.25, 8, RulerUnit::kMillimetre, false, 0, 2, {"0", "1.75", "3.50", "5.25"}},
      {"0.25 mm grid at zoom 8 in cm", 0.25, 8, RulerUnit::kCentimetre, true, 0, 3, {"0", "0.175", "0.350"}},
      // The finest step a grid keeps, a ten-thousandth of a millimetre.
      {"0.0001 mm grid at zoom 64", 0.0001, 64, RulerUnit::kMillimetre, false, 0, 4, {"0", "0.1915", "0.3830"}},
      {"0.0001 mm grid at zoom 64 in m", 0.0001, 64, RulerUnit::kMetre, true, 0, 7, {"0", "0.0001915", "0.0003830"}},
      // Whole millimetres need no decimals, but centimetres and metres do.
      {"5 mm grid", 5, 1, RulerUnit::kMillimetre, false, 0, 0, {"0", "15", "30", "45"}},
      {"5 mm grid in cm", 5, 1, RulerUnit::kCentimetre, false, 0, 1, {"0", "1.5", "3.0", "4.5"}},
      {"5 mm grid in m", 5, 1, RulerUnit::kMetre, true, 0, 3, {"0", "0.015", "0.030"}},
      {"10 mm grid in cm", 10, 1, RulerUnit::kCentimetre, false, 0, 0, {"0", "2", "4"}},
  };
  const CommaLocale comma;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutView view = RulerPageAt(400, 800);
    view.GridShow = 2;
    view.GridStepX = view.GridStepY = c.gridStep;
    ASSERT_TRUE(view.SetZoomFactor(c.zoom).ok());
    view.RecalcZoom();
    view.SetScrollPosition(c.leftRuler ? 0 : c.scroll, c.leftRuler ? c.scroll : 0);
    const double z = view.MmPerPixel();
    const double mmPerUnit = c.unit == RulerUnit::kMetre ? 1000 : c.unit == RulerUnit::kCentimetre ? 10 : 1;
    const std::vector<RulerTick> ticks =
        c.leftRuler ? VerticalRulerTicks(view, c.unit, 1000) : HorizontalRulerTicks(view, c.unit, 1000);
    ASSERT_GE(ticks.size(), c.first.size() + 10);

    std::vector<std::string> first;
    std::optional<double> last;
    for (const RulerTick& tick : ticks) {
      SCOPED_TRACE(tick.label);
      ASSERT_FALSE(tick.label.empty());
      if (first.size() < c.first.size()) first.push_back(tick.label);
      const std::optional<double> value = LabelValue(tick.label);
      ASSERT_TRUE(value.has_value()) << "not a number";
      EXPECT_EQ(tick.label, *value == 0 ? "0" : Fixed(*value, c.decimals)) << "written with other decimals";
      // A grid line's position, where its tick stands.
      const double mm = *value * mmPerUnit;
      const double lines = mm / c.gridStep;
      EXPECT_NEAR(lines, std::round(lines), 1e-6) << "names no grid line";
      const int expected = static_cast<int>(std::floor(mm / z + 0.5)) - c.scroll + kRulerSize - 1;
      EXPECT_NEAR(tick.position, expected, 1) << "names another position than its tick's";
      if (last) {
        EXPECT_GT(*value, *last) << "reads like the label before it";
      }
      last = value;
    }
    EXPECT_EQ(first, c.first);
  }
}

TEST(RulerTicks, ZoomedInRulerStartsAtTheVisibleEdge) {
  LayoutView view = RulerPageAt(400, 800);
  ASSERT_TRUE(view.SetZoomFactor(4));
  view.RecalcZoom();  // 0.125 mm per pixel
  view.SetScrollPosition(1600, 0);  // 200 mm
  const auto ticks = HorizontalRulerTicks(view, RulerUnit::kMillimetre, 900);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front(), (RulerTick{31, true, "200"}));  // at the ruler's edge
  EXPECT_EQ(ticks[1], (RulerTick{431, false, ""}));        // 250 mm, 400 px right of 200 mm
  EXPECT_EQ(ticks.back().position, 831);                  // 300 mm; 350 mm lies outside
  EXPECT_EQ(ticks.back().label, "300");
}

TEST(RulerTicks, UnitNames) {
  EXPECT_STREQ(RulerUnitName(RulerUnitOf(0)), "mm");
  EXPECT_STREQ(RulerUnitName(RulerUnitOf(1)), "inch");
  EXPECT_STREQ(RulerUnitName(RulerUnitOf(2)), "cm");
  EXPECT_STREQ(RulerUnitName(RulerUnitOf(3)), "meters");
  EXPECT_STREQ(RulerUnitName(RulerUnitOf(7)), "mm");
}

TEST(RulerGuides, ClicksCreateSelectAndDragLines) {
  struct Click {
    int x, y;
  };
  struct Case {
    const char* what;
    std::vector<GuideLine> before;
    int zoom;
    Click click;
    RulerPress press;
    int selected;
    std::vector<GuideLine> after;
  };
  const GuideLine v50{50, 0, GuideType::kVertical, 1, 0};
  const GuideLine h100{0, 100, GuideType::kHorizontal, 1, 0};
  std::vector<GuideLine> full(GuideState::kMaxLines, v50);
  const Case cases[] = {
      {"top ruler: a vertical line", {}, 1, {132, 10}, RulerPress::kDragging, 0, {v50}},
      {"left ruler: a horizontal line", {}, 1, {10, 232}, RulerPress::kDragging, 0, {h100}},
      {"near an existing line: it is selected", {h100, v50}, 1, {134, 10}, RulerPress::kDragging, 1, {h100, v50}},
      {"a 51st line is not created", full, 1, {600, 10}, RulerPress::kNothing, -1, full},
      {"the strip at the corner makes nothing", {}, 1, {31, 31}, RulerPress::kNothing, -1, {}},
      {"the corner opens the manager", {v50}, 1, {5, 5}, RulerPress::kOpenManager, -1, {v50}},
      {"zoomed in: no lines", {}, 2, {132, 10}, RulerPress::kIgnored, -1, {}},
  };
  for (const Case& c : cases) {
    LayoutView view = RulerPageAt(400, 800);
    ASSERT_TRUE(view.SetZoomFactor(c.zoom));
    view.RecalcZoom();
    view.Guides.lines = c.before;
    view.Guides.name = c.before.empty() ? "" : "Mine";
    EXPECT_EQ(PressOnRuler(view, c.click.x, c.click.y), c.press) << c.what;
    EXPECT_EQ(view.Guides.selected, c.selected) << c.what;
    ASSERT_EQ(view.Guides.lines.size(), c.after.size()) << c.what;
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_FLOAT_EQ(view.Guides.lines[i].x, c.after[i].x) << c.what;
      EXPECT_FLOAT_EQ(view.Guides.lines[i].y, c.after[i].y) << c.what;
      EXPECT_EQ(view.Guides.lines[i].type, c.after[i].type) << c.what;
      EXPECT_EQ(view.Guides.lines[i].snap, c.after[i].snap) << c.what;
    }
  }
}

TEST(RulerGuides, TheFirstLineNamesTheSetAndShowsIt) {
  LayoutView view = RulerPageAt(400, 800);
  ASSERT_EQ(PressOnRuler(view, 132, 10), RulerPress::kDragging);
  EXPECT_EQ(view.Guides.name, "Default");
  EXPECT_TRUE(view.Guides.visible());

  // A set that has lines keeps its name and flags.
  view.Guides.name = "Mine";
  view.Guides.flags = 0x4;
  ReleaseGuide(view);
  ASSERT_EQ(PressOnRuler(view, 332, 10), RulerPress::kDragging);
  EXPECT_EQ(view.Guides.name, "Mine");
  EXPECT_EQ(view.Guides.flags, 0x4);
}

TEST(RulerGuides, DraggingMovesTheSelectedLineAndStaysOnThePage) {
  LayoutView view = RulerPageAt(400, 800);
  view.SetScrollPosition(0, 400);  // 200 mm down
  ASSERT_EQ(PressOnRuler(view, 10, 232), RulerPress::kDragging);
  EXPECT_FLOAT_EQ(view.Guides.lines[0].y, 300);  // 200 px below the ruler + 200 mm scrolled
  ASSERT_TRUE(DragGuide(view, 10, 332));
  EXPECT_FLOAT_EQ(view.Guides.lines[0].y, 350);
  ASSERT_TRUE(DragGuide(view, 10, -1000));  // above the page: its first pixel
  EXPECT_FLOAT_EQ(view.Guides.lines[0].y, 0.5);
  ReleaseGuide(view);
  EXPECT_EQ(view.Guides.selected, -1);
  EXPECT_FALSE(DragGuide(view, 10, 500));

  ASSERT_EQ(PressOnRuler(view, 232, 10), RulerPress::kDragging);
  ASSERT_TRUE(DragGuide(view, 5000, 10));  // right of the page: its last pixel
  EXPECT_FLOAT_EQ(view.Guides.lines[1].x, 400);
  EXPECT_FLOAT_EQ(view.Guides.lines[1].y, 0);
}

TEST(RulerGuides, RightClickFindsTheLineWithinTheTolerance) {
  // 1500 mm page: the tolerance is 15 mm; 1500 mm over 750 px is 2 mm per pixel.
  LayoutView view = RulerPageAt(1500, 750);
  view.Guides.lines = {{100, 0, GuideType::kVertical, 1, 0}, {110, 0, GuideType::kVertical, 1, 0},
                       {0, 100, GuideType::kHorizontal, 1, 0}};
  EXPECT_EQ(GuideUnderRightClick(view, 32 + 53, 10), 1);   // 106 mm: nearer 110
  EXPECT_EQ(GuideUnderRightClick(view, 32 + 52, 10), 0);   // 104 mm: nearer 100
  EXPECT_EQ(GuideUnderRightClick(view, 32 + 70, 10), -1);  // 140 mm: 30 mm off
  EXPECT_EQ(GuideUnderRightClick(view, 10, 32 + 55), 2);   // 110 mm on the left ruler
  EXPECT_EQ(view.Guides.selected, 2);
}

TEST(RulerGuides, MarksSitOnTheirRulers) {
  LayoutView view = RulerPageAt(400, 800);
  view.Guides.lines = {{50, 0, GuideType::kVertical, 1, 0}, {0, 100, GuideType::kHorizontal, 1, 0},
                       {0, 0, GuideType::kVertical, 1, 0}};
  view.Guides.selected = 1;
  const auto marks = RulerGuideMarks(view);
  ASSERT_EQ(marks.size(), 2u);  // a line at the page's very edge has no mark
  EXPECT_TRUE(marks[0].onTopRuler);
  EXPECT_EQ(marks[0].position, 132);
  EXPECT_FALSE(marks[0].selected);
  EXPECT_FALSE(marks[1].onTopRuler);
  EXPECT_EQ(marks[1].position, 232);
  EXPECT_TRUE(marks[1].selected);
}

TEST(PagePreview, FitsTheWholePageCentred) {
  EXPECT_EQ(PagePreviewRect(1600, 1000, 800, 400), (PixelRect{80, 0, 720, 400}));
  EXPECT_EQ(PagePreviewRect(1000, 100, 800, 400), (PixelRect{0, 160, 800, 240}));
  EXPECT_EQ(PagePreviewRect(0, 100, 800, 400), (PixelRect{0, 0, 800, 400}));
}

}  // namespace
