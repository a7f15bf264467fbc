#include "layout/rulers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "layout/layout_view.h"
#include "layout/page_paint.h"

namespace {

constexpr int kRulerEdge = kRulerSize - 1;  // the ruler's border line
constexpr int kCorner = 30;                 // a click at or inside this square is the corner
constexpr double kMarkStep = 50;            // mm between the plain ruler's ticks
constexpr double kInchMarkStep = 2.5 * 25.4;  // mm between the inch ruler's ticks
constexpr int kMinGridTickSpacing = 25;     // pixels between the grid ruler's ticks

// Millimetres in one unit of a ruler that writes metric labels (inches have their own ticks).
double MmPerUnit(RulerUnit unit) {
  if (unit == RulerUnit::kCentimetre) return 10;
  if (unit == RulerUnit::kMetre) return 1000;
  return 1;
}

// A label of a millimetre position in the ruler's unit. Always in fixed notation: the
// shortest form would write 100000 as "1e+05".
std::string LengthLabel(int mm, RulerUnit unit) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, mm / MmPerUnit(unit), std::chars_format::fixed);
  return std::string(text, written.ptr);
}

std::string InchLabel(int k) { return std::to_string(k * 5 / 2); }

// The decimals, in the ruler's unit, that name every multiple of `labelStep` mm exactly:
// grid steps are kept in ten-thousandths of a millimetre, so at most 4 in millimetres, 5 in
// centimetres and 7 in metres, and as few as the step allows (a 0.5 mm step needs one).
// With those, labels a step apart never read alike.
int GridLabelDecimals(double labelStep, RulerUnit unit) {
  int decimals = unit == RulerUnit::kMetre ? 7 : unit == RulerUnit::kCentimetre ? 5 : 4;
  // A step too large for whole ten-thousandths needs no decimals anyway.
  if (!(labelStep < 1e12)) return 0;
  long long tenThousandths = std::llround(labelStep * 1e4);
  if (tenThousandths == 0) return decimals;
  while (decimals > 0 && tenThousandths % 10 == 0) {
    tenThousandths /= 10;
    --decimals;
  }
  return decimals;
}

// A grid line's position `mm` as its label, with `decimals` in the ruler's unit; the
// origin is "0" (it stands by the unit's name, which is fitted to that). Always fixed and
// in the C locale, whatever the operator's locale.
std::string GridLabel(double mm, RulerUnit unit, int decimals) {
  if (mm == 0) return "0";
  char text[64];
  const auto written =
      std::to_chars(text, text + sizeof text, mm / MmPerUnit(unit), std::chars_format::fixed, decimals);
  return std::string(text, written.ptr);
}

// The grid ruler labels every i-th grid step, the smallest i that keeps 25 pixels.
int GridTickEvery(double gridStep, double z) {
  // From just below the answer, so that a very fine grid takes few steps.
  int every = std::max(1, ClampedInt((kMinGridTickSpacing - 1) * z / gridStep));
  while (ClampedInt(every * gridStep / z + 0.5) < kMinGridTickSpacing && every < INT_MAX / 2) ++every;
  return every;
}

bool GridRuler(const LayoutView& view, double step) { return view.GridShow == 2 && step > 0; }

}  // namespace

RulerUnit RulerUnitOf(int unit) {
  return unit >= 0 && unit <= 3 ? static_cast<RulerUnit>(unit) : RulerUnit::kMillimetre;
}

const char* RulerUnitName(RulerUnit unit) {
  switch (unit) {
    case RulerUnit::kInch:
      return "inch";
    case RulerUnit::kCentimetre:
      return "cm";
    case RulerUnit::kMetre:
      return "meters";
    case RulerUnit::kMillimetre:
      break;
  }
  return "mm";
}

std::vector<RulerTick> HorizontalRulerTicks(const LayoutView& view, RulerUnit unit, int width) {
  std::vector<RulerTick> ticks;
  const double z = view.MmPerPixel();
  if (z <= 0) return ticks;
  const int sx = view.ScrollX();
  auto add = [&](int x, bool longTick, std::string label) {
    if (x <= kCorner) return true;
    if (x > width) return false;
    ticks.push_back({x, longTick, std::move(label)});
    return true;
  };
  if (unit == RulerUnit::kInch) {
    const int count = ClampedInt(view.PageWidth / 25.4 / 2.5 + 1);
    for (int k = 0; k < count; ++k) {
      const int x = ClampedInt(k * kInchMarkStep / z + 0.5) - sx + kRulerEdge;
      if (!add(x, k % 2 == 0, k % 2 == 0 ? InchLabel(k) : std::string())) break;
    }
  } else if (GridRuler(view, view.GridStepX)) {
    const int every = GridTickEvery(view.GridStepX, z);
    const int decimals = GridLabelDecimals(every * view.GridStepX, unit);
    for (long long k = 0; view.PageWidth > k * view.GridStepX; k += every) {
      const int x = ClampedInt(k * view.GridStepX / z + 0.5) - sx + kRulerEdge;
      if (!add(x, true, GridLabel(k * view.GridStepX, unit, decimals))) break;
    }
  } else {
    for (int k = ClampedInt(sx * z) / static_cast<int>(kMarkStep);; ++k) {
      const int x = ClampedInt(k * kMarkStep / z + 0.5) - sx + kRulerEdge;
      if (!add(x, k % 2 == 0, k % 2 == 0 ? LengthLabel(ClampedInt(k * kMarkStep), unit) : std::string())) break;
    }
  }
  return ticks;
}

