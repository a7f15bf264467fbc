// The calibration page of versions 600 to 681: a grid of RGB colours printed through the
// calibration's separation, laid out as patch records with row and column labels, and
// the page geometry the dialogs lay out before it is built. Version 700 fills its page
// with the mixing chart; only its geometry comes from here.

#include <algorithm>
#include <cstdint>
#include <string>

#include "calibration/folder/calibration_files.h"
#include "calibration/object/klt_v600.h"
#include "calibration/pages/page_labels.h"
#include "calibration/store/calibration_store.h"

namespace {

// Patch rows between two header rows of a large page.
constexpr int kPatchRowsPerHeader = 9;
// Grid sizes a page can be built for: the cube needs two levels a side, and the largest
// page must stay within what the page file may hold.
constexpr int kMinGridSize = 2;
constexpr int kMaxGridSize = 64;

std::int64_t divideRoundingUp(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

int clampToInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT32_MAX)); }

// Checks the grid size and the size of the page it gives; false with the last-error text.
bool checkPage(int gridSize, int columns, int rows) {
  if (gridSize < kMinGridSize || gridSize > kMaxGridSize) {
    SetCalibrationError("The grid size " + std::to_string(gridSize) + " is outside " + std::to_string(kMinGridSize) +
                        " to " + std::to_string(kMaxGridSize) + ".");
    return false;
  }
  if (columns < 1 || rows < 1 || static_cast<std::int64_t>(columns) * rows > kMaxCalibrationPageRecords) {
    SetCalibrationError("A calibration page of " + std::to_string(columns) + " columns and " + std::to_string(rows) +
                        " rows is too large.");
    return false;
  }
  return true;
}

CalibrationPage emptyPage(int columns, int rows) {
  CalibrationPage page;
  page.header.columns = columns;
  page.header.rows = rows;
  page.records.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  return page;
}


// Level `index` of a grid of `gridSize` levels a side, 0 to 255.
int gridLevel(int index, int gridSize) { return index * 255 / (gridSize - 1); }

}  // namespace

void KLT_CLASS_V600::GetPatchRange(int gridSize, int& columns, int& rows) {
  if (gridSize <= 9) {
    columns = 3 * gridSize + 1;
    rows = 3 * (gridSize + 1);
    return;
  }
  const std::int64_t perRow = std::max(patchesPerRow, 1);
  const std::int64_t n = gridSize;
  const std::int64_t patchRows = divideRoundingUp(n * n * n, perRow);
  columns = clampToInt(perRow + 1);
  rows = clampToInt(patchRows + divideRoundingUp(patchRows, kPatchRowsPerHeader));
}

int KLT_CLASS_V600::SetGridSize(int gridSize, int) {
  parms.gridSize = gridSize;
  return 0;
}

int KLT_CLASS_V700::SetGridSize(int gridSize, int perRow) {
  parms.gridSize = gridSize;
  // The mixing chart: every grid colour once for each channel after the first.
  const std::int64_t across = std::max(perRow, 1);
  const std::int64_t n = gridSize;
  const std::int64_t patchRows = divideRoundingUp(n * n * n * std::max(channelCount - 1, 0), across);
  const int columns = clampToInt(across + 1);
  const int rows = clampToInt(patchRows + (patchRows - 1) / 10 + 1);
  // A page of another shape no longer fits its records: it is laid out anew, empty,
  // for the mixing chart to fill.
  if (columns != calibrationPage.header.columns || rows != calibrationPage.header.rows) {
    if (static_cast<std::int64_t>(columns) * rows <= kMaxCalibrationPageRecords)
      calibrationPage = emptyPage(columns, rows);
  }
  return rows;
}

void KLT_CLASS_V600::SetPatchesPerRow(int count) { patchesPerRow = count; }

void KLT_CLASS_V600::DeleteDensityTest() {
  densityTest.clear();
  // A missing file is what is wanted; one that cannot be removed stays for the next try.
  (void)calibration_files::RemoveFileIfPresent(calibration_files::FolderFile(folder, calibration_files::kDensityTest));
}

// A patch that prints `rgb` through the separation in force now.
void KLT_CLASS_V600::MakeGridPatch(PatchRecord& patch, int red, int green, int blue) {
  std::array<std::uint8_t, kChannelSlots> inks{};
  const auto n = static_cast<std::size_t>(std::clamp(channelCount, 0, kMaxCalibrationChannels));
  RgbToInks(red, green, blue, std::span(inks).first(n));
  patch.makePatch(std::span(inks).first(n));
  patch.setRgb(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue));
}

int KLT_CLASS_V600::BuildPatchGrid(int gridSize) {
  if (gridSize <= 9) return BuildSmallPatchGrid(gridSize);
  int columns = 0;
  int rows = 0;
  GetPatchRange(gridSize, columns, rows);
  if (!checkPage(gridSize, columns, rows)) return 0;
  CalibrationPage page = emptyPage(columns, rows);

  // Red outermost, blue innermost; cells after the last grid colour are white.
  const int total = gridSize * gridSize * gridSize;
  int next = 0;
  int patchRow = 0;
  for (int row = 0; row < rows; ++row) {
    if (row % (kPatchRowsPerHeader + 1) == 0) {
      calibration_pages::LabelHeaderRow(page, row);
      continue;
    }
    page.record(row, 0)->makeLabel(calibration_pages::PatchRowLabel(patchRow++));
    for (int column = 1; column < columns; ++column, ++next) {
      int red = 255, green = 255, blue = 255;
      if (next < total) {
        red = gridLevel(next / (gridSize * gridSize), gridSize);
        green = gridLevel(next / gridSize % gridSize, gridSize);
        blue = gridLevel(next % gridSize, gridSize);
      }
      MakeGridPatch(*page.record(row, column), red, green, blue);
    }
  }
  calibrationPage = std::move(page);
  return 1;
}

// Three by three blocks of n x n patches: red down the rows and green across the columns
// of a block, one blue level per block (block row + 3 x block column). Blocks beyond the
// last blue level (grids below 9) are white, and every level is computed exactly, so the
// top one is 255 whatever the grid size.
int KLT_CLASS_V600::BuildSmallPatchGrid(int gridSize) {
  const int n = gridSize;
  const int columns = 3 * n + 1;
  const int rows = 3 * (n + 1);
  if (!checkPage(n, columns, rows)) return 0;
  CalibrationPage page = emptyPage(columns, rows);

  int patchRow = 0;
  for (int row = 0; row < rows; ++row) {
    if (row % (n + 1) == 0) {
      calibration_pages::LabelHeaderRow(page, row);
      continue;
    }
    const int k = patchRow;
    page.record(row, 0)->makeLabel(calibration_pages::PatchRowLabel(patchRow++));
    for (int column = 1; column < columns; ++column) {
      const int blueLevel = k / n + 3 * ((column - 1) / n);
      if (blueLevel >= n) {
        MakeGridPatch(*page.record(row, column), 255, 255, 255);
        continue;
      }
      MakeGridPatch(*page.record(row, column), gridLevel(k % n, n), gridLevel((column - 1) % n, n),
                    gridLevel(blueLevel, n));
    }
  }
  calibrationPage = std::move(page);
  return 1;
}
