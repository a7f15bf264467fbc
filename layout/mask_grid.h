#pragma once
// The positioning mask: a grid of cells the operator places pictures into. The page shows
// it as an overlay that covers the page except for the cells. Building and storing masks
// is done by the mask editor; the page only keeps the current grid.

#include <string>

struct MaskGridSettings {
  bool enabled = false;
  int columns = 0, rows = 0;
  int left = 5, top = 5;                         // mm, the first cell's corner
  int horizontalSpacing = 30, verticalSpacing = 30;  // mm between cells
  int cellWidth = 210, cellHeight = 297;         // mm
  int totalWidth = 1100, totalHeight = 1500;     // mm, the area the overlay covers
  std::string name;  // the preset it was last loaded from or saved as, at most 31 bytes
};