std::vector<RulerTick> VerticalRulerTicks(const LayoutView& view, RulerUnit unit, int height) {
  std::vector<RulerTick> ticks;
  const double z = view.MmPerPixel();
  if (z <= 0) return ticks;
  const int sy = view.ScrollY();
  auto add = [&](int y, bool longTick, std::string label) {
    if (y <= kCorner) return true;
    if (y > height) return false;
    ticks.push_back({y, longTick, std::move(label)});
    return true;
  };
  if (unit == RulerUnit::kInch) {
    for (int k = ClampedInt(sy * z / kInchMarkStep);; ++k) {
      const int y = ClampedInt(k * kInchMarkStep / z) - sy + kRulerEdge;
      if (!add(y, k % 2 == 0, k % 2 == 0 ? InchLabel(k) : std::string())) break;
    }
  } else if (GridRuler(view, view.GridStepY)) {
    const int every = GridTickEvery(view.GridStepY, z);
    const int decimals = GridLabelDecimals(every * view.GridStepY, unit);
    // The first labelled step at or above the visible edge, so that scrolling keeps the
    // same steps labelled.
    const long long first = ClampedInt(sy * z / view.GridStepY) / every * static_cast<long long>(every);
    for (long long k = first;; k += every) {
      const int y = ClampedInt(k * view.GridStepY / z + 0.5) - sy + kRulerEdge;
      if (!add(y, true, GridLabel(k * view.GridStepY, unit, decimals))) break;
    }
  } else {
    for (int k = ClampedInt(sy * z / kMarkStep);; ++k) {
      const int y = ClampedInt(k * kMarkStep / z + 0.5) - sy + kRulerEdge;
      if (!add(y, k % 2 == 0, k % 2 == 0 ? LengthLabel(ClampedInt(k * kMarkStep), unit) : std::string())) break;
    }
  }
  return ticks;
}

std::vector<RulerGuideMark> RulerGuideMarks(const LayoutView& view) {
  std::vector<RulerGuideMark> marks;
  const double z = view.MmPerPixel();
  if (z <= 0) return marks;
  for (int index = 0; index < view.Guides.count(); ++index) {
    const GuideLine& line = view.Guides.lines[static_cast<std::size_t>(index)];
    const bool selected = index == view.Guides.selected;
    if (line.type == GuideType::kVertical) {
      const int x = ClampedInt(line.x / z) - view.ScrollX() + kRulerSize;
      if (x > kRulerSize) marks.push_back({true, x, selected});
    } else if (line.type == GuideType::kHorizontal) {
      const int y = ClampedInt(line.y / z) - view.ScrollY() + kRulerSize;
      if (y > kRulerEdge) marks.push_back({false, y, selected});
    }
  }
  return marks;
}

PixelRect PagePreviewRect(double pageWidth, double pageLength, int width, int height) {
  if (pageWidth <= 0 || pageLength <= 0 || width <= 0 || height <= 0) return {0, 0, width, height};
  const float scale = std::max(float(pageWidth) / float(width), float(pageLength) / float(height));
  const int w = ClampedInt(pageWidth / scale), h = ClampedInt(pageLength / scale);
  const int left = (width - w) / 2, top = (height - h) / 2;
  return {left, top, left + w, top + h};
}

// --- Guide lines from the rulers ------------------------------------------------------------

namespace {

// A frame point as unscrolled pixels of the page view.
PixelPoint ViewPoint(const LayoutView& view, int x, int y) {
  return {x - kRulerSize + view.ScrollX(), y + view.ScrollY() - kRulerSize};
}

}  // namespace

RulerPress PressOnRuler(LayoutView& view, int x, int y) {
  if (view.ZoomFactor() >= 2) return RulerPress::kIgnored;
  GuideState& guides = view.Guides;
  if (x <= kCorner && y <= kCorner) {
    guides.selected = -1;
    return RulerPress::kOpenManager;
  }
  const PixelPoint at = ViewPoint(view, x, y);
  guides.selected = FindGuideAt(view, at.x, at.y);
  if (guides.selected >= 0) return RulerPress::kDragging;
  if (guides.count() >= GuideState::kMaxLines || (at.x < 0 && at.y < 0)) return RulerPress::kNothing;
  if (guides.lines.empty()) {
    guides.name = "Default";
    guides.flags |= GuideState::kShowLines;
  }
  GuideLine line;
  line.snap = 1;
  const double z = view.MmPerPixel();
  if (at.x < 0) {
    line.type = GuideType::kHorizontal;
    line.y = static_cast<float>(at.y * z);
  } else {
    line.type = GuideType::kVertical;
    line.x = static_cast<float>(at.x * z);
  }
  guides.lines.push_back(line);
  guides.selected = guides.count() - 1;
  return RulerPress::kDragging;
}

bool DragGuide(LayoutView& view, int x, int y) {
  GuideState& guides = view.Guides;
  if (guides.selected < 0 || guides.selected >= guides.count()) return false;
  const PixelPoint at = ViewPoint(view, x, y);
  const double z = view.MmPerPixel();
  GuideLine& line = guides.lines[static_cast<std::size_t>(guides.selected)];
  // A line dragged off the page stays on its first pixel.
  if (line.type == GuideType::kVertical) {
    const int vx = std::clamp(at.x, 1, std::max(1, view.ClientWidth()));
    line.x = static_cast<float>(vx * z);
    line.y = 0;
  } else {
    const int vy = std::max(1, at.y);
    line.y = static_cast<float>(vy * z);
    line.x = 0;
  }
  return true;
}

void ReleaseGuide(LayoutView& view) { view.Guides.selected = -1; }

int GuideUnderRightClick(LayoutView& view, int x, int y) {
  if (view.ZoomFactor() >= 2) return -1;
  const PixelPoint at = ViewPoint(view, x, y);
  view.Guides.selected = FindGuideAt(view, at.x, at.y);
  return view.Guides.selected;
}
