/*
 * Holds the dialog's ticks as flat boolean vectors: one per cell, one per column header and one
 * per row header, plus the "All masks" flag. Setting a header or All writes through to the cells.
 * Ticking a cell never updates the headers or All, so they show the last state clicked on them.
 */
#include "app/guides/grid_replicator_logic.h"

#include <algorithm>

GridReplicatorLogic::GridReplicatorLogic(int columns, int rows)
    : columns_(std::clamp(columns, 0, kMaxReplicationGrid)),
      rows_(std::clamp(rows, 0, kMaxReplicationGrid)),
      cells_(static_cast<std::size_t>(columns_ * rows_)),
      columnHeaders_(static_cast<std::size_t>(columns_)),
      rowHeaders_(static_cast<std::size_t>(rows_)) {}

std::size_t GridReplicatorLogic::Index(int column, int row) const {
  // Column-major layout: with 3 rows, cell (2, 1) sits at 2 × 3 + 1 = 7.
  return static_cast<std::size_t>(column * rows_ + row);
}

bool GridReplicatorLogic::cell(int column, int row) const { return cells_.at(Index(column, row)); }

void GridReplicatorLogic::SetCell(int column, int row, bool ticked) { cells_.at(Index(column, row)) = ticked; }

bool GridReplicatorLogic::columnTicked(int column) const { return columnHeaders_.at(static_cast<std::size_t>(column)); }

bool GridReplicatorLogic::rowTicked(int row) const { return rowHeaders_.at(static_cast<std::size_t>(row)); }

void GridReplicatorLogic::SetColumn(int column, bool ticked) {
  columnHeaders_.at(static_cast<std::size_t>(column)) = ticked;
  // The header is range-checked by at() above; the cells are then written by index.
  for (int row = 0; row < rows_; ++row) cells_[Index(column, row)] = ticked;
}

void GridReplicatorLogic::SetRow(int row, bool ticked) {
  rowHeaders_.at(static_cast<std::size_t>(row)) = ticked;
  for (int column = 0; column < columns_; ++column) cells_[Index(column, row)] = ticked;
}

void GridReplicatorLogic::SetAll(bool ticked) {
  all_ = ticked;
  // Cells, column headers and row headers all take the new state.
  std::fill(cells_.begin(), cells_.end(), ticked);
  std::fill(columnHeaders_.begin(), columnHeaders_.end(), ticked);
  std::fill(rowHeaders_.begin(), rowHeaders_.end(), ticked);
}

// Walks in the same column-major order as Index.
std::vector<MaskCell> GridReplicatorLogic::TickedCells() const {
  std::vector<MaskCell> ticked;
  for (int column = 0; column < columns_; ++column)
    for (int row = 0; row < rows_; ++row)
      if (cells_[Index(column, row)]) ticked.push_back({column, row});
  return ticked;
}
