/*
 * Reads and stores the page's auto-place spacing for the two dialogs, and fills a grid with copies
 * of the selected object. CopyIntoGrid starts from the object's place cut to whole millimetres and
 * makes one copy per cell except the source's own cell. Each copy becomes the selected object, so
 * the next column's step is taken from the latest copy's size.
 */
#include "app/options/copy_grid.h"

#include <cmath>

#include "app/options/field_checks.h"
#include "layout/layout_commands.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"

AutoPlaceSpacing ReadAutoPlaceSpacing(const LayoutView& page) {
  return {page.AutoPlaceSpacingX, page.AutoPlaceSpacingY};
}

void StoreAutoPlaceSpacing(LayoutView& page, const AutoPlaceSpacing& spacing) {
  page.AutoPlaceSpacingX = spacing.across;
  page.AutoPlaceSpacingY = spacing.down;
}

CopyGrid ReadCopyGrid(const LayoutView& page) {
  CopyGrid grid;
  // The cast truncates toward zero: 12.7 mm opens as 12.
  grid.spacingAcross = static_cast<int>(page.AutoPlaceSpacingX);
  grid.spacingDown = static_cast<int>(page.AutoPlaceSpacingY);
  return grid;
}

std::optional<std::string> CheckCopyGrid(const CopyGrid& grid) {
  for (int count : {grid.columns, grid.rows})
    if (!InRange(count, 1, CopyGrid::kMaxCount)) return IntegerRangeMessage(1, CopyGrid::kMaxCount);
  // Only the spacing down has a range; the spacing across is not checked here.
  if (!InRange(grid.spacingDown, 0, CopyGrid::kMaxSpacingDown))
    return IntegerRangeMessage(0, CopyGrid::kMaxSpacingDown);
  return std::nullopt;
}

void StoreCopySpacing(LayoutView& page, const CopyGrid& grid) {
  page.AutoPlaceSpacingX = grid.spacingAcross;
  page.AutoPlaceSpacingY = grid.spacingDown;
}

bool CanCopyCurrentObject(const LayoutView& page) {
  const LayoutObject* current = page.SelectedObject();
  // Needs a selected object that is not a missing image and a page below its object limit.
  return current != nullptr && current->kind != ObjectKind::kMissingImage &&
         page.ObjectCount() < LayoutView::kMaxObjects;
}

int CopyIntoGrid(LayoutView& page, int columns, int rows, int edition) {
  const LayoutObject* source = page.SelectedObject();
  // Nothing selected: no copies.
  if (source == nullptr) return 0;
  // Grid origin in whole millimetres: x 10.6 starts at 10.
  double x = std::trunc(source->x);
  const double top = std::trunc(source->y);
  int made = 0;
  for (int column = 0; column < columns; ++column) {
    // Each copy becomes the current object; its size steps the grid on.
    const LayoutObject& current = *page.SelectedObject();
    const double width = current.totalWidth, height = current.totalHeight;
    // Only the width is tested. For example, with page width 100, x 10, width 30 and spacing 5,
    // columns fall at 10, 45 and 80; 80 + 30 > 100, so two columns are made.
    if (x + width > page.PageWidth) break;
    double y = top;
    for (int row = 0; row < rows; ++row) {
      // Cell (0, 0) is the source itself.
      if (column != 0 || row != 0) {
        LayoutObject* copy = CopySelectedObject(page, CopyKeys{}, edition);
        // A failed copy, for example on a full page, returns the count made so far.
        if (copy == nullptr) return made;
        copy->x = x;
        copy->y = y;
        // Placed again after its position is set, so the new x and y take effect.
        copy->SetPlacement(nullptr, page, edition);
        ++made;
      }
      // The step is truncated: height 20.5 with spacing 4 gives 24.
      y += std::trunc(height + page.AutoPlaceSpacingY);
    }
    x += std::trunc(width + page.AutoPlaceSpacingX);
  }
  return made;
}
