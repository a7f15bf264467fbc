#pragma once
// Copying the selected image into chosen masks of the mask grid, each copy at the same
// offset inside its mask as the image has inside its own.

#include <vector>

#include "layout/mask_grid.h"

class LayoutView;

inline constexpr int kMaxReplicationGrid = 50;  // masks across and down the dialog offers

struct MaskCell {
  int column = 0, row = 0;
};

struct MaskPoint {
  double x = 0, y = 0;
};

// The image's offset inside its mask along one axis: the offset from the last mask whose
// start the image reaches (within a pixel of `mmPerPixel`; with no pixel size, exactly).
int OffsetInMask(double position, int first, int size, int distance, int count, double mmPerPixel);

// Where a copy for `cell` goes when the image is at (x, y).
MaskPoint ReplicationTarget(const MaskGridSettings& grid, double x, double y, double mmPerPixel, MaskCell cell);

// The dialog's window size in pixels for a grid, at least 160 x 260; the counts are held
// to 1..50.
struct WindowSize {
  int width = 0, height = 0;
};
WindowSize ReplicatorWindowSize(int allMasksLeft, int columns, int rows);

// Where the dialog's check boxes go (their top-left corner in pixels, `allMasksLeft` being
// the left edge of "All masks"): a column's header above its cells, a row's header left of
// its row.
struct BoxPosition {
  int left = 0, top = 0;
  bool operator==(const BoxPosition&) const = default;
};
BoxPosition ColumnHeaderPosition(int allMasksLeft, int column);
BoxPosition RowHeaderPosition(int allMasksLeft, int row);
BoxPosition CellPosition(int allMasksLeft, int column, int row);

// Places copies of the page's selected object into `cells` (in the order given). A cell
// that already holds an object within 5 mm of its target is skipped. Each copy is made
// from the previous one, so the colourway advances per copy; when no copy can be made
// (the page is full) the remaining cells are skipped. Returns the number of copies.
int ReplicateIntoMasks(LayoutView& page, const std::vector<MaskCell>& cells, int edition);
