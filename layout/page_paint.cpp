/*
 * Turns the view's grid, page colour bands, guide lines and mask grid into pixel positions and
 * rectangles in client coordinates, without drawing anything. Each function reads the view's
 * millimetres per pixel and its scroll offsets, and returns nothing when its feature is off or the
 * scale is not positive. FindGuideAt goes the other way, from a pixel position back to a guide
 * index.
 */
#include "layout/page_paint.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "layout/layout_view.h"

namespace {

constexpr int kMinCrossSpacing = 10;      // pixels
constexpr int kCrossFallbackPixels = 20;  // the cross step of a grid finer than that
constexpr int kMinLineSpacing = 15;       // pixels between drawn vertical grid lines
constexpr std::size_t kMaxBandChannels = 12;
constexpr int kRightBandSlack = 3;  // pixels the right band's last stripe may overhang
constexpr int kMinMaskHeight = 4000;  // mm: the mask covers at least this much page

// Millimetres to pixels, rounded.
int RoundedPixels(double mm, double mmPerPixel) { return ClampedInt(mm / mmPerPixel + 0.5); }

// The grid lines drawn are multiples of the grid step at least 15 pixels apart, so that a
// fine grid neither hides the page nor takes forever to draw.
double DrawnLineStep(double step, double mmPerPixel) {
  const double pixels = step / mmPerPixel;
  // At 0.5 mm per pixel a 2 mm step is 4 pixels, below 15, so the drawn step is 2 * ceil(15 / 4) =
  // 8 mm, which is 16 pixels.
  return pixels >= kMinLineSpacing ? step : step * std::ceil(kMinLineSpacing / pixels);
}

}  // namespace

int GridCrossStep(double gridStep, double mmPerPixel) {
  int step = ClampedInt(gridStep);
  // A grid finer than 10 pixels is crossed every 20 pixels' worth of millimetres instead. At 0.5
  // mm per pixel a 4 mm grid is 8 pixels, so the crosses fall every 10 mm.
  if (gridStep / mmPerPixel < kMinCrossSpacing) step = ClampedInt(kCrossFallbackPixels * mmPerPixel);
  // A grid step below one millimetre would draw forever.
  return std::max(1, step);
}

std::vector<PixelPoint> GridCrosses(const LayoutView& view) {
  std::vector<PixelPoint> crosses;
  const double z = view.MmPerPixel();
  if (view.GridShow != 1 || z <= 0 || view.PageWidth <= 0) return crosses;
  const int stepX = GridCrossStep(view.GridStepX, z);
  const int stepY = GridCrossStep(view.GridStepY, z);
  const double clientHeightMm = view.ClientHeight() * z;
  const int rightEdge = view.ClientWidth() + 3;
  // Rows run in millimetres, starting at minus the scrolled millimetres modulo the step, so the
  // first row sits at or above the client's top and later rows keep their page positions while
  // scrolling.
  for (int row = -(ClampedInt(view.ScrollY() * z) % stepY); row < clientHeightMm; row += stepY) {
    const int y = RoundedPixels(row, z) - 1;
    for (int position = 0; position < view.PageWidth; position += stepX) {
      const int x = RoundedPixels(position, z) - view.ScrollX() - 1;
      // Crosses up to 3 pixels past either side are kept, so ones cut by the edge still show.
      if (x > rightEdge) break;
      if (x >= -3) crosses.push_back({x, y});
    }
  }
  return crosses;
}

GridLineSet GridLines(const LayoutView& view) {
  GridLineSet lines;
  const double z = view.MmPerPixel();
  if (view.GridShow != 2 || z <= 0 || view.PageWidth <= 0) return lines;
  if (view.GridStepY > 0) {
    const double step = DrawnLineStep(view.GridStepY, z);
    // Rows start at the first step multiple at or below the visible top and stop at the client's
    // height.
    for (double m = std::ceil(view.VisibleTop() / step);; m += 1) {
      const int y = RoundedPixels(m * step, z) - view.ScrollY();
      if (y >= view.ClientHeight()) break;
      lines.rows.push_back(y);
    }
  }
  if (view.GridStepX > 0) {
    const double step = DrawnLineStep(view.GridStepX, z);
    int last = INT_MIN;
    for (double m = 0; m * step < view.PageWidth; m += 1) {
      const int x = RoundedPixels(m * step, z) - view.ScrollX();
      if (x > view.ClientWidth()) break;
      // Rounding can bring two columns closer than 15 pixels; the later one is skipped.
      if (last != INT_MIN && x - last < kMinLineSpacing) continue;
      lines.columns.push_back(x);
      last = x;
    }
  }
  return lines;
}

