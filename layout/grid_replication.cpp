/*
 * Computes where copies of the selected image land in a grid of masks, places them, and lays out
 * the replication dialog's check boxes. ReplicateIntoMasks finds the image's offset inside its
 * mask on each axis with OffsetInMask. ReplicationTarget adds one pitch (cell size plus spacing)
 * per target column or row, and Occupied rejects targets already taken. The box positions share
 * one set of pixel constants, so CellPosition lines each cell up under its column header and
 * beside its row header, and ReplicatorWindowSize sizes the window from the last header of each
 * kind.
 */
#include "layout/grid_replication.h"

#include <algorithm>
#include <cmath>

#include "layout/layout_commands.h"
#include "layout/layout_view.h"

namespace {

constexpr int kOccupiedDistance = 5;  // mm: a cell with an object this close is taken

// The dialog's check boxes: 12 pixels square, 16 apart; column headers at the top, row
// headers on the left.
constexpr int kBoxSize = 12, kBoxStep = 16, kCellsLeft = 30, kColumnHeadersTop = 50, kRowsTop = 80;

// The x and y differences are truncated to whole millimetres before the test, so an object 4.9 mm
// off on both axes takes the cell and one 5 mm off does not.
bool Occupied(const LayoutView& page, MaskPoint target) {
  for (int index = 0; index < page.ObjectCount(); ++index) {
    const LayoutObject* object = page.Object(index);
    if (std::abs(static_cast<int>(object->x - target.x)) < kOccupiedDistance &&
        std::abs(static_cast<int>(object->y - target.y)) < kOccupiedDistance)
      return true;
  }
  return false;
}

}  // namespace

int OffsetInMask(double position, int first, int size, int distance, int count, double mmPerPixel) {
  // A mask counts as reached while the image starts less than a pixel before it.
  const auto reaches = [&](int index) {
    const double before = position - first - static_cast<double>(size) * index;
    return mmPerPixel > 0 ? static_cast<int>(static_cast<float>(before) / mmPerPixel) >= 0 : before >= 0;
  };
  int offset = 0;
  // With first 10, size 50, distance 5, count 3, position 72 and 0.5 mm per pixel, index 0 gives
  // 62. Index 1 still reaches (72 − 10 − 50 = 12 mm) and gives 72 − 10 − 55 = 7. Index 2 (−38 mm)
  // stops the loop, so the offset is 7.
  for (int index = 0; index < count && reaches(index); ++index)
    offset = static_cast<int>(static_cast<float>(position - first - static_cast<double>(size + distance) * index));
  return offset;
}

MaskPoint ReplicationTarget(const MaskGridSettings& grid, double x, double y, double mmPerPixel, MaskCell cell) {
  const int ax = OffsetInMask(x, grid.left, grid.cellWidth, grid.horizontalSpacing, grid.columns, mmPerPixel);
  const int ay = OffsetInMask(y, grid.top, grid.cellHeight, grid.verticalSpacing, grid.rows, mmPerPixel);
  return {static_cast<double>(grid.left + ax + (grid.cellWidth + grid.horizontalSpacing) * cell.column),
          static_cast<double>(grid.top + ay + (grid.cellHeight + grid.verticalSpacing) * cell.row)};
}

BoxPosition ColumnHeaderPosition(int allMasksLeft, int column) {
  return {allMasksLeft + kCellsLeft + kBoxStep * column, kColumnHeadersTop};
}

BoxPosition RowHeaderPosition(int allMasksLeft, int row) { return {allMasksLeft, kRowsTop + kBoxStep * row}; }

BoxPosition CellPosition(int allMasksLeft, int column, int row) {
  return {ColumnHeaderPosition(allMasksLeft, column).left, RowHeaderPosition(allMasksLeft, row).top};
}

WindowSize ReplicatorWindowSize(int allMasksLeft, int columns, int rows) {
  columns = std::clamp(columns, 1, kMaxReplicationGrid);
  rows = std::clamp(rows, 1, kMaxReplicationGrid);
  const int lastColumnRight = ColumnHeaderPosition(allMasksLeft, columns - 1).left + kBoxSize;
  const int lastRowBottom = RowHeaderPosition(allMasksLeft, rows - 1).top + kBoxSize;
  // With allMasksLeft 10 and 10 columns, the last column box ends at 10 + 30 + 144 + 12 = 196, so
  // the width is 216. One row ends at 92, so the height is 180 + 80 = 260.
  return {std::max(140, lastColumnRight) + 20, std::max(180, lastRowBottom) + 80};
}

int ReplicateIntoMasks(LayoutView& page, const std::vector<MaskCell>& cells, int edition) {
  const LayoutObject* image = page.SelectedObject();
  if (image == nullptr) return 0;
  // Read once before the loop, so every target is computed from the original image's position.
  const double x = image->x, y = image->y;
  int copies = 0;
  for (const MaskCell cell : cells) {
    const MaskPoint target = ReplicationTarget(page.MaskSettings, x, y, page.MmPerPixel(), cell);
    if (Occupied(page, target)) continue;
    LayoutObject* copy = DuplicateSelectedObject(page, edition);
    if (copy == nullptr) break;
    copy->x = target.x;
    copy->y = target.y;
    copy->SetPlacement(nullptr, page, edition);
    ++copies;
  }
  return copies;
}
