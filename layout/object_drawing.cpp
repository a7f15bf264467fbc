/*
 * Works out the pixel geometry the widget draws for an object: preview tile positions, colour band
 * blocks, chart cells, atlas chips, frame strips, the loading bar and a text height. Each function
 * reads the object's pixel fields and returns plain rectangles or numbers, so nothing here needs a
 * display. Millimetre values become pixels only by dividing by mmPerPixel, and every function that
 * divides checks first that the zoom is positive; the negated comparison also turns away NaN.
 * Colours come out as 0x00BBGGRR, packed by Bgr or masked from the atlas page.
 */
#include "layout/object_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "layout/page_paint.h"

namespace {

using namespace object_options;

// With fading on, at most six rows are drawn and each loses 50 of alpha, so the sixth row (index
// 5) has alpha 255 - 250 = 5.
constexpr int kFadedRows = 6;       // tiles per column shown when repeats fade
constexpr int kFadeStep = 50;       // alpha lost per faded row
constexpr int kFrameWidth = 4;      // selection frame strips
constexpr int kBarLeft = 3, kBarTop = 5, kBarBottom = 8;

// Red 0x12, green 0x34, blue 0x56 packs to 0x00563412, red in the low byte.
std::uint32_t Bgr(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return red | (std::uint32_t{green} << 8) | (std::uint32_t{blue} << 16);
}

// Tiles needed to cover `extent` pixels, one more when the tiles are shifted.
int TileCount(int extent, int tile, bool shifted) {
  // A zero or negative tile or extent gives no tiles, which also keeps the division below away
  // from zero.
  if (tile <= 0 || extent <= 0) return 0;
  // Ceiling division: an extent of 250 with tiles of 100 needs 3 tiles, or 4 when shifted, since
  // the shift pulls the tiles back and would leave the far edge uncovered.
  return (extent + tile - 1) / tile + (shifted ? 1 : 0);
}

// The shift of tile row (or column) `index`: the offset's distance from a whole tile,
// times the index, within one tile.
int TileShift(int tile, int offsetPixels, int index) {
  if (tile <= 0) return 0;
  // Tile 100, offset 30, index 2 gives |100 - 30| * 2 = 140, and 140 % 100 = 40 pixels; the
  // product is taken in long long so large indices cannot overflow int.
  return static_cast<int>((static_cast<long long>(std::abs(tile - offsetPixels)) * index) % tile);
}

// A band of `count` colour blocks of `block` pixels, repeated along it with half a block
// between repetitions, after a white fill of the whole band. Along is x for a row band.
void BandBlocks(std::vector<ColouredRect>& fills, const LayoutObject& object, PixelRect band, bool row) {
  // The white fill goes first, so the blocks pushed after it cover it and any stretch past the
  // last block stays white.
  fills.push_back({band, kWhite});
  const int count = static_cast<int>(object.bandColors.size());
  const int block = row ? object.pxBandWidth : object.pxBandHeight;
  // Bands with no colours or a zero block size stay plain white, which also keeps the cycle
  // division below away from zero.
  if (count == 0 || object.pxBandWidth <= 0 || object.pxBandHeight <= 0) return;
  const int start = row ? band.left : band.top;
  const int end = row ? band.right : band.bottom;
  const long long cycle = static_cast<long long>(count) * block;
  // Without bandRepeat one cycle is drawn; with it, enough cycles to cover the band by ceiling
  // division, e.g. a 1000-pixel band with 4 colours of 50 (cycle 200) gives 5 repeats. Each repeat
  // advances a cycle plus half a block, so the last ones may start past the end and are dropped by
  // the break.
  const long long repeats = object.bandRepeat != 0 ? (end - start + cycle - 1) / cycle : 1;
  for (long long repeat = 0; repeat < repeats; ++repeat) {
    const long long first = start + repeat * (cycle + block / 2);
    for (int m = 0; m < count; ++m) {
      const long long from = first + static_cast<long long>(m) * block;
      if (from >= end) break;
      // A block that starts inside the band but runs past its end is cut at the end by the min.
      const int a = static_cast<int>(from), b = static_cast<int>(std::min<long long>(from + block, end));
      const PixelRect rect = row ? PixelRect{a, band.top, b, band.bottom} : PixelRect{band.left, a, band.right, b};
      fills.push_back({rect, object.bandColors[static_cast<std::size_t>(m)].colour});
    }
  }
}

}  // namespace

