#pragma once
// What the page view paints under its objects, in client pixels of the view: the grid
// (crosses or lines), the page colour bands, the guide lines and the positioning mask.
// The widget only turns these into strokes and fills, so the rules run without a display.

#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "layout/layout_object.h"

class LayoutView;

// A millimetre or pixel value as an int, held to the range of int (NaN gives INT_MIN), so
// that an extreme zoom or setting never overflows a position.
inline int ClampedInt(double value) {
  if (!(value > INT_MIN)) return INT_MIN;
  if (!(value < INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

struct PixelPoint {
  int x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// The centres of the grid crosses (grid shown as crosses). Crosses are never closer than
// 10 pixels: a finer grid is drawn every 20 pixels' worth of millimetres instead.
std::vector<PixelPoint> GridCrosses(const LayoutView& view);
// The millimetre step of the crosses for a grid step.
int GridCrossStep(double gridStep, double mmPerPixel);

// The grid lines (grid shown as lines): rows across the client width, columns over the
// client height; a column 14 pixels or less right of the last drawn one is skipped.
struct GridLineSet {
  std::vector<int> rows;
  std::vector<int> columns;
};
GridLineSet GridLines(const LayoutView& view);

// One stripe of the page colour bands; colour is 0x00BBGGRR.
struct BandStripe {
  PixelRect rect;
  std::uint32_t colour = 0;
};
inline constexpr std::uint32_t kNoInkColour = 0x00E1E1E1;  // a channel without display colour
// The stripes of the top, left and right page bands in the display colours of the
// calibration's channels (at most 12 are used); none when the bands are off or there
// are no channel colours (no calibration).
std::vector<BandStripe> PageBandStripes(const LayoutView& view, const std::vector<std::uint32_t>& channelColours);

// A guide line across the client area: vertical lines at x, horizontal ones at y.
struct GuideStroke {
  bool vertical = false;
  int position = 0;
  bool selected = false;
};
// Nothing while the guide set is hidden.
std::vector<GuideStroke> GuideStrokes(const LayoutView& view);

// The index of the guide nearest to a point in unscrolled view pixels, or -1: left of the
// page (x < 0) the horizontal lines by their y, else the vertical lines by their x, within
// a tolerance that grows with the page width.
int FindGuideAt(const LayoutView& view, int x, int y);

// The positioning mask: the covered area less its cells. Empty while the mask is off.
struct MaskOverlay {
  PixelRect area;
  std::vector<PixelRect> cells;
};
std::optional<MaskOverlay> MaskOverlayOf(const LayoutView& view);
