#pragma once
// The placement gaps of the page ("AutoPlace setup") and the grid of copies of the
// current object ("Multiple copies"): columns across and rows down from the object's own
// place, one gap apart. Both dialogs edit the page's auto-place spacing.

#include <optional>
#include <string>

class LayoutView;

struct AutoPlaceSpacing {
  double across = 0, down = 0;  // millimetres
};
AutoPlaceSpacing ReadAutoPlaceSpacing(const LayoutView& page);
void StoreAutoPlaceSpacing(LayoutView& page, const AutoPlaceSpacing& spacing);

struct CopyGrid {
  static constexpr int kMaxCount = 200;
  static constexpr int kMaxSpacingDown = 2500;  // millimetres

  int columns = 1, rows = 1;
  int spacingAcross = 0, spacingDown = 0;  // whole millimetres
};

// The dialog opens with one copy each way and the page's spacing cut to whole millimetres.
CopyGrid ReadCopyGrid(const LayoutView& page);
// Counts outside 1..200 or a spacing down outside 0..2500: the range message.
std::optional<std::string> CheckCopyGrid(const CopyGrid& grid);
// OK: the two spacings become the page's auto-place spacing.
void StoreCopySpacing(LayoutView& page, const CopyGrid& grid);

// Whether the current object can be copied: one is selected, it is not a missing image,
// and the page has room for one more object.
bool CanCopyCurrentObject(const LayoutView& page);

// Copies the current object into every cell of the grid but its own (column 0, row 0):
// column i at x + i x int(total width + spacing across), row j at y + j x int(total
// height + spacing down), from the object's place in whole millimetres. The first column
// that would pass the page's width ends the copying, as does a full page. Each copy is
// selected as it is made. The number of copies made.
int CopyIntoGrid(LayoutView& page, int columns, int rows, int edition);