std::vector<BandStripe> PageBandStripes(const LayoutView& view, const std::vector<std::uint32_t>& channelColours) {
  std::vector<BandStripe> stripes;
  const double z = view.MmPerPixel();
  if (!(view.Options & object_options::kPageBands) || channelColours.empty() || z <= 0) return stripes;
  const std::size_t channels = std::min(channelColours.size(), kMaxBandChannels);
  const int width = view.ClientWidth(), height = view.ClientHeight();

  // Top band: narrow stripes side by side over the page's width, cycling through the inks.
  if (view.BandSizeTop != 0) {
    const int top = -view.ScrollY();
    const int bottom = top + ClampedInt(view.BandSizeTop / z);
    const int stripe = 2 * view.ZoomFactor();
    if (bottom > 0) {
      const int pageWidth = view.ScrollWidth();
      // Stripes are 2 * zoom pixels wide and counted from the page's left. With 4-pixel stripes
      // and a scroll of 10, drawing starts at stripe 2 at x = -2, and stripe k always takes ink k
      // modulo the channel count.
      const int first = view.ScrollX() / stripe;
      for (int k = first; k * stripe < pageWidth; ++k) {
        const int x = k * stripe - view.ScrollX();
        if (x >= width) break;
        stripes.push_back({{x, top, x + stripe, bottom}, channelColours[static_cast<std::size_t>(k) % channels]});
      }
    }
  }

  // Side bands: one stripe per ink over the client height, as long as the band is wide.
  auto sideBand = [&](float size, int left, int slack) {
    const int band = ClampedInt(size / z);
    // Each side stripe is the band's width divided by the ink count, at least one pixel. Stripes
    // stop once the next one would pass the band's width plus the slack, so a narrow band shows
    // fewer inks.
    const int stripe = std::max(1, ClampedInt(size / z / static_cast<double>(channels)));
    for (std::size_t k = 0; k < channels && static_cast<int>(k + 1) * stripe <= band + slack; ++k) {
      const int x = left + static_cast<int>(k) * stripe;
      stripes.push_back({{x, 0, x + stripe, height}, channelColours[k]});
    }
  };
  // The left band is drawn only while its pixel width is greater than the horizontal scroll, so
  // part of it is still in view.
  if (view.BandSizeLeft != 0 && ClampedInt(view.BandSizeLeft / z) > view.ScrollX()) {
    sideBand(view.BandSizeLeft, -view.ScrollX(), 0);
  }
  if (view.BandSizeRight != 0) {
    const int band = ClampedInt(view.BandSizeRight / z);
    // The right band is placed against client width times zoom, the page's pixel width, less the
    // band and the scroll.
    sideBand(view.BandSizeRight, width * view.ZoomFactor() - band - view.ScrollX(), kRightBandSlack);
  }
  return stripes;
}

std::vector<GuideStroke> GuideStrokes(const LayoutView& view) {
  std::vector<GuideStroke> strokes;
  const double z = view.MmPerPixel();
  if (!view.Guides.visible() || z <= 0) return strokes;
  for (int index = 0; index < view.Guides.count(); ++index) {
    const GuideLine& line = view.Guides.lines[static_cast<std::size_t>(index)];
    const bool selected = index == view.Guides.selected;
    if (line.type == GuideType::kVertical) {
      strokes.push_back({true, ClampedInt(line.x / z) - view.ScrollX(), selected});
    } else if (line.type == GuideType::kHorizontal) {
      strokes.push_back({false, ClampedInt(line.y / z) - view.ScrollY(), selected});
    }
  }
  return strokes;
}

int FindGuideAt(const LayoutView& view, int x, int y) {
  const double z = view.MmPerPixel();
  // The tolerance grows with the page: a 1500 mm page accepts guides within 15 mm.
  const int tolerance = ClampedInt(view.PageWidth / 1500 * 15);
  const bool horizontal = x < 0;
  int found = -1, nearest = INT_MAX;
  for (int index = 0; index < view.Guides.count(); ++index) {
    const GuideLine& line = view.Guides.lines[static_cast<std::size_t>(index)];
    if (line.type != (horizontal ? GuideType::kHorizontal : GuideType::kVertical)) continue;
    // A negative x searches horizontal guides by y, otherwise vertical guides by x. Neither is
    // shifted by the scroll, so both are read as pixels from the page's origin. The nearest guide
    // wins and ties keep the lower index.
    const double distance = horizontal ? std::fabs(line.y - y * z) : std::fabs(line.x - x * z);
    const int whole = ClampedInt(distance);
    if (whole <= tolerance && whole < nearest) {
      nearest = whole;
      found = index;
    }
  }
  return found;
}

std::optional<MaskOverlay> MaskOverlayOf(const LayoutView& view) {
  const MaskGridSettings& mask = view.MaskSettings;
  const double z = view.MmPerPixel();
  if (!mask.enabled || z <= 0) return std::nullopt;
  auto rect = [&](double left, double top, double right, double bottom) {
    return PixelRect{ClampedInt(left / z) - view.ScrollX(), ClampedInt(top / z) - view.ScrollY(),
                     ClampedInt(right / z) - view.ScrollX(), ClampedInt(bottom / z) - view.ScrollY()};
  };
  MaskOverlay overlay;
  overlay.area = rect(0, 0, mask.totalWidth, std::max(mask.totalHeight, kMinMaskHeight));
  // Cells are listed column by column. A cell is placed at its index times the cell size plus
  // spacing, plus the offset: 50 mm cells, 5 mm spacing and a left offset of 10 put column 2 at
  // 120 mm.
  for (int column = 0; column < mask.columns; ++column) {
    for (int row = 0; row < mask.rows; ++row) {
      const double left = double(mask.cellWidth + mask.horizontalSpacing) * column + mask.left;
      const double top = double(mask.cellHeight + mask.verticalSpacing) * row + mask.top;
      overlay.cells.push_back(rect(left, top, left + mask.cellWidth, top + mask.cellHeight));
    }
  }
  return overlay;
}
