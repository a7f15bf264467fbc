#pragma once
// How an object looks on the page, as rectangles in pixels of its own window: the tiles
// of an image's preview with their brick and drop offsets, its colour bands, the cells of
// a chart page, the chips of an atlas page, the selection frame and the loading bar. The
// widget turns these into fills and image copies, so every measure here runs without a
// display, and none divides by a zoom, a tile, a band or a chart of size 0.

#include <cstdint>
#include <vector>

#include "layout/layout_object.h"

// A filled rectangle; colour is 0x00BBGGRR (red in the low byte).
struct ColouredRect {
  PixelRect rect;
  std::uint32_t colour = 0;
  bool operator==(const ColouredRect&) const = default;
};
inline constexpr std::uint32_t kWhite = 0x00FFFFFF;

// Where the preview tile of an image is drawn. Tiles are clipped to the image area.
struct PreviewTile {
  int x = 0, y = 0;
  int alpha = 255;  // 255 opaque
  bool operator==(const PreviewTile&) const = default;
};
struct ImageTiles {
  PixelRect area;  // the image inside the window, past its bands and remarks
  int tileWidth = 0, tileHeight = 0;
  std::vector<PreviewTile> tiles;
};
// The tiles over the image area at the zoom `mmPerPixel`: each row of tiles shifted by the
// brick offset, each column by the drop offset. With fadeRepeats (a driver that prints
// only the first repeats) each column shows its first six tiles, fading out downwards.
ImageTiles PreviewTiles(const LayoutObject& object, double mmPerPixel, bool fadeRepeats);

// The colour bands around an image (white, then the band colours in blocks); none when
// the object's bands are off or the page is in engraving mode.
std::vector<ColouredRect> ColourBandFills(const LayoutObject& object, bool engravingMode);

// The cells of a chart page filling a window of that size: a present patch in its display
// colour with a white gap right and below, a missing one white. Patches are taken in
// record order along the rows, or down the columns when the chart is transposed.
std::vector<ColouredRect> ChartCells(const LayoutObject& object, int windowWidth, int windowHeight, double mmPerPixel);

// The chips of an atlas page filling a window of that size, row by row.
std::vector<ColouredRect> AtlasChips(const LayoutObject& object, int windowWidth, int windowHeight);

// The four strips, 4 pixels wide, of the selection frame inside a window of that size.
std::vector<PixelRect> SelectionFrameStrips(int windowWidth, int windowHeight);

// The loading bar of an image whose preview is not there yet, for a load that is
// `percent` done.
PixelRect LoadingBar(int windowWidth, int percent);

// The pixel height of a text object's font at the zoom; at least 1.
int TextPixelHeight(const LayoutObject& object, double mmPerPixel);