ImageTiles PreviewTiles(const LayoutObject& object, double mmPerPixel, bool fadeRepeats) {
  ImageTiles layout;
  // With remarks above, the image area starts below the remark strip as well as past the top band.
  const int top = object.pxBandTop + ((object.options & kRemarksAbove) ? object.pxRemarkHeight : 0);
  const int left = object.pxBandLeft;
  layout.area = {left, top, left + object.pxWidth, top + object.pxHeight};
  layout.tileWidth = object.pxTileWidth;
  layout.tileHeight = object.pxTileHeight;
  // A zoom that is not positive returns the area and tile sizes with no tiles.
  if (!(mmPerPixel > 0)) return layout;
  const int tw = object.pxTileWidth, th = object.pxTileHeight;
  const int sx = ClampedInt(object.stepX / mmPerPixel), sy = ClampedInt(object.stepY / mmPerPixel);
  // Any nonzero step adds one column or row, for the edge the shift uncovers.
  const int columns = TileCount(object.pxWidth, tw, object.stepX != 0);
  int rows = TileCount(object.pxHeight, th, object.stepY != 0);
  if (fadeRepeats) rows = std::min(rows, kFadedRows);
  for (int i = 0; i < columns; ++i) {
    for (int j = 0; j < rows; ++j) {
      // A tile's x shift depends on its row and its y shift on its column, so rows slide sideways
      // (brick) and columns slide down (drop).
      const int x = i * tw + left - TileShift(tw, sx, j);
      const int y = j * th + top - TileShift(th, sy, i);
      layout.tiles.push_back({x, y, fadeRepeats ? 255 - kFadeStep * j : 255});
    }
  }
  return layout;
}

std::vector<ColouredRect> ColourBandFills(const LayoutObject& object, bool engravingMode) {
  std::vector<ColouredRect> fills;
  // Engraving mode shows no bands even when the object has them switched on.
  if (!(object.options & kBands) || engravingMode) return fills;
  const int above = (object.options & kRemarksAbove) ? object.pxRemarkHeight : 0;
  const int bandHeight = object.pxBandHeight, bandWidth = object.pxBandWidth;
  // Top and bottom bands run along the image, left and right ones down it.
  if (object.options & kBandTop) BandBlocks(fills, object, {0, above, object.pxWidth, above + bandHeight}, true);
  if (object.options & kBandBottom) {
    // The bottom band starts below the band top offset, the image height and any remark strip
    // above.
    const int top = object.pxBandTop + object.pxHeight + above;
    BandBlocks(fills, object, {0, top, object.pxWidth, top + bandHeight}, true);
  }
  // Side bands span the image height below the remark strip; where they overlap a top or bottom
  // band, the later fill in the list is drawn over the earlier one.
  if (object.options & kBandLeft) BandBlocks(fills, object, {0, above, bandWidth, object.pxHeight + above}, false);
  if (object.options & kBandRight) {
    const int left = object.pxBandLeft + object.pxWidth;
    BandBlocks(fills, object, {left, above, left + bandWidth, object.pxHeight + above}, false);
  }
  return fills;
}

