#pragma once
// The ticks of the duplicate-into-masks dialog: one per mask, one per column and row that
// ticks or clears its whole column or row, and "All masks" for everything. OK copies the
// selected image into the ticked masks, column by column (ReplicateIntoMasks).

#include <vector>

#include "layout/grid_replication.h"

class GridReplicatorLogic {
 public:
  // The grid's masks across and down, held to 0..50.
  GridReplicatorLogic(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  bool cell(int column, int row) const;
  void SetCell(int column, int row, bool ticked);
  bool columnTicked(int column) const;
  bool rowTicked(int row) const;
  bool allTicked() const { return all_; }
  // A column's or row's header gives its cells its state; "All masks" gives every cell and
  // header its state.
  void SetColumn(int column, bool ticked);
  void SetRow(int row, bool ticked);
  void SetAll(bool ticked);

  // The ticked masks, column by column and down each column.
  std::vector<MaskCell> TickedCells() const;

 private:
  std::size_t Index(int column, int row) const;

  int columns_, rows_;
  std::vector<bool> cells_, columnHeaders_, rowHeaders_;
  bool all_ = false;
};
