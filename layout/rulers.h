#pragma once
// The rulers of the page frame: the two 32-pixel strips above and left of the page with
// their ticks and labels in the operator's unit (or along the grid), the marks of the guide
// lines, the guide lines created and dragged from the rulers, and the page preview's
// place. Coordinates are client pixels of the frame; the page view sits 32 pixels in.

#include <string>
#include <vector>

#include "layout/layout_object.h"

class LayoutView;

inline constexpr int kRulerSize = 32;  // pixels: the page view's offset in the frame

enum class RulerUnit : int { kMillimetre = 0, kInch = 1, kCentimetre = 2, kMetre = 3 };

// "mm", "inch", "cm", "meters"; a unit outside 0..3 counts as millimetres.
RulerUnit RulerUnitOf(int unit);
const char* RulerUnitName(RulerUnit unit);

struct RulerTick {
  int position = 0;   // x on the top ruler, y on the left ruler
  bool longTick = false;  // a long tick starts 20 pixels in, a short one 26
  std::string label;  // empty for an unlabelled tick
  bool operator==(const RulerTick&) const = default;
};

// The ticks of the top ruler for a frame `width` pixels wide and of the left ruler for a
// frame `height` pixels high, at the page's zoom and scroll position. With the grid shown
// as lines the ticks follow the grid; a grid step of 0 falls back to millimetres.
std::vector<RulerTick> HorizontalRulerTicks(const LayoutView& view, RulerUnit unit, int width);
std::vector<RulerTick> VerticalRulerTicks(const LayoutView& view, RulerUnit unit, int height);

// A guide line's mark on a ruler.
struct RulerGuideMark {
  bool onTopRuler = false;  // a vertical line's mark at x, else a horizontal line's at y
  int position = 0;
  bool selected = false;
};
std::vector<RulerGuideMark> RulerGuideMarks(const LayoutView& view);

// Where the page shows in the page preview: the whole page fitted into the frame.
PixelRect PagePreviewRect(double pageWidth, double pageLength, int width, int height);

// Guide lines made and moved with the mouse on the rulers (only at zoom 1; at a larger
// zoom the rulers take no clicks).
enum class RulerPress {
  kIgnored,       // zoomed in: the click is not the rulers' business
  kOpenManager,   // the corner: the guide set manager opens
  kNothing,       // no line found and none created (the set is full, or the corner strip)
  kDragging,      // a line found or created is selected and follows the mouse
};
RulerPress PressOnRuler(LayoutView& view, int x, int y);
// Moves the selected line with the mouse; false when no line is selected.
bool DragGuide(LayoutView& view, int x, int y);
// Ends a drag: no line is selected.
void ReleaseGuide(LayoutView& view);
// A right click: the line under the mouse (selected), or -1.
int GuideUnderRightClick(LayoutView& view, int x, int y);