std::vector<ColouredRect> ChartCells(const LayoutObject& object, int windowWidth, int windowHeight,
                                     double mmPerPixel) {
  std::vector<ColouredRect> cells;
  const int columns = object.chartColumns, rows = object.chartRows;
  // Zero columns or rows, or a non-positive zoom, give no cells, which keeps the divisions below
  // safe from zero.
  if (columns == 0 || rows == 0 || !(mmPerPixel > 0)) return cells;
  const int gap = ClampedInt(object.chartGap / mmPerPixel);
  // The gap is added before dividing so that the last patch, which loses the gap on its right,
  // ends at the window edge: window 300, gap 10, 3 columns gives cells of 103.33, and the last
  // patch runs from 206 to 300.
  const float cellWidth = static_cast<float>(windowWidth + gap) / static_cast<float>(columns);
  const float cellHeight = static_cast<float>(windowHeight + gap) / static_cast<float>(rows);
  const bool transposed = object.chartTransposed != 0;
  const int outer = transposed ? columns : rows, inner = transposed ? rows : columns;
  std::size_t record = 0;
  for (int a = 0; a < outer; ++a) {
    for (int b = 0; b < inner; ++b, ++record) {
      // record counts in loop order, so a transposed chart takes its records down each column
      // first while c and r still place each cell at its true column and row.
      const int c = transposed ? a : b, r = transposed ? b : a;
      // Each edge is truncated from a float and each width is the next edge minus this one, so
      // neighbouring cells meet with no gap or overlap from rounding.
      const int x = static_cast<int>(static_cast<float>(c) * cellWidth);
      const int y = static_cast<int>(static_cast<float>(r) * cellHeight);
      const int w = static_cast<int>(static_cast<float>(c + 1) * cellWidth) - x;
      const int h = static_cast<int>(static_cast<float>(r + 1) * cellHeight) - y;
      cells.push_back({{x, y, x + w, y + h}, kWhite});
      // A record past the end of chartPatches, or one not present, leaves only the white cell.
      if (record < object.chartPatches.size() && object.chartPatches[record].present()) {
        const ColorPatchRecord& patch = object.chartPatches[record];
        cells.push_back({{x, y, x + w - gap, y + h - gap}, Bgr(patch.red(), patch.green(), patch.blue())});
      }
    }
  }
  return cells;
}

std::vector<ColouredRect> AtlasChips(const LayoutObject& object, int windowWidth, int windowHeight) {
  std::vector<ColouredRect> chips;
  if (!object.atlasPage) return chips;
  const int side = object.atlasPage->chipsPerSide();
  // A page with no chips per side returns none, which keeps the divisions below away from zero.
  if (side <= 0) return chips;
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      // Multiplying before dividing makes the chips cover the window exactly: width 100 and 3 per
      // side give edges at 0, 33, 66 and 100.
      const PixelRect rect{column * windowWidth / side, row * windowHeight / side,
                           (column + 1) * windowWidth / side, (row + 1) * windowHeight / side};
      // The mask drops the top byte of the colour, keeping only the 0x00BBGGRR part.
      chips.push_back({rect, object.atlasPage->color(row * side + column) & 0x00FFFFFF});
    }
  }
  return chips;
}

std::vector<PixelRect> SelectionFrameStrips(int windowWidth, int windowHeight) {
  const int w = windowWidth, h = windowHeight, f = kFrameWidth;
  // The top and bottom strips span the full width and the side strips fit between them, from f to
  // h - f, so no pixel belongs to two strips.
  return {{0, 0, w, f}, {0, f, f, h - f}, {w - f, f, w, h - f}, {0, h - f, w, h}};
}

PixelRect LoadingBar(int windowWidth, int percent) {
  // The bar is inset 3 pixels on each side; a window narrower than 6 pixels gives a span of 0
  // instead of a negative one.
  const int span = std::max(0, windowWidth - 2 * kBarLeft);
  // With a 206-pixel window the span is 200, so 50 percent puts the right edge at 3 + 100 = 103;
  // percent is clamped to 0..100 first.
  return {kBarLeft, kBarTop, kBarLeft + span * std::clamp(percent, 0, 100) / 100, kBarBottom};
}

int TextPixelHeight(const LayoutObject& object, double mmPerPixel) {
  // With no text data or an unusable zoom the height is 1, so callers never get 0.
  if (!object.textData || !(mmPerPixel > 0)) return 1;
  return std::max(1, ClampedInt(object.textData->size / mmPerPixel));
}
