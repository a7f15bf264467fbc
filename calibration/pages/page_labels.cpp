/*
 * Labels the calibration page: a letter code for each patch row and a header row of column
 * numbers.
 */
#include "calibration/pages/page_labels.h"

namespace calibration_pages {

std::string PatchRowLabel(int patchRow) {
  std::string text;
  // Letters are built from the right, and one is subtracted at each step, so 27 gives B and then
  // A: "AB".
  for (int left = patchRow; left >= 0; left = left / 26 - 1) text.insert(text.begin(), static_cast<char>('A' + left % 26));
  return text;
}

void LabelHeaderRow(CalibrationPage& page, int row) {
  page.record(row, 0)->makeLabel("--");
  for (int column = 1; column < page.header.columns; ++column)
    page.record(row, column)->makeLabel(std::to_string(column));
}

}  // namespace calibration_pages
